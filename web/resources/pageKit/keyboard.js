// Keyboard use of a resource page: arrow, vim-style and page keys move the
// explorer's selection from a focusable scope around the grid and the detail
// panel, and "+"/"-" zoom the grid. Keys typed into an editing element are
// never taken.

const EDITING_TAGS = new Set(['input', 'textarea', 'select']);
const UI_EDITING = /^tsln-(input|select|textarea)/;
const PAGE_DISTANCE = 10;

const frame = (fn) => (typeof requestAnimationFrame === 'function' ? requestAnimationFrame(fn) : setTimeout(fn, 0));
const eventOf = (payload) => payload?._event ?? payload;
const pathOf = (event) => {
  if (typeof event?.composedPath === 'function') {
    const path = event.composedPath();
    if (path.length > 0) return path;
  }
  const out = [];
  for (let node = event?.target; node; node = node.parentNode) out.push(node);
  return out;
};
const tagOf = (node) => (typeof node?.tagName === 'string' ? node.tagName.toLowerCase() : '');
const isEditingNode = (node) => {
  const tag = tagOf(node);
  if (EDITING_TAGS.has(tag) || UI_EDITING.test(tag)) return true;
  if (node?.isContentEditable === true) return true;
  const attr = typeof node?.getAttribute === 'function' ? node.getAttribute('contenteditable') : null;
  return attr === '' || attr === 'true' || attr === 'plaintext-only';
};

/** Whether the event comes from an editing element (anywhere on its composed path). */
export const isFromEditingElement = (event) => pathOf(event).some(isEditingNode);

const isFromControl = (event) => pathOf(event).some((node) => isEditingNode(node) || tagOf(node) === 'button' || tagOf(node) === 'a' || /^tsln-button/.test(tagOf(node)));

const consume = (event) => {
  event?.preventDefault?.();
  event?.stopPropagation?.();
};

/** The navigation a key asks for, or undefined. */
export function navigationKey(event) {
  if (!event || event.altKey || event.metaKey) return undefined;
  const key = event.key;
  if (event.ctrlKey) return key === 'd' ? 'pageDown' : key === 'u' ? 'pageUp' : undefined;
  switch (key) {
    case 'ArrowDown': return 'down';
    case 'ArrowUp': return 'up';
    case 'ArrowLeft': return 'left';
    case 'ArrowRight': return 'right';
    case 'Enter': return 'enter';
    default: break;
  }
  if (event.shiftKey) return undefined;
  return { h: 'left', j: 'down', k: 'up', l: 'right' }[key];
}

/**
 * @param {{ fileExplorerRefName?: string, keyboardScopeRefName?: string,
 *   isNavigationBlocked?: (deps: any, event: any) => boolean,
 *   onEnterKey?: (deps: any, event: any, itemId: string, item: any) => any,
 *   resolveSelectedItemId?: (selected: any) => string | undefined }} [options]
 */
export function createFileExplorerKeyboardHandlers(options = {}) {
  const {
    fileExplorerRefName = 'fileExplorer', keyboardScopeRefName = 'fileExplorerKeyboardScope', isNavigationBlocked, onEnterKey,
    resolveSelectedItemId = (selected) => (selected && !selected.isFolder ? selected.itemId : undefined),
  } = options;

  const focusKeyboardScope = (deps) => deps?.refs?.[keyboardScopeRefName]?.focus?.();

  function handleKeyboardScopeClick(deps, payload) {
    const event = eventOf(payload);
    if (isFromControl(event)) return;
    frame(() => focusKeyboardScope(deps));
  }

  function handleKeyboardScopeKeyDown(deps, payload) {
    const event = eventOf(payload);
    if (isNavigationBlocked?.(deps, event)) return false;
    if (isFromEditingElement(event)) return false;
    const nav = navigationKey(event);
    if (!nav) return false;
    const explorer = deps?.refs?.[fileExplorerRefName];
    if (!explorer) return false;
    const selected = explorer.getSelectedItem?.();
    let consumed = false;
    if (nav === 'enter') {
      const itemId = resolveSelectedItemId(selected);
      if (!onEnterKey || itemId === undefined) return false;
      onEnterKey(deps, event, itemId, selected);
      consumed = true;
    } else if (!selected) {
      consumed = Boolean(explorer.navigateSelection?.({ direction: 'next' }));
    } else if (nav === 'left' || nav === 'right') {
      if (!selected.isFolder) return false;
      explorer.setSelectedFolderExpanded?.({ expanded: nav === 'right' });
      consumed = true;
    } else {
      const direction = nav === 'down' || nav === 'pageDown' ? 'next' : 'previous';
      const page = nav === 'pageDown' || nav === 'pageUp';
      explorer.navigateSelection?.(page ? { direction, distance: PAGE_DISTANCE, clamp: true } : { direction, distance: 1 });
      consumed = true;
    }
    if (!consumed) return false;
    consume(event);
    focusKeyboardScope(deps);
    return true;
  }

  return { focusKeyboardScope, handleKeyboardScopeClick, handleKeyboardScopeKeyDown };
}

/** "in", "out" or undefined for a key event. */
export function zoomDirection(event) {
  if (!event || event.altKey || event.ctrlKey || event.metaKey || isFromEditingElement(event)) return undefined;
  if (event.key === '+' || event.code === 'NumpadAdd' || (event.shiftKey && event.code === 'Equal')) return 'in';
  if (event.key === '-' || event.code === 'Minus' || event.code === 'NumpadSubtract') return 'out';
  return undefined;
}

export const isZoomShortcut = (event) => zoomDirection(eventOf(event)) !== undefined;

/** Zooms the grid for "+" or "-"; true when the grid took the key. */
export function handleZoomShortcut(deps, payload, refName = 'groupview') {
  const event = eventOf(payload);
  const direction = zoomDirection(event);
  if (!direction) return false;
  const grid = deps?.refs?.[refName];
  const method = grid?.[direction === 'in' ? 'zoomIn' : 'zoomOut'];
  if (typeof method !== 'function') return false;
  if (method.call(grid) === false) return false;
  consume(event);
  return true;
}
