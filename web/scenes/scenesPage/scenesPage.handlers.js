// The scenes map page's handlers: mounting (repository, hint, saved
// selection and viewport), refresh with request ids so only the newest
// overviews land, the explorer and its keyboard scopes, the whiteboard's
// events (moves are stored without a render while dragging), creating,
// editing, deleting and opening scenes, and the preview.
import { generateId } from '../../project/model/ids.js';
import { submitOnce } from '../../framework/component/submitOnce.js';
import { createSceneExplorerActionHandlers } from '../../resources/pageKit/explorerActions.js';
import { createFileExplorerKeyboardHandlers } from '../../resources/pageKit/keyboard.js';
import { resolveErrorMessage } from '../../resources/pageKit/errorAlerts.js';
import { DELETE_FAILED, RESOURCE_IN_USE, isFailure } from '../../resources/pageKit/serviceMethods.js';
import {
  DEFAULT_PAN_X, DEFAULT_PAN_Y, DEFAULT_ZOOM, HIDE_HINT_KEY, SCENE_EDITOR_PATH,
  initialLineActions, newSceneName, positionOf, projectSettingKeys, restoreViewport, sceneEditorPayload,
} from './scenesMap.js';
import { isPlainObject as isRecord, isNonEmptyString as isText } from '../../values/values.js';
import { detailOf } from '../../framework/index.js';

const COLLAB_TARGETS = new Set(['scenes', 'layouts', 'story']);

const keyboard = createFileExplorerKeyboardHandlers({ fileExplorerRefName: 'fileexplorer' });
const focusScope = (deps) => keyboard.focusKeyboardScope(deps);

const settingKeys = (deps) => projectSettingKeys(deps.appService?.getPayload?.()?.p);
const setSetting = (deps, key, value) => {
  try {
    deps.appService?.setUserConfig?.(key, value);
  } catch (err) {
    console.error('[scenes] could not save a setting', err);
  }
};
const getSetting = (deps, key) => {
  try {
    return deps.appService?.getUserConfig?.(key);
  } catch {
    return undefined;
  }
};
const alert = (deps, message, title) => Promise.resolve(deps.appService?.showAlert?.(title ? { message, title } : { message }))
  .catch(() => {});

// ------------------------------------------------------------------ refresh

// The repository keeps its state (the same object) while the project does
// not change: the domain state built for the boxes serves the overviews' pass.
const projectDataOf = new WeakMap();
function projectData(deps) {
  const repositoryState = deps.projectService.getRepositoryState();
  const kept = projectDataOf.get(deps);
  if (kept && kept.repositoryState === repositoryState) return kept;
  const data = { repositoryState, domainState: deps.projectService.getDomainState() };
  projectDataOf.set(deps, data);
  return data;
}

function loadProjectData(deps) {
  deps.store.setProjectData(projectData(deps));
  return deps.store.getState().sceneOverviewRequestId;
}

/** Loads the overviews of the boxes; an outdated or failed answer is dropped. */
async function loadOverviews(deps, requestId) {
  const sceneIds = deps.store.selectWhiteboardItems().map((item) => item.id);
  if (sceneIds.length === 0) return;
  let overviewsById;
  try {
    overviewsById = await deps.projectService.loadSceneOverviews({ sceneIds });
  } catch {
    return;
  }
  if (deps.store.getState().sceneOverviewRequestId !== requestId) return;
  deps.store.setOverviews({ ...projectData(deps), overviewsById });
  deps.render();
}

/** Reads the project again (boxes at once, arrows when the overviews arrive). */
export async function refresh(deps) {
  const requestId = loadProjectData(deps);
  deps.render();
  await loadOverviews(deps, requestId);
}

const explorer = createSceneExplorerActionHandlers({
  refresh: async (deps, { deletedItemId } = {}) => {
    if (isText(deletedItemId) && deps.store.selectSelectedItemId() === deletedItemId) clearSelection(deps);
    await refresh(deps);
  },
});

// ---------------------------------------------------------------- selection

function clearSelection(deps) {
  deps.store.setSelectedItemId({ itemId: null });
  const keys = settingKeys(deps);
  if (keys) setSetting(deps, keys.selectedSceneId, undefined);
}

function selectScene(deps, sceneId, { syncExplorer = true } = {}) {
  if (!deps.store.selectIsScene(sceneId)) return;
  deps.store.setSelectedItemId({ itemId: sceneId });
  const keys = settingKeys(deps);
  if (keys) setSetting(deps, keys.selectedSceneId, sceneId);
  deps.render();
  if (syncExplorer) deps.refs.fileexplorer?.selectItem?.({ itemId: sceneId });
}

function openScene(deps, sceneId, sectionId) {
  if (!deps.store.selectIsScene(sceneId)) return;
  deps.appService.navigate(SCENE_EDITOR_PATH, sceneEditorPayload(deps.appService.getPayload?.(), sceneId, sectionId));
}

// ------------------------------------------------------------------ mounting

export function handleBeforeMount(deps) {
  const ui = deps.uiConfig;
  deps.store.setTouchMode({ on: ui?.id === 'touch' || ui?.inputMode === 'touch' });
  const subscription = deps.subject?.subscribe?.({
    next: ({ action, payload } = {}) => {
      if (action !== 'collab.remote.event') return;
      const event = isRecord(payload?.event) ? payload.event : payload;
      if (COLLAB_TARGETS.has(event?.target) || event?.type === 'project.create') refresh(deps);
    },
  });
  return () => subscription?.unsubscribe?.();
}

function setUpViewport(deps) {
  const keys = settingKeys(deps);
  const saved = keys
    ? { zoomLevel: getSetting(deps, keys.zoomLevel), panX: getSetting(deps, keys.panX), panY: getSetting(deps, keys.panY) }
    : {};
  const size = typeof window === 'undefined' ? undefined : { width: window.innerWidth, height: window.innerHeight };
  const view = restoreViewport(saved, deps.store.selectWhiteboardItems(), size);
  if (view.reset && keys) {
    setSetting(deps, keys.zoomLevel, DEFAULT_ZOOM);
    setSetting(deps, keys.panX, DEFAULT_PAN_X);
    setSetting(deps, keys.panY, DEFAULT_PAN_Y);
  }
  deps.refs.whiteboard?.transformedHandlers?.handleInitialZoomAndPanSetup?.({
    zoomLevel: view.zoomLevel, panX: view.panX, panY: view.panY,
  });
}

export async function handleAfterMount(deps) {
  try {
    await deps.projectService.ensureRepository();
  } catch (err) {
    console.error('[scenes] could not open the project', err);
    await alert(deps, resolveErrorMessage(err, 'Failed to load scenes.'), 'Error');
    return;
  }
  const requestId = loadProjectData(deps);
  if (getSetting(deps, HIDE_HINT_KEY) === true) deps.store.hideMapAddHint({});
  const keys = settingKeys(deps);
  const savedId = keys ? getSetting(deps, keys.selectedSceneId) : undefined;
  const restored = isText(savedId) && deps.store.selectWhiteboardItem(savedId) ? savedId : null;
  if (restored) deps.store.setSelectedItemId({ itemId: restored });
  deps.render();
  setUpViewport(deps);
  if (restored) deps.refs.fileexplorer?.selectItem?.({ itemId: restored });
  focusScope(deps);
  await loadOverviews(deps, requestId);
}

// ------------------------------------------------------------------ explorer

export const handleFileExplorerAction = (deps, payload) => explorer.handleFileExplorerAction(deps, payload);
export const handleFileExplorerTargetChanged = (deps, payload) => explorer.handleFileExplorerTargetChanged(deps, payload);

export function handleFileExplorerItemClick(deps, payload) {
  const { itemId, isFolder } = detailOf(payload);
  if (!isText(itemId)) return;
  if (isFolder) {
    clearSelection(deps);
    deps.render();
  } else selectScene(deps, itemId, { syncExplorer: false });
  focusScope(deps);
}

export function handleFileExplorerDoubleClick(deps, payload) {
  const { itemId, isFolder } = detailOf(payload);
  if (!isFolder) openScene(deps, itemId);
}

export const handleKeyboardScopeClick = (deps, payload) => keyboard.handleKeyboardScopeClick(deps, payload);
export const handleKeyboardScopeKeyDown = (deps, payload) => keyboard.handleKeyboardScopeKeyDown(deps, payload);

// ---------------------------------------------------------------- whiteboard

export function handleWhiteboardItemSelected(deps, payload) {
  selectScene(deps, detailOf(payload).itemId);
}

export function handleWhiteboardItemPositionUpdating(deps, payload) {
  const detail = detailOf(payload);
  const position = positionOf(detail);
  if (!position || !isText(detail.itemId)) return;
  deps.store.setItemPosition({ itemId: detail.itemId, ...position });
}

export async function handleWhiteboardItemPositionChanged(deps, payload) {
  const detail = detailOf(payload);
  const position = positionOf(detail);
  if (!position || !isText(detail.itemId)) {
    console.warn('[scenes] invalid position payload from whiteboard');
    return;
  }
  const sceneId = detail.itemId;
  const scene = deps.store.selectScene(sceneId);
  if (!scene || scene.type === 'folder') return;
  const stored = isRecord(scene.position) ? { x: scene.position.x, y: scene.position.y } : null;
  if (stored && stored.x === position.x && stored.y === position.y) {
    deps.store.setItemPosition({ itemId: sceneId, ...stored });
    return;
  }
  // the map and the stored scene take the drop at once (the whiteboard's own render
  // after the drag reads these items, and a second drop compares with this one)
  deps.store.setItemPosition({ itemId: sceneId, ...position });
  deps.store.setScenePosition({ itemId: sceneId, ...position });
  deps.render();
  let result;
  try {
    result = await deps.projectService.updateSceneItem({ sceneId, data: { position } });
  } catch (err) {
    result = { valid: false, error: { message: err?.message } };
  }
  if (isFailure(result)) {
    // back to the saved place: the map never shows a place that was not saved
    if (stored) {
      deps.store.setScenePosition({ itemId: sceneId, ...stored });
      deps.store.setItemPosition({ itemId: sceneId, ...stored });
      deps.render();
    } else await refresh(deps);
    await alert(deps, resolveErrorMessage(result, 'Failed to update scene.'), 'Error');
  }
}

export function handleWhiteboardItemDoubleClick(deps, payload) {
  openScene(deps, detailOf(payload).itemId);
}

export function handleWhiteboardItemContextMenu(deps, payload) {
  const { itemId, x, y } = detailOf(payload);
  if (!deps.store.selectIsScene(itemId)) return;
  deps.store.openDropdownMenu({ x, y, itemId });
  deps.render();
}

export function handleWhiteboardCanvasContextMenu(deps, payload) {
  const { formX, formY, whiteboardX, whiteboardY } = detailOf(payload);
  const folders = deps.store.selectFolders();
  deps.store.openSceneForm({ formX, formY, whiteboardX, whiteboardY, folderId: folders[0]?.id });
  deps.render();
}

export function handleWhiteboardZoomChanged(deps, payload) {
  const { zoomLevel } = detailOf(payload);
  const keys = settingKeys(deps);
  if (keys && Number.isFinite(zoomLevel)) setSetting(deps, keys.zoomLevel, zoomLevel);
}

export function handleWhiteboardPanChanged(deps, payload) {
  const { panX, panY } = detailOf(payload);
  const keys = settingKeys(deps);
  if (!keys || !Number.isFinite(panX) || !Number.isFinite(panY)) return;
  setSetting(deps, keys.panX, panX);
  setSetting(deps, keys.panY, panY);
}

// ------------------------------------------------------------------ creating

export async function handleSceneFormAction(deps, payload) {
  const { actionId, values } = detailOf(payload);
  const state = deps.store.getState();
  if (actionId !== 'submit' || !state.showSceneForm) return;
  deps.store.closeSceneForm({});
  deps.render();
  const { x, y } = state.sceneWhiteboardPosition;
  const folders = deps.store.selectFolders();
  const folderId = isText(values?.folderId) && folders.some((f) => f.id === values.folderId) ? values.folderId : null;
  const sceneId = `scene-${generateId()}`;
  const name = newSceneName(values?.name);
  let result;
  try {
    result = await deps.projectService.createSceneWithInitialContent({
      sceneId,
      parentId: folderId,
      position: 'last',
      data: { name, position: { x, y } },
      sectionId: generateId(),
      sectionData: { name: 'Section 1' },
      lineId: generateId(),
      lineData: { actions: initialLineActions(deps.projectService.getRepositoryState()) },
    });
  } catch (err) {
    result = { valid: false, error: { message: err?.message } };
  }
  if (isFailure(result)) {
    await alert(deps, resolveErrorMessage(result, 'Failed to create scene.'));
    await refresh(deps);
    return;
  }
  deps.store.addWhiteboardItem({ item: { id: sceneId, name, x, y, isInit: false, transitions: [] } });
  deps.store.hideMapAddHint({});
  setSetting(deps, HIDE_HINT_KEY, true);
  await refresh(deps);
}

export function handleSceneFormClose(deps) {
  deps.store.closeSceneForm({});
  deps.render();
}

// -------------------------------------------------------------- map menu

export function handleDropdownMenuClose(deps) {
  deps.store.closeDropdownMenu({});
  deps.render();
}

async function deleteScene(deps, sceneId) {
  let result;
  try {
    result = await deps.projectService.deleteSceneIfUnused({ sceneId });
  } catch {
    result = undefined;
  }
  if (result?.deleted !== true) {
    await alert(deps, result?.usage?.isUsed === true ? RESOURCE_IN_USE : DELETE_FAILED);
    return;
  }
  if (deps.store.selectSelectedItemId() === sceneId) clearSelection(deps);
  await refresh(deps);
}

export async function handleDropdownMenuClickItem(deps, payload) {
  const value = detailOf(payload).item?.value;
  const sceneId = deps.store.getState().dropdownMenu.itemId;
  deps.store.closeDropdownMenu({});
  deps.render();
  if (!deps.store.selectIsScene(sceneId)) return;
  if (value === 'open-item') openScene(deps, sceneId);
  else if (value === 'preview-item') showPreviewOf(deps, sceneId);
  else if (value === 'edit-item') openEditDialog(deps, sceneId);
  else if (value === 'set-initial') {
    const result = await deps.projectService.setInitialScene({ sceneId });
    if (isFailure(result)) console.error('[scenes] setting the initial scene failed', result);
    await refresh(deps);
  } else if (value === 'delete-item') await deleteScene(deps, sceneId);
}

// ------------------------------------------------------------------- editing

function openEditDialog(deps, sceneId) {
  const scene = deps.store.selectScene(sceneId);
  if (!scene || scene.type === 'folder') return;
  selectScene(deps, sceneId);
  deps.store.openEditDialog({
    itemId: sceneId, name: typeof scene.name === 'string' ? scene.name : '', description: typeof scene.description === 'string' ? scene.description : '',
  });
  deps.render();
}

export function handleDetailHeaderClick(deps) {
  const id = deps.store.selectSelectedItemId();
  if (id) openEditDialog(deps, id);
}

export function handleEditFormAction(deps, payload) {
  const { actionId, values } = detailOf(payload);
  const { isEditDialogOpen, editItemId } = deps.store.getState();
  if (actionId !== 'submit' || !isEditDialogOpen || !isText(editItemId)) return undefined;
  return submitOnce(deps, 'editDialog', () => saveSceneEdit(deps, editItemId, values));
}

async function saveSceneEdit(deps, editItemId, values) {
  const name = typeof values?.name === 'string' ? values.name.trim() : '';
  if (name === '') {
    await alert(deps, 'Scene name is required.', 'Warning');
    return;
  }
  const description = typeof values?.description === 'string' ? values.description : '';
  let result;
  try {
    result = await deps.projectService.updateSceneItem({ sceneId: editItemId, data: { name, description } });
  } catch (err) {
    result = { valid: false, error: { message: err?.message } };
  }
  if (isFailure(result)) {
    await alert(deps, resolveErrorMessage(result, 'Failed to update scene.'), 'Error');
    return;
  }
  deps.store.closeEditDialog({});
  await refresh(deps);
}

export function handleEditDialogClose(deps, payload) {
  if (payload?._event && payload._event.target !== deps.refs.editDialog) return;
  deps.store.closeEditDialog({});
  deps.render();
}

// ------------------------------------------------------------ detail panel

function showPreviewOf(deps, sceneId) {
  deps.store.showPreview({ sceneId });
  deps.render();
}

export function handleDetailPreviewClick(deps) {
  const id = deps.store.selectSelectedItemId();
  if (id) showPreviewOf(deps, id);
}

export function handlePreviewClose(deps) {
  deps.store.hidePreview({});
  deps.render();
}

export function handleSectionsListToggle(deps) {
  deps.store.toggleSectionsList({});
  deps.render();
}

export function handleSectionRowClick(deps, payload) {
  const data = payload?._event?.currentTarget?.dataset ?? {};
  openScene(deps, data.sceneId, data.sectionId);
}

export function handleDeadEndEnter(deps, payload) {
  const rect = payload?._event?.currentTarget?.getBoundingClientRect?.();
  if (!rect) return;
  // the tooltip keeps its own 8 px above the point it is given: the icon's top
  deps.store.showDeadEndTooltip({ x: rect.left + rect.width / 2, y: rect.top });
  deps.render();
}

export function handleDeadEndLeave(deps) {
  deps.store.hideDeadEndTooltip({});
  deps.render();
}

export function handleMapAddHintClose(deps) {
  deps.store.hideMapAddHint({});
  setSetting(deps, HIDE_HINT_KEY, true);
  deps.render();
}
