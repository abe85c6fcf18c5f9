// State of the file explorer: selection, collapsed folders, the pending or
// running drag with the row boxes recorded at mouse down, the open menu and
// the rename popover, and the part of the list in view (which rows are
// drawn). The rows themselves are derived from the props.
import {
  visibleRows, iconFor, readFlag, isDragEnabled, indicatorFor, parentIds, rowWindow, viewTopCentring, LEVEL_INDENT, ROW_HEIGHT, FIRST_VIEW_HEIGHT,
} from './explorerModel.js';

const text = (v) => (v === undefined || v === null ? '' : String(v));

export const createInitialState = ({ props }) => ({
  isDragging: false,
  selectedItemId: null,
  targetDragIndex: -2,
  targetDragPosition: 0,
  targetDropPosition: 'above',
  itemRects: [],
  containerTop: 0,
  forbiddenIndices: [],
  pendingDrag: null,
  clickAfterDrag: false,
  collapsedIds: readFlag(props, 'startCollapsed') ? parentIds(props.items) : [],
  seenParentIds: parentIds(props.items),
  dropdownMenu: { isOpen: false, position: { x: 0, y: 0 }, items: [], itemId: null },
  popover: { isOpen: false, position: { x: 0, y: 0 }, itemId: null },
  view: { top: 0, height: FIRST_VIEW_HEIGHT },
});

export const selectRows = ({ state, props }) => visibleRows(props.items, new Set(state.collapsedIds));

/** The rows drawn, [start, end), over `count` visible rows. */
const windowOf = (state, count) => rowWindow({ count, viewTop: state.view.top, viewHeight: state.view.height });
export const selectWindow = ({ state }, count) => windowOf(state, count);

export const selectIsCollapsed = ({ state }, id) => state.collapsedIds.includes(id);

const RENAME_FORM = Object.freeze({
  fields: [{ name: 'name', type: 'input-text', label: 'Name', required: true }],
  actions: { buttons: [{ id: 'submit', label: 'Rename', variant: 'pr', validate: true }] },
});

export function selectViewData({ state, props }) {
  const rows = visibleRows(props.items, new Set(state.collapsedIds));
  const shrinkable = readFlag(props, 'shrinkable');
  const insideIndex = state.isDragging && state.targetDropPosition === 'inside' ? state.targetDragIndex : -2;
  const indicator = state.isDragging
    ? indicatorFor({ target: { index: state.targetDragIndex, position: state.targetDropPosition }, rects: state.itemRects, rows, containerTop: state.containerTop })
    : null;
  const { start, end } = windowOf(state, rows.length);
  const renamed = state.popover.isOpen ? rows.find((r) => r.id === state.popover.itemId) ?? (Array.isArray(props.items) ? props.items.find((i) => i?.id === state.popover.itemId) : null) : null;
  return {
    isEmpty: rows.length === 0 && !readFlag(props, 'noEmptyMessage'),
    dragClass: state.isDragging ? 'dragging' : 'idle',
    spacerAbove: { show: start > 0, height: String(start * ROW_HEIGHT) },
    spacerBelow: { show: end < rows.length, height: String((rows.length - end) * ROW_HEIGHT) },
    rows: rows.slice(start, end).map((row, offset) => {
      const index = start + offset;
      const collapsed = state.collapsedIds.includes(row.id);
      const classes = [row.id === state.selectedItemId ? 'selected' : '', index === insideIndex ? 'dropInside' : ''].filter(Boolean);
      return {
        index: String(index),
        id: text(row.id),
        name: text(row.name),
        icon: iconFor(row),
        trailingSvg: typeof row.trailingSvg === 'string' ? row.trailingSvg : '',
        indent: String((Number(row._level) || 0) * LEVEL_INDENT),
        hasArrow: shrinkable && row.hasChildren === true,
        arrowIcon: collapsed ? 'folderArrowRight' : 'folderArrowDown',
        stateClass: classes.length ? classes.join('.') : 'plain',
      };
    }),
    indicator: indicator ? { show: true, top: String(indicator.top), left: String(indicator.left) } : { show: false, top: '0', left: '0' },
    menu: { isOpen: state.dropdownMenu.isOpen, x: String(state.dropdownMenu.position.x), y: String(state.dropdownMenu.position.y), items: state.dropdownMenu.items },
    popover: { isOpen: state.popover.isOpen, x: String(state.popover.position.x), y: String(state.popover.position.y), key: text(state.popover.itemId) },
    renameForm: RENAME_FORM,
    renameDefaults: { name: text(renamed?.name) },
    dragEnabled: isDragEnabled(props),
  };
}

export function setSelectedItemId({ state }, { itemId }) {
  state.selectedItemId = itemId ?? null;
}

/** The part of the list in view, in pixels below the first row's top. */
export function setView({ state }, { viewTop, viewHeight }) {
  if (state.view.top !== viewTop || state.view.height !== viewHeight) state.view = { top: viewTop, height: viewHeight };
}

/** Moves the drawn window onto row `index` when it lies outside (before the list scrolls there). */
export function revealRow({ state }, { index, count }) {
  const { start, end } = windowOf(state, count);
  if (index >= start && index < end) return;
  state.view = { top: viewTopCentring(index, state.view.height), height: state.view.height };
}

export function setFolderCollapsed({ state }, { folderId, collapsed }) {
  const has = state.collapsedIds.includes(folderId);
  if (collapsed && !has) state.collapsedIds.push(folderId);
  if (!collapsed && has) state.collapsedIds = state.collapsedIds.filter((id) => id !== folderId);
}

export function expandFolders({ state }, { ids }) {
  // untouched when none is collapsed, so the state stays the same object
  if (state.collapsedIds.some((id) => ids.includes(id))) state.collapsedIds = state.collapsedIds.filter((id) => !ids.includes(id));
}

/** With `startCollapsed`, parents that appear later start collapsed too. */
export function noteItems({ state }, { items, startCollapsed }) {
  const now = parentIds(items);
  if (startCollapsed) for (const id of now) if (!state.seenParentIds.includes(id) && !state.collapsedIds.includes(id)) state.collapsedIds.push(id);
  state.seenParentIds = now;
}

export function startPendingDrag({ state }, { itemId, itemRects, containerTop, forbiddenIndices, x, y }) {
  state.pendingDrag = { itemId, x, y };
  state.clickAfterDrag = false;
  state.itemRects = itemRects;
  state.containerTop = containerTop;
  state.forbiddenIndices = forbiddenIndices;
}

export function clearPendingDrag({ state }) {
  state.pendingDrag = null;
}

export function startDrag({ state }) {
  state.isDragging = true;
  state.selectedItemId = state.pendingDrag?.itemId ?? state.selectedItemId;
}

export function setDropTarget({ state }, { index, position }) {
  state.targetDragIndex = index;
  state.targetDropPosition = position;
  state.targetDragPosition = index;
}

export function endDrag({ state }) {
  state.clickAfterDrag = state.isDragging;
  state.isDragging = false;
  state.pendingDrag = null;
  state.selectedItemId = null;
  state.targetDragIndex = -2;
  state.targetDropPosition = 'above';
  state.targetDragPosition = 0;
  state.itemRects = [];
  state.forbiddenIndices = [];
}

export function openDropdownMenu({ state }, { x, y, items, itemId }) {
  state.dropdownMenu = { isOpen: true, position: { x, y }, items, itemId: itemId ?? null };
}

export function closeDropdownMenu({ state }) {
  state.dropdownMenu = { isOpen: false, position: state.dropdownMenu.position, items: [], itemId: null };
}

export function openPopover({ state }, { x, y, itemId }) {
  state.popover = { isOpen: true, position: { x, y }, itemId };
}

export function closePopover({ state }) {
  state.popover = { isOpen: false, position: state.popover.position, itemId: null };
}

export function consumeClickAfterDrag({ state }) {
  state.clickAfterDrag = false;
}
