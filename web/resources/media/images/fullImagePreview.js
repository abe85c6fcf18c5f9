// The full image preview of an image media page (the images page, a
// character's sprites): opening it on an item, stepping through the cards
// shown by keys and edges, closing it, and the keyboard scope's keys while it
// is open (Enter opens it for the explorer's selected item).
// The page's store has showFullImagePreview, hideFullImagePreview and
// selectPreviewOrder.
import { createFileExplorerKeyboardHandlers, handleZoomShortcut, isFromEditingElement, isZoomShortcut } from '../../pageKit/index.js';
import { previewKeyAction, stepPreview } from './imageRules.js';

const frame = (fn) => (typeof requestAnimationFrame === 'function' ? requestAnimationFrame(fn) : setTimeout(fn, 0));
const hasId = (id) => typeof id === 'string' && id !== '';

/** @param {{ keyboard?: ReturnType<typeof createFileExplorerKeyboardHandlers> }} [o] */
export function createFullImagePreviewHandlers({ keyboard = createFileExplorerKeyboardHandlers() } = {}) {
  const previewOpen = (deps) => deps.store.getState().fullImagePreviewVisible === true;

  function showPreview(deps, itemId, { selectInExplorer = true } = {}) {
    const item = deps.store.selectItemById({ itemId });
    if (!item) return false;
    deps.store.setSelectedItemId({ itemId });
    if (selectInExplorer) deps.refs?.fileExplorer?.selectItem?.({ itemId });
    deps.store.showFullImagePreview({ fileId: item.fileId });
    deps.render();
    deps.refs?.groupview?.scrollItemIntoView?.({ itemId });
    frame(() => deps.refs?.fullImagePreview?.focus?.());
    return true;
  }

  function closePreview(deps) {
    deps.store.hideFullImagePreview({});
    deps.render();
    keyboard.focusKeyboardScope(deps);
  }

  function stepBy(deps, step) {
    const next = stepPreview(deps.store.selectPreviewOrder(), deps.store.selectSelectedItemId(), step);
    if (next !== undefined) showPreview(deps, next);
  }

  function handleFullImagePreviewKeyDown(deps, payload) {
    const event = payload?._event ?? payload;
    if (isFromEditingElement(event)) return;
    const action = previewKeyAction(event);
    if (action === undefined) return;
    event.preventDefault?.();
    event.stopPropagation?.();
    if (action === 'close') closePreview(deps);
    else stepBy(deps, action);
  }

  function handleFullImagePreviewClick(deps, payload) {
    const event = payload?._event;
    // only the backdrop itself closes; the frame and the edges stop here
    if (event && event.target !== event.currentTarget) return;
    closePreview(deps);
  }

  function handleKeyboardScopeKeyDown(deps, payload) {
    const event = payload?._event ?? payload;
    if (previewOpen(deps)) {
      if (isZoomShortcut(event)) {
        event.preventDefault?.();
        event.stopPropagation?.();
      }
      return true;
    }
    if (handleZoomShortcut(deps, payload)) return true;
    if (event?.key === 'Enter' && !event.altKey && !event.ctrlKey && !event.metaKey && !isFromEditingElement(event)) {
      const selected = deps.refs?.fileExplorer?.getSelectedItem?.();
      const itemId = selected && !selected.isFolder ? selected.itemId : deps.store.selectSelectedItemId();
      if (hasId(itemId) && showPreview(deps, itemId)) {
        event.preventDefault?.();
        return true;
      }
      return false;
    }
    return keyboard.handleKeyboardScopeKeyDown(deps, payload);
  }

  return {
    showPreview,
    closePreview,
    stepBy,
    handleFullImagePreviewKeyDown,
    handleFullImagePreviewClick,
    handleKeyboardScopeKeyDown,
    handlePreviewPrevious: (deps) => stepBy(deps, -1),
    handlePreviewNext: (deps) => stepBy(deps, 1),
    handlePreviewFrameClick: () => {},
  };
}
