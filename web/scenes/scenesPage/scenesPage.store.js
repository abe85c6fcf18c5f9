// State of the scenes map page and the view data of one render: the scenes
// and their overviews, the map's boxes, the selection, the create popover,
// the edit dialog, the map menu, the preview and the hint.
import { original } from 'immer';
import { flattenTreeCollection } from '../../project/model/treeDisplay.js';
import {
  DEAD_END_TEXT, EMPTY_MENU_ITEMS, FOLDER_MENU_ITEMS, MAP_MENU_ITEMS, SCENE_MENU_ITEMS,
  buildWhiteboardItems, createSceneDefaults, createSceneForm, EDIT_SCENE_FORM, sceneFolders, sectionRows,
} from './scenesMap.js';
import { deepFreeze, isPlainObject as isRecord } from '../../values/values.js';

const emptyCollection = () => ({ items: {}, tree: [] });

// The explorer's rows by scenes collection: the same list while the scenes do not change, so a
// render for a selection does not hand the explorer a fresh list of every row (a full render of it).
// A collection that differs from the last one only in what no row shows (a scene's place on the
// map, its sections and lines: a drop, an edit in a scene) keeps its rows too.
const flatItemsByScenes = new WeakMap();
let lastRows = null;
const UNSHOWN = new Set(['position', 'sections']);

const sameRow = (a, b) => {
  if (a === b) return true;
  if (!isRecord(a) || !isRecord(b)) return false;
  const keys = Object.keys(a);
  if (keys.length !== Object.keys(b).length) return false;
  return keys.every((k) => UNSHOWN.has(k) || (Object.hasOwn(b, k) && a[k] === b[k]));
};

/** Whether `next` lists the same rows as `prev`: the same tree, the same ids, changes only in what rows do not show. */
function sameRows(prev, next) {
  if (prev.tree !== next.tree || !isRecord(prev.items) || !isRecord(next.items)) return false;
  const ids = Object.keys(next.items);
  if (ids.length !== Object.keys(prev.items).length) return false;
  return ids.every((id) => Object.hasOwn(prev.items, id) && sameRow(prev.items[id], next.items[id]));
}

function flatItemsOf(scenesData) {
  let flat = flatItemsByScenes.get(scenesData);
  if (!flat) {
    // Frozen, so the explorer's props check knows the kept list's text after
    // its first render instead of serialising every row after each drop.
    flat = lastRows && sameRows(lastRows.scenes, scenesData) ? lastRows.flat : deepFreeze(flattenTreeCollection(scenesData));
    flatItemsByScenes.set(scenesData, flat);
  }
  lastRows = { scenes: scenesData, flat };
  return flat;
}
const closedMenu = () => ({ isOpen: false, x: 0, y: 0, items: [], itemId: null });
const closedTooltip = () => ({ open: false, x: 0, y: 0, content: '' });
const own = (o, k) => (isRecord(o) && Object.hasOwn(o, k) ? o[k] : undefined);

export const createInitialState = () => ({
  scenesData: emptyCollection(),
  layoutsData: emptyCollection(),
  sceneOverviewsById: {},
  sceneOverviewRequestId: 0,
  selectedItemId: null,
  whiteboardItems: [],
  showSceneForm: false,
  sceneFormPosition: { x: 0, y: 0 },
  sceneWhiteboardPosition: { x: 0, y: 0 },
  sceneFormData: { name: '', folderId: undefined },
  sceneFormKey: 0,
  dropdownMenu: closedMenu(),
  previewVisible: false,
  previewSceneId: null,
  sectionsListOpen: true,
  deadEndTooltip: closedTooltip(),
  showMapAddHint: true,
  isEditDialogOpen: false,
  editItemId: null,
  editDefaultValues: { name: '', description: '' },
  editFormKey: 0,
  isTouchMode: false,
  submitting: {},
});

export { setSubmitting } from '../../framework/component/submitOnce.js';

/** Repository scenes and layouts, no overviews yet, and boxes built from them (arrows wait for the overviews). */
export function setProjectData({ state }, { repositoryState, domainState }) {
  state.scenesData = isRecord(repositoryState?.scenes) ? repositoryState.scenes : emptyCollection();
  state.layoutsData = isRecord(repositoryState?.layouts) ? repositoryState.layouts : emptyCollection();
  state.sceneOverviewsById = {};
  state.whiteboardItems = buildWhiteboardItems({
    repositoryScenes: state.scenesData, domainState, overviewsById: {}, currentItems: state.whiteboardItems,
  });
  state.sceneOverviewRequestId += 1;
}

/** Everything again with the overviews of the current request. */
export function setOverviews({ state }, { repositoryState, domainState, overviewsById }) {
  state.scenesData = isRecord(repositoryState?.scenes) ? repositoryState.scenes : state.scenesData;
  state.layoutsData = isRecord(repositoryState?.layouts) ? repositoryState.layouts : state.layoutsData;
  state.sceneOverviewsById = isRecord(overviewsById) ? overviewsById : {};
  state.whiteboardItems = buildWhiteboardItems({
    repositoryScenes: state.scenesData, domainState, overviewsById: state.sceneOverviewsById, currentItems: state.whiteboardItems,
  });
}

export function setTouchMode({ state }, { on }) { state.isTouchMode = on === true; }

export function setSelectedItemId({ state }, { itemId }) {
  const next = typeof itemId === 'string' && itemId !== '' ? itemId : null;
  if (next !== null && next !== state.selectedItemId) {
    state.sectionsListOpen = true;
    state.deadEndTooltip = closedTooltip();
  }
  state.selectedItemId = next;
}

/** Moves one box (each move of a drag, so the other boxes stay untouched: no draft of them is made). */
export function setItemPosition({ state }, { itemId, x, y }) {
  const at = (original(state.whiteboardItems) ?? state.whiteboardItems).findIndex((item) => item.id === itemId);
  if (at < 0) return;
  state.whiteboardItems[at].x = x;
  state.whiteboardItems[at].y = y;
}

/** The stored scene takes a position too, so a refresh before the repository answers keeps it. */
export function setScenePosition({ state }, { itemId, x, y }) {
  const scene = own(state.scenesData.items, itemId);
  if (scene) scene.position = { x, y };
}

export function addWhiteboardItem({ state }, { item }) {
  if (!state.whiteboardItems.some((i) => i.id === item.id)) state.whiteboardItems.push(item);
}

export function openSceneForm({ state }, { formX, formY, whiteboardX, whiteboardY, folderId }) {
  state.showSceneForm = true;
  state.sceneFormPosition = { x: formX, y: formY };
  state.sceneWhiteboardPosition = { x: whiteboardX, y: whiteboardY };
  state.sceneFormData = { name: '', folderId };
  state.sceneFormKey += 1;
}
export function closeSceneForm({ state }) { state.showSceneForm = false; }

export function openDropdownMenu({ state }, { x, y, itemId }) {
  state.dropdownMenu = { isOpen: true, x, y, items: MAP_MENU_ITEMS, itemId };
}
export function closeDropdownMenu({ state }) { state.dropdownMenu = closedMenu(); }

export function showPreview({ state }, { sceneId }) {
  state.previewVisible = true;
  state.previewSceneId = sceneId;
}
export function hidePreview({ state }) {
  state.previewVisible = false;
  state.previewSceneId = null;
}

export function toggleSectionsList({ state }) { state.sectionsListOpen = !state.sectionsListOpen; }
export function showDeadEndTooltip({ state }, { x, y }) { state.deadEndTooltip = { open: true, x, y, content: DEAD_END_TEXT }; }
export function hideDeadEndTooltip({ state }) { state.deadEndTooltip = closedTooltip(); }
export function hideMapAddHint({ state }) { state.showMapAddHint = false; }

export function openEditDialog({ state }, { itemId, name, description }) {
  state.isEditDialogOpen = true;
  state.editItemId = itemId;
  state.editDefaultValues = { name, description };
  state.editFormKey += 1;
}
export function closeEditDialog({ state }) {
  state.isEditDialogOpen = false;
  state.editItemId = null;
}

export const selectSelectedItemId = ({ state }) => state.selectedItemId;
export const selectWhiteboardItems = ({ state }) => state.whiteboardItems;
export const selectWhiteboardItem = ({ state }, id) => state.whiteboardItems.find((item) => item.id === id);
export const selectScene = ({ state }, id) => own(state.scenesData.items, id);
export const selectIsScene = ({ state }, id) => {
  const scene = own(state.scenesData.items, id);
  return isRecord(scene) && scene.type !== 'folder';
};
export const selectFolders = ({ state }) => sceneFolders(state.scenesData);
export const selectLayoutsData = ({ state }) => state.layoutsData;

export function selectViewData({ state }) {
  const folders = sceneFolders(state.scenesData);
  const selected = state.selectedItemId;
  const scene = selected ? own(state.scenesData.items, selected) : undefined;
  const hasSelection = isRecord(scene) && scene.type !== 'folder';
  const sections = hasSelection ? sectionRows(own(state.sceneOverviewsById, selected), scene) : [];
  const box = hasSelection ? state.whiteboardItems.find((item) => item.id === selected) : undefined;
  return {
    isTouchMode: state.isTouchMode,
    showPanels: !state.isTouchMode,
    flatItems: flatItemsOf(state.scenesData),
    folderContextMenuItems: FOLDER_MENU_ITEMS,
    itemContextMenuItems: SCENE_MENU_ITEMS,
    emptyContextMenuItems: EMPTY_MENU_ITEMS,
    whiteboardItems: state.whiteboardItems,
    selectedItemId: selected ?? '',
    hasSelection,
    detailName: hasSelection ? (box?.name ?? scene.name ?? '') : '',
    detailDescription: hasSelection && typeof scene.description === 'string' ? scene.description : '',
    sectionsListOpen: state.sectionsListOpen,
    sectionsIcon: state.sectionsListOpen ? 'folderArrowDown' : 'folderArrowRight',
    hasSections: sections.length > 0,
    sections: sections.map((s, i) => ({ ...s, index: String(i), sceneId: selected })),
    deadEndTooltip: state.deadEndTooltip,
    showMapAddHint: state.showMapAddHint,
    showSceneForm: state.showSceneForm,
    sceneFormX: String(state.sceneFormPosition.x),
    sceneFormY: String(state.sceneFormPosition.y),
    sceneFormKey: `${state.sceneFormKey}-${folders.length}-${createSceneDefaults(state.sceneFormData, folders).folderId ?? ''}`,
    sceneForm: createSceneForm(folders),
    sceneFormDefaults: createSceneDefaults(state.sceneFormData, folders),
    dropdownMenu: state.dropdownMenu,
    previewVisible: state.previewVisible && typeof state.previewSceneId === 'string',
    previewSceneId: state.previewSceneId ?? '',
    isEditDialogOpen: state.isEditDialogOpen,
    editForm: EDIT_SCENE_FORM,
    editDefaultValues: state.editDefaultValues,
    editFormKey: String(state.editFormKey),
    submitting: state.submitting,
  };
}
