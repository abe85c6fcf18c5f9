// Pointer and DOM work of the file explorer: clicks, menus, the rename
// popover, dragging, and following the scroll container so a long list
// draws the rows in view. Decisions (rows, targets, navigation, the drawn
// window) come from explorerModel; this module only measures, stores,
// renders and emits.
import {
  contextMenuFor, dropTargetAt, forbiddenIndices, validDropTarget, movedEnough, navigationIndex,
  isDragEnabled, isFolder, ancestorIds, readFlag, listView, rowRects, NO_TARGET, WINDOW_MIN_ROWS,
} from './explorerModel.js';

const onElement = (deps, name, detail) => deps.dispatchEvent(new CustomEvent(name, { detail }));
const outward = (deps, name, detail) => deps.dispatchEvent(new CustomEvent(name, { detail, bubbles: true, composed: true }));

const rowsOf = (deps) => deps.store.selectRows();
const indexOf = (payload) => Number(payload._event?.currentTarget?.dataset?.index);

function describe(deps, row) {
  if (!row) return undefined;
  return { itemId: row.id, item: row, isFolder: isFolder(row), isCollapsed: deps.store.selectIsCollapsed(row.id) };
}

const schedule = (f) => (globalThis.requestAnimationFrame ?? ((g) => setTimeout(g, 0)))(f);

// Per mounted element, found through its bound store: the scroll container it follows.
const followers = new WeakMap();

// The parent in the composed tree: a slotted element's slot, else across shadow roots.
const flatParent = (n) => n.assignedSlot ?? n.parentElement ?? n.parentNode?.host ?? null;

/** The nearest ancestor that scrolls, or null when only the page does. */
function scrollParentOf(el) {
  for (let n = flatParent(el); n && n !== document.body && n !== document.documentElement; n = flatParent(n)) {
    if (/(auto|scroll|overlay)/.test(getComputedStyle(n).overflowY)) return n;
  }
  return null;
}

/** Measures the part of the list in view; renders when that changes the drawn rows. */
function measureView(deps) {
  const list = deps.refs.explorer;
  const count = rowsOf(deps).length;
  if (!list || count <= WINDOW_MIN_ROWS) return;
  const scroller = followers.get(deps.store)?.scroller?.getBoundingClientRect();
  const view = listView({
    listTop: list.getBoundingClientRect().top, scrollerTop: scroller?.top ?? null, scrollerBottom: scroller?.bottom ?? null, viewportHeight: window.innerHeight,
  });
  const before = deps.store.selectWindow(count);
  deps.store.setView(view);
  const after = deps.store.selectWindow(count);
  if (after.start !== before.start || after.end !== before.end) deps.render();
}

/** One measure on the next frame, however many scrolls come before it. */
function measureSoon(deps) {
  const f = followers.get(deps.store);
  if (!f || f.frame) return;
  f.frame = true;
  schedule(() => {
    f.frame = false;
    if (followers.get(deps.store) === f) measureView(deps);
  });
}

// The scroll container is looked for on the next frame, whose style is computed then anyway.
function follow(deps) {
  const f = { scroller: null, frame: false, stop: () => {} };
  followers.set(deps.store, f);
  schedule(() => {
    if (followers.get(deps.store) !== f || !deps.refs.explorer?.isConnected) return;
    const scroller = scrollParentOf(deps.refs.explorer);
    const onChange = () => measureSoon(deps);
    const options = { passive: true };
    scroller?.addEventListener('scroll', onChange, options);
    window.addEventListener('scroll', onChange, options);
    window.addEventListener('resize', onChange, options);
    const resized = typeof ResizeObserver === 'function' && scroller ? new ResizeObserver(onChange) : null;
    resized?.observe(scroller);
    f.scroller = scroller;
    f.stop = () => {
      scroller?.removeEventListener('scroll', onChange, options);
      window.removeEventListener('scroll', onChange, options);
      window.removeEventListener('resize', onChange, options);
      resized?.disconnect();
    };
    measureView(deps);
  });
}

function unfollow(store) {
  followers.get(store)?.stop();
  followers.delete(store);
}

function scrollIntoView(deps, id) {
  schedule(() => {
    const rows = rowsOf(deps);
    const index = rows.findIndex((r) => r.id === id);
    if (index < 0) return;
    // a row outside the drawn window is drawn first; the scroll then moves the window to the view
    if (!deps.refs[`row${index}`]) {
      deps.store.revealRow({ index, count: rows.length });
      deps.render();
    }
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
  measureSoon(deps);
  outward(deps, 'folder-collapse-change', { folderId: row.id, collapsed });
}

export function handleBeforeMount(deps) {
  deps.store.noteItems({ items: deps.props.items, startCollapsed: readFlag(deps.props, 'startCollapsed') });
  const { store } = deps;
  return () => unfollow(store);
}

export function handleAfterMount(deps) {
  follow(deps);
}

export function handleOnUpdate(deps, { oldProps, newProps }) {
  if (oldProps?.items !== newProps?.items) {
    deps.store.noteItems({ items: deps.props.items, startCollapsed: readFlag(deps.props, 'startCollapsed') });
    measureSoon(deps);
  }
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
  const index = indexOf(payload);
  const row = rows[index];
  if (!row) return;
  const boxOf = (el) => {
    const box = el?.getBoundingClientRect();
    return box ? { top: box.top, bottom: box.bottom } : null;
  };
  // rows outside the drawn window are placed from the pressed one
  const itemRects = rowRects({
    count: rows.length, measured: (i) => boxOf(deps.refs[`row${i}`]), anchor: boxOf(event.currentTarget) ?? { top: 0, bottom: 0 }, anchorIndex: index,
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
  measureSoon(deps);
}
