// Pointer and DOM work of the file explorer: clicks, menus, the rename
// popover and dragging. Decisions (rows, targets, navigation) come from
// explorerModel; this module only measures, stores, renders and emits.
import {
  contextMenuFor, dropTargetAt, forbiddenIndices, validDropTarget, movedEnough, navigationIndex,
  isDragEnabled, isFolder, ancestorIds, readFlag, NO_TARGET,
} from './explorerModel.js';

const onElement = (deps, name, detail) => deps.dispatchEvent(new CustomEvent(name, { detail }));
const outward = (deps, name, detail) => deps.dispatchEvent(new CustomEvent(name, { detail, bubbles: true, composed: true }));

const rowsOf = (deps) => deps.store.selectRows();
const indexOf = (payload) => Number(payload._event?.currentTarget?.dataset?.index);

function describe(deps, row) {
  if (!row) return undefined;
  return { itemId: row.id, item: row, isFolder: isFolder(row), isCollapsed: deps.store.selectIsCollapsed(row.id) };
}

function scrollIntoView(deps, id) {
  const schedule = globalThis.requestAnimationFrame ?? ((f) => setTimeout(f, 0));
  schedule(() => {
    const index = rowsOf(deps).findIndex((r) => r.id === id);
    deps.refs[`row${index}`]?.scrollIntoView?.({ block: 'nearest' });
  });
}

function selectAndEmit(deps, row) {
  deps.store.clearPendingDrag();
  deps.store.setSelectedItemId({ itemId: row.id });
  deps.render();
  scrollIntoView(deps, row.id);
  onElement(deps, 'item-click', { id: row.id, itemId: row.id, item: row, isFolder: isFolder(row) });
}

function toggleFolder(deps, row) {
  const collapsed = !deps.store.selectIsCollapsed(row.id);
  deps.store.setFolderCollapsed({ folderId: row.id, collapsed });
  deps.render();
  outward(deps, 'folder-collapse-change', { folderId: row.id, collapsed });
}

export function handleBeforeMount(deps) {
  deps.store.noteItems({ items: deps.props.items, startCollapsed: readFlag(deps.props, 'startCollapsed') });
}

export function handleOnUpdate(deps, { oldProps, newProps }) {
  if (oldProps?.items !== newProps?.items) deps.store.noteItems({ items: deps.props.items, startCollapsed: readFlag(deps.props, 'startCollapsed') });
  deps.render();
}

export function handleRowClick(deps, payload) {
  // The click that ends a drag on the row it started from selects nothing.
  if (deps.store.getState().clickAfterDrag) {
    deps.store.consumeClickAfterDrag();
    return;
  }
  const row = rowsOf(deps)[indexOf(payload)];
  if (row) selectAndEmit(deps, row);
}

export function handleRowDblClick(deps, payload) {
  const row = rowsOf(deps)[indexOf(payload)];
  if (row) onElement(deps, 'dblclick-item', { id: row.id, itemId: row.id, item: row, isFolder: isFolder(row) });
}

export function handleArrowClick(deps, payload) {
  const row = rowsOf(deps)[indexOf(payload)];
  if (row) toggleFolder(deps, row);
}

export function handleArrowNoop() {}

function openMenu(deps, { x, y, item }) {
  const items = contextMenuFor(item, deps.props);
  if (items.length === 0) return;
  deps.store.openDropdownMenu({ x, y, items, itemId: item ? item.id : null });
  deps.render();
}

export function handleRowContextMenu(deps, payload) {
  const row = rowsOf(deps)[indexOf(payload)];
  if (row) openMenu(deps, { x: payload._event.clientX, y: payload._event.clientY, item: row });
}

export function handleEmptyContextMenu(deps, payload) {
  openMenu(deps, { x: payload._event.clientX, y: payload._event.clientY, item: null });
}

export function handleEmptyMessageClick(deps, payload) {
  const box = payload._event.currentTarget.getBoundingClientRect();
  openMenu(deps, { x: box.left + box.width / 2, y: box.top + box.height / 2, item: null });
}

export function handleMenuClose(deps) {
  deps.store.closeDropdownMenu();
  deps.render();
}

export function handleMenuItemClick(deps, payload) {
  const detail = payload._event.detail ?? {};
  const { itemId, position } = deps.store.getState().dropdownMenu;
  deps.store.closeDropdownMenu();
  if (detail.item?.value === 'rename-item' && itemId !== null) {
    deps.store.openPopover({ x: position.x, y: position.y, itemId });
    deps.render();
    return;
  }
  deps.render();
  outward(deps, 'file-action', { ...detail, itemId });
}

export function handlePopoverClose(deps) {
  deps.store.closePopover();
  deps.render();
}

export function handleRenameAction(deps, payload) {
  const detail = payload._event.detail ?? {};
  if (detail.actionId !== 'submit' || detail.valid === false) return;
  const { itemId } = deps.store.getState().popover;
  deps.store.closePopover();
  deps.render();
  outward(deps, 'file-action', { value: 'rename-item-confirmed', itemId, newName: detail.values?.name });
}

export function handleRowMouseDown(deps, payload) {
  const event = payload._event;
  if (event.button !== 0 || !isDragEnabled(deps.props)) return;
  const rows = rowsOf(deps);
  const row = rows[indexOf(payload)];
  if (!row) return;
  const itemRects = rows.map((_, i) => {
    const box = deps.refs[`row${i}`]?.getBoundingClientRect();
    return box ? { top: box.top, bottom: box.bottom } : { top: 0, bottom: 0 };
  });
  const containerTop = deps.refs.explorer?.getBoundingClientRect().top ?? 0;
  deps.store.startPendingDrag({
    itemId: row.id, itemRects, containerTop, forbiddenIndices: forbiddenIndices(rows, row.id), x: event.clientX, y: event.clientY,
  });
}

function finishDrag(deps) {
  const state = deps.store.getState();
  if (!state.isDragging) {
    if (state.pendingDrag) deps.store.clearPendingDrag();
    return;
  }
  const rows = rowsOf(deps);
  const source = rows.find((r) => r.id === state.pendingDrag?.itemId);
  const { targetDragIndex: index, targetDropPosition: position } = state;
  const target = index === -1 ? rows[0] : rows[index];
  deps.store.endDrag();
  deps.render();
  if (source && target && index !== -2 && target.id !== source.id) outward(deps, 'target-changed', { source, target, position });
}

export function handleWindowMouseMove(deps, payload) {
  const event = payload._event;
  const state = deps.store.getState();
  if (!state.pendingDrag) return;
  if ((event.buttons & 1) === 0) {
    finishDrag(deps);
    return;
  }
  if (!state.isDragging) {
    if (!movedEnough(state.pendingDrag, { x: event.clientX, y: event.clientY })) return;
    deps.store.startDrag();
  }
  const now = deps.store.getState();
  const rows = rowsOf(deps);
  const raw = dropTargetAt({ rects: now.itemRects, rows, y: event.clientY });
  const target = validDropTarget({ rows, sourceId: now.pendingDrag.itemId, target: raw, forbidden: now.forbiddenIndices }) ?? NO_TARGET;
  if (!state.isDragging || target.index !== now.targetDragIndex || target.position !== now.targetDropPosition) {
    deps.store.setDropTarget(target);
    deps.render();
  }
}

export function handleWindowMouseUp(deps) {
  finishDrag(deps);
}

// ---------------------------------------------------------------- methods

export function selectItem(deps, payload) {
  const itemId = payload._event?.detail?.itemId;
  const items = Array.isArray(deps.props.items) ? deps.props.items : [];
  if (!items.some((i) => i?.id === itemId)) return;
  const before = deps.store.getState();
  deps.store.expandFolders({ ids: ancestorIds(items, itemId) });
  deps.store.setSelectedItemId({ itemId });
  // the same item again (a map box pressed twice) renders nothing: at thousands of rows a render costs a frame
  if (deps.store.getState() !== before) deps.render();
  scrollIntoView(deps, itemId);
}

export function getSelectedItem(deps) {
  const { selectedItemId } = deps.store.getState();
  const items = Array.isArray(deps.props.items) ? deps.props.items : [];
  return describe(deps, items.find((i) => i?.id === selectedItemId));
}

export function navigateSelection(deps, payload) {
  const { direction, distance, clamp } = payload._event?.detail ?? {};
  const rows = rowsOf(deps);
  const selectedId = deps.store.getState().selectedItemId;
  const index = navigationIndex({ rows, selectedId, direction, distance, clamp: clamp === true });
  const row = rows[index];
  if (!row) return undefined;
  if (row.id !== selectedId) selectAndEmit(deps, row);
  return describe(deps, row);
}

export function setSelectedFolderExpanded(deps, payload) {
  const expanded = payload._event?.detail?.expanded;
  const current = getSelectedItem(deps);
  if (!current || !current.isFolder || current.item.hasChildren !== true) return undefined;
  if (!current.isCollapsed === Boolean(expanded)) return current;
  toggleFolder(deps, current.item);
  scrollIntoView(deps, current.itemId);
  return getSelectedItem(deps);
}

export function setFolderCollapsed(deps, payload) {
  const { folderId, collapsed } = payload._event?.detail ?? {};
  deps.store.setFolderCollapsed({ folderId, collapsed: Boolean(collapsed) });
  deps.render();
}
