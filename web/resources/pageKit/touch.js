// The touch layout of a resource page: the configuration that switches it on,
// and opening and closing the mobile explorer and detail sheet.

const frame = (fn) => (typeof requestAnimationFrame === 'function' ? requestAnimationFrame(fn) : setTimeout(fn, 0));

/** Gives the store the dependencies' `uiConfig` (touch mode follows it). */
export function applyUiConfig(deps) {
  deps.store.setUiConfig({ uiConfig: deps.uiConfig });
}

/** Closes the mobile explorer when it is open; true when it was. */
export function closeMobileFileExplorerIfOpen(deps) {
  if (deps.store.getState().isMobileFileExplorerOpen !== true) return false;
  deps.store.closeMobileFileExplorer({});
  return true;
}

/** Opens the mobile explorer and, on the next frame, selects the current item in it again. */
export function handleMobileFileExplorerOpen(deps, _payload, { fileExplorerRefName = 'fileExplorer' } = {}) {
  deps.store.openMobileFileExplorer({});
  deps.render();
  const state = deps.store.getState();
  const itemId = state.selectedItemId ?? state.selectedFolderId;
  frame(() => {
    if (itemId !== undefined && itemId !== null) deps.refs?.[fileExplorerRefName]?.selectItem?.({ itemId });
  });
}

/** Closes the mobile explorer and focuses the keyboard scope. */
export function handleMobileFileExplorerClose(deps, _payload, { keyboardScopeRefName = 'fileExplorerKeyboardScope' } = {}) {
  deps.store.closeMobileFileExplorer({});
  deps.render();
  deps.refs?.[keyboardScopeRefName]?.focus?.();
}

/** Clears the selection, which closes the detail sheet. */
export function handleMobileDetailSheetClose(deps) {
  deps.store.setSelectedItemId({ itemId: undefined });
  deps.render();
}
