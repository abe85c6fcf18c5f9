// The layout editor page's handlers: mount and refresh from the repository,
// selection (the property panel follows two frames later), the canvas and
// panel edits turned into element writes (debounced through the bus, or at
// once for interaction edits and completed canvas changes), Back and
// clean-up flushing what is pending, and "Save Preview".
import { generateId } from '../../project/model/ids.js';
import { subscribeCollabRemoteEvents } from '../../project/index.js';
import { createLayoutElementExplorerActionHandlers } from '../../resources/pageKit/explorerActions.js';
import { dataUrlToBytes } from '../../resources/shared/dataUrlFile.js';
import { getElementTypeDefinition, isImmediatePersistField } from '../../project/model/elementCatalogue.js';
import { isPlainObject } from '../../project/model/plainValues.js';
import { runLayoutElementCreationFlow } from '../creation/index.js';
import { getLayoutEditorBackRoute, ownerKindOf, readLayoutEditorRoute } from './route.js';
import { buildLayoutEditorData } from './editorState.js';
import { applyPanelFieldChange } from './fieldChange.js';
import { isDeepStrictEqualJson } from './jsonEqual.js';
import { UPDATE_ELEMENT_ACTION, createElementPersistence } from './persistence.js';
import { subscribeDebouncedPersistence } from './busPersistence.js';
import { detailOf } from '../../framework/index.js';

const REMOTE_TARGETS = ['layouts', 'controls', 'images', 'spritesheets', 'particles', 'textStyles', 'colors', 'fonts', 'variables'];
const hasId = (v) => typeof v === 'string' && v !== '';
const twoFrames = () => new Promise((resolve) => {
  if (typeof requestAnimationFrame !== 'function') {
    setTimeout(resolve, 32);
    return;
  }
  requestAnimationFrame(() => requestAnimationFrame(() => resolve()));
});
const alert = (deps, message, title = 'Error') => Promise.resolve(deps.appService?.showAlert?.({ message, title })).catch(() => {});
const readRoute = (deps) => readLayoutEditorRoute(deps.appService?.getPayload?.() ?? {});

// ------------------------------------------------------------ repository

function syncFromRepository(deps, { ownerId, resourceType }) {
  const data = buildLayoutEditorData(deps.projectService.getRepositoryState(), ownerId, resourceType);
  deps.store.syncRepositoryState({ data });
}

/** Reads the repository again; with an element id, selects it in the tree, canvas and panel. */
async function refreshLayoutEditor(deps, selectedItemId) {
  const route = readRoute(deps);
  await deps.projectService.ensureRepository();
  syncFromRepository(deps, route);
  if (hasId(selectedItemId)) {
    deps.store.setSelectedItemId({ itemId: selectedItemId });
    deps.store.setDetailPanelSelectedItemId({ itemId: selectedItemId });
    deps.refs?.fileExplorer?.selectItem?.({ itemId: selectedItemId });
  }
  deps.render();
}

// ------------------------------------------------------------ writes

const persistences = new WeakMap();
function persistenceOf(deps) {
  let p = persistences.get(deps.store);
  if (!p) {
    p = createElementPersistence({
      projectService: deps.projectService,
      state: {
        getPending: () => deps.store.getState().pendingPersistPayload,
        setPending: (payload) => deps.store.setPendingPersistPayload({ payload }),
        getLastErrorAt: () => deps.store.getState().lastPersistErrorAt,
        setLastErrorAt: (at) => deps.store.setLastPersistErrorAt({ at }),
      },
      readRoute: () => readRoute(deps),
      resync: (route) => {
        syncFromRepository(deps, route);
        deps.render();
      },
      keepNewerEdit: (pending) => {
        if (pending.layoutId !== deps.store.selectLayoutId()) return;
        deps.store.updateSelectedItem({ itemId: pending.selectedItemId, item: pending.updatedItem });
        deps.render();
      },
      showAlert: (o) => deps.appService?.showAlert?.(o),
      generateId,
    });
    persistences.set(deps.store, p);
  }
  return p;
}

const ownerOf = (deps) => ({ ownerId: deps.store.selectLayoutId(), resourceType: deps.store.selectLayoutResourceType() });

/** A canvas or panel edit: the element replaced in the store and made the pending payload. */
function stageElementEdit(deps, elementId, updatedItem) {
  deps.store.updateSelectedItem({ itemId: elementId, item: updatedItem });
  return persistenceOf(deps).stageEdit({ ...ownerOf(deps), elementId, updatedItem });
}

// ------------------------------------------------------------ tree

const explorer = createLayoutElementExplorerActionHandlers({
  refresh: (deps, { selectedItemId } = {}) => refreshLayoutEditor(deps, selectedItemId),
  getLayoutId: (deps) => deps.store.selectLayoutId(),
  getResourceType: (deps) => deps.store.selectLayoutResourceType(),
});

async function handleFileExplorerAction(deps, payload) {
  const handled = await runLayoutElementCreationFlow(deps, {
    detail: detailOf(payload), ...ownerOf(deps), layoutType: deps.store.selectCurrentLayoutType(),
    projectResolution: deps.store.selectProjectResolution(), refresh: (selectedItemId) => refreshLayoutEditor(deps, selectedItemId),
  });
  if (handled) return;
  await explorer.handleFileExplorerAction(deps, payload);
}

function handleFileExplorerItemClick(deps, payload) {
  const d = detailOf(payload);
  const itemId = [d.id, d.itemId, d.item?.id].find(hasId);
  if (!itemId) return;
  deps.store.setSelectedItemId({ itemId });
  deps.render();
  const requestId = generateId();
  deps.store.requestDetailPanelSelectionSync({ requestId });
  twoFrames().then(() => {
    const state = deps.store.getState();
    if (state.detailPanelSelectionRequestId !== requestId || state.selectedItemId !== itemId || state.detailPanelSelectedItemId === itemId) return;
    deps.store.setDetailPanelSelectedItemId({ itemId });
    deps.render();
  });
}

// ------------------------------------------------------------ canvas, preview, panel

const METRIC_KEYS = ['id', 'type', 'width', 'height', 'measuredWidth'];

function handleLayoutEditorCanvasMetricsChange(deps, payload) {
  const { metrics } = detailOf(payload);
  const selected = deps.store.selectSelectedItemId();
  const base = (id) => (typeof id === 'string' ? id.replace(/-instance-0$/, '') : id);
  if (hasId(metrics?.id) && hasId(selected) && base(metrics.id) !== selected) return;
  deps.store.setSelectedElementMetrics({ metrics });
  if (deps.store.selectDetailPanelSelectedItemId() !== selected) return;
  const panel = deps.refs?.editPanel;
  const shown = panel?.getSelectedElementMetrics?.({});
  if (METRIC_KEYS.every((k) => shown?.[k] === metrics?.[k])) return;
  panel?.setSelectedElementMetrics?.({ metrics });
}

function handleLayoutEditorPreviewDataChange(deps, payload) {
  deps.store.setPreviewData({ previewData: detailOf(payload).previewData });
  deps.render();
}

function handleLayoutEditorPreviewPlay(deps) {
  deps.refs?.canvas?.restartPreview?.({});
}

async function handleLayoutEditPanelUpdateHandler(deps, payload) {
  const { formValues, name, value } = detailOf(payload);
  const element = deps.store.selectSelectedItemData();
  if (!element || typeof name !== 'string') return;
  const result = applyPanelFieldChange(element, { formValues: isPlainObject(formValues) ? formValues : {}, name, value, images: deps.store.selectImages() });
  if (isDeepStrictEqualJson(result, element)) return;
  deps.store.updateSelectedItem({ itemId: element.id, item: result });
  const fields = getElementTypeDefinition(element.type).immediatePersistFields;
  if (isImmediatePersistField(fields, name)) {
    deps.render();
    await persistenceOf(deps).persistNow({ ...ownerOf(deps), elementId: element.id, updatedItem: result });
  } else {
    const staged = persistenceOf(deps).stageEdit({ ...ownerOf(deps), elementId: element.id, updatedItem: result });
    deps.subject?.dispatch?.(UPDATE_ELEMENT_ACTION, staged);
  }
  deps.render();
}

const canvasEdit = (payload) => {
  const { itemId, updatedItem } = detailOf(payload);
  if (!isPlainObject(updatedItem)) return undefined;
  const id = hasId(itemId) ? itemId : updatedItem.id;
  return hasId(id) ? { id, item: { ...updatedItem, id } } : undefined;
};

function handleLayoutEditorCanvasDragUpdate(deps, payload) {
  const edit = canvasEdit(payload);
  if (!edit) return;
  deps.subject?.dispatch?.(UPDATE_ELEMENT_ACTION, stageElementEdit(deps, edit.id, edit.item));
}

async function handleLayoutEditorCanvasUpdate(deps, payload) {
  const edit = canvasEdit(payload);
  if (!edit) return undefined;
  const staged = stageElementEdit(deps, edit.id, edit.item);
  deps.render();
  return persistenceOf(deps).persistLayoutElementUpdate(staged);
}

// ------------------------------------------------------------ leaving, saving

async function handleBackClick(deps) {
  const result = await persistenceOf(deps).flushLayoutElementPersistence();
  if (result.ok === false) return;
  const { projectId, resourceType } = readRoute(deps);
  deps.appService.navigate(getLayoutEditorBackRoute(resourceType), projectId ? { p: projectId } : {});
}

/** The Blob of a data URL (our own canvas's capture). */
export function thumbnailDataUrlToBlob(dataUrl) {
  const { bytes, mimeType } = dataUrlToBytes(dataUrl);
  return new Blob([bytes], { type: mimeType });
}

async function handleSaveButtonClick(deps) {
  const kind = ownerKindOf(deps.store.selectLayoutResourceType());
  const ownerId = deps.store.selectLayoutId();
  const lower = kind.label.toLowerCase();
  if (!hasId(ownerId) || !deps.store.getState().layout) {
    await alert(deps, `${kind.label} is missing.`);
    return;
  }
  try {
    const dataUrl = await deps.refs?.canvas?.captureThumbnailImage?.({});
    if (!dataUrl) {
      await alert(deps, `Failed to capture ${lower} thumbnail.`);
      return;
    }
    const blob = thumbnailDataUrlToBlob(dataUrl);
    const file = new File([blob], `${lower}-thumbnail.${blob.type === 'image/jpeg' ? 'jpg' : 'png'}`, { type: blob.type });
    const stored = await deps.projectService.storeFile({ file });
    if (!hasId(stored?.fileId)) throw Object.assign(new Error('The thumbnail was not stored.'), { code: 'store_failed' });
    const previewData = deps.store.selectPreviewData();
    const result = await deps.projectService[kind.updateOwner]({
      [kind.idKey]: ownerId, data: { thumbnailFileId: stored.fileId, preview: previewData }, fileRecords: stored.fileRecords ?? [],
    });
    if (result?.valid === false) {
      await alert(deps, `Failed to save ${lower} preview.`);
      return;
    }
    await refreshLayoutEditor(deps, deps.store.selectSelectedItemId());
    deps.appService?.showToast?.({ message: `${kind.label} preview saved.` });
  } catch (error) {
    console.error('[layoutEditor] Failed to save the preview', error);
    await alert(deps, `Failed to save ${lower} preview.`);
  }
}

// ------------------------------------------------------------ lifecycle

function handleBeforeMount(deps) {
  const persistence = persistenceOf(deps);
  const subscriptions = deps.subject ? [
    subscribeCollabRemoteEvents({
      deps, refresh: (d) => refreshLayoutEditor(d).catch((error) => console.error('[layoutEditor] Failed to refresh', error)),
      matches: (payload) => REMOTE_TARGETS.some((t) => payload?.target === t || String(payload?.target ?? '').startsWith(`${t}.`)),
    }).subscribe(),
    subscribeDebouncedPersistence(deps.subject, (p) => persistence.persistLayoutElementUpdate(p)),
  ] : [];
  return () => {
    // the flush takes the pending edit at once; the subscriptions can end right after
    persistence.flushLayoutElementPersistence().catch((error) => console.error('[layoutEditor] Failed to save layout changes', error));
    for (const s of subscriptions) s.unsubscribe();
  };
}

async function handleAfterMount(deps) {
  const route = readRoute(deps);
  try {
    await deps.projectService.ensureRepository();
    syncFromRepository(deps, route);
  } catch (error) {
    console.error('[layoutEditor] Failed to open the layout', error);
    await alert(deps, error?.message ?? 'Failed to open the layout.');
  }
  deps.render();
  await twoFrames();
  if (!deps.store.getState().isPreviewMounted) {
    deps.store.setPreviewMounted({});
    deps.render();
  }
}

export const handlers = Object.freeze({
  handleBeforeMount,
  handleAfterMount,
  refreshLayoutEditor,
  handleFileExplorerAction,
  handleFileExplorerTargetChanged: explorer.handleFileExplorerTargetChanged,
  handleFileExplorerItemClick,
  handleLayoutEditorCanvasMetricsChange,
  handleLayoutEditorPreviewDataChange,
  handleLayoutEditorPreviewPlay,
  handleLayoutEditPanelUpdateHandler,
  handleLayoutEditorCanvasDragUpdate,
  handleLayoutEditorCanvasUpdate,
  handleBackClick,
  handleSaveButtonClick,
  flushLayoutElementPersistence: (deps) => persistenceOf(deps).flushLayoutElementPersistence(),
});

