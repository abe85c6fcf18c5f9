// The spritesheets page's handlers: the media page handlers of the machinery,
// and what is the page's own: importing a dropped PNG and atlas pair, the
// create/edit/preview dialog with its sources and clip buttons, the clip rate
// dialog, saving, the detail panel's clip and deleting with the usage check.
//
// Every import problem is reported before anything is uploaded; a failed
// upload or command keeps the dialog open with its values. The dialog's
// object URL belongs to the page and is released whenever it is replaced.
import {
  appendTagIdToFormValues, createMediaPageHandlers, runWithErrorAlert, showErrorAlert,
} from '../pageKit/index.js';
import { generateId } from '../../project/model/ids.js';
import { getClipFps, normalizeClipFps, toPositiveNumber } from '../../project/model/spritesheetClips.js';
import { toParentFolderId } from '../views/shared/mediaHelpers.js';
import { parseSpritesheetAtlas, readSpritesheetSources } from './atlas.js';
import { MESSAGES, buildSpritesheetData, checkDroppedPair, initialDialogValues, withClipFps } from './spritesheetRules.js';
import { detailOf } from '../../framework/index.js';

const hasId = (id) => typeof id === 'string' && id !== '';
const alertOf = (deps, message, title) => Promise.resolve(deps.appService?.showAlert?.(title === undefined ? { message } : { message, title })).catch(() => {});
const asFailure = (error) => (error instanceof Error ? { message: error.message } : error);
const objectUrls = {
  make: (file) => (file && typeof URL?.createObjectURL === 'function' ? URL.createObjectURL(file) : undefined),
  release: (url) => {
    if (typeof url === 'string' && url.startsWith('blob:')) URL.revokeObjectURL(url);
  },
};

const tagging = {
  scopeKey: 'spritesheets',
  updateItemTagIds: (deps, spritesheetId, tagIds) => deps.projectService.updateSpritesheet({ spritesheetId, data: { tagIds } }),
  updateItemTagFallbackMessage: MESSAGES.updateTags,
  appendCreatedTagByMode: (deps, _itemId, mode, tagId) => {
    if (mode !== 'form') return;
    const values = appendTagIdToFormValues(deps.refs?.spritesheetForm ?? deps.store.getState().dialogValues, tagId);
    deps.store.setDialogValues({ values: { tagIds: values.tagIds } });
  },
};

const core = createMediaPageHandlers({ resourceType: 'spritesheets', tagging });

// ------------------------------------------------------------ the dialog

function releasePreviewUrl(deps) {
  objectUrls.release(deps.store.getState().dialogPreviewUrl);
}

function resetForm(deps, values) {
  const form = deps.refs?.spritesheetForm;
  form?.reset?.();
  form?.setValues?.({ values });
}

function openDialog(deps, options) {
  releasePreviewUrl(deps);
  deps.store.openSpritesheetDialog(options);
  deps.render();
  resetForm(deps, deps.store.getState().dialogValues);
}

function closeDialog(deps) {
  releasePreviewUrl(deps);
  deps.store.closeSpritesheetDialog({});
  deps.render();
}

function openForItem(deps, itemId, mode) {
  const item = deps.store.selectItemById({ itemId });
  if (!item) return;
  deps.store.setSelectedItemId({ itemId });
  deps.refs?.fileExplorer?.selectItem?.({ itemId });
  openDialog(deps, {
    mode,
    itemId,
    values: initialDialogValues({ item }),
    draftAnimations: mode === 'edit' ? normalizeClipFps(item.animations) : undefined,
  });
}

/** Reads what the dialog's sources give: the pair, the atlas alone, or nothing. */
async function readSources(pngFile, atlasFile) {
  if (atlasFile && pngFile) return readSpritesheetSources(pngFile, atlasFile);
  if (atlasFile) return parseSpritesheetAtlas(atlasFile);
  return undefined;
}

async function applySources(deps, sourceFiles) {
  const state = deps.store.getState();
  let importData;
  try {
    importData = await readSources(sourceFiles.pngFile, sourceFiles.atlasFile);
  } catch (error) {
    showErrorAlert(deps.appService, asFailure(error), MESSAGES.readSources);
    return;
  }
  const formValues = deps.refs?.spritesheetForm?.getValues?.() ?? {};
  const current = { ...state.dialogValues, ...formValues };
  const item = deps.store.selectDialogItem();
  const values = initialDialogValues({ values: current, item, importData, pngFile: sourceFiles.pngFile });
  releasePreviewUrl(deps);
  deps.store.setDialogSources({
    values,
    previewUrl: objectUrls.make(sourceFiles.pngFile),
    importData,
    draftAnimations: importData ? normalizeClipFps(importData.animations) : state.dialogDraftAnimations,
    sourceFiles,
  });
  deps.render();
  resetForm(deps, values);
}

async function pickOne(deps, accept, fallback) {
  try {
    const files = await deps.appService.pickFiles({ multiple: false, accept });
    return Array.isArray(files) ? files[0] : files;
  } catch (error) {
    showErrorAlert(deps.appService, asFailure(error), fallback);
    return undefined;
  }
}

async function handleImageSlotClick(deps) {
  const file = await pickOne(deps, '.png', MESSAGES.selectImage);
  if (!file) return;
  await applySources(deps, { ...deps.store.getState().dialogSourceFiles, pngFile: file });
}

async function handleJsonUploadClick(deps) {
  const file = await pickOne(deps, '.json', MESSAGES.selectJson);
  if (!file) return;
  await applySources(deps, { ...deps.store.getState().dialogSourceFiles, atlasFile: file });
}

function handleFormChange(deps, payload) {
  const { values } = detailOf(payload);
  deps.store.setDialogValues({ values });
}

async function uploadSheet(deps, pngFile) {
  try {
    const results = await deps.projectService.uploadFiles([pngFile]);
    return { upload: Array.isArray(results) ? results[0] : undefined };
  } catch (error) {
    console.error('Failed to upload spritesheet image:', error);
    showErrorAlert(deps.appService, asFailure(error), MESSAGES.upload);
    return { failed: true };
  }
}

async function handleFormAction(deps, payload) {
  const { actionId, values: formValues } = detailOf(payload);
  if (actionId !== 'submit') return;
  const state = deps.store.getState();
  const values = { ...state.dialogValues, ...(formValues ?? {}) };
  deps.store.setDialogValues({ values });
  if ((typeof values.name === 'string' ? values.name.trim() : '') === '') {
    await alertOf(deps, MESSAGES.nameRequired, 'Warning');
    return;
  }
  const create = state.dialogMode === 'create';
  const { pngFile, atlasFile } = state.dialogSourceFiles ?? {};
  if (create && !pngFile) {
    await alertOf(deps, MESSAGES.imageRequired, 'Warning');
    return;
  }
  if (create && !atlasFile) {
    await alertOf(deps, MESSAGES.jsonRequired, 'Warning');
    return;
  }
  const item = create ? undefined : deps.store.selectDialogItem();
  if (!create && !item) {
    await alertOf(deps, MESSAGES.notFound, 'Error');
    return;
  }
  let upload;
  if (pngFile) {
    const sent = await uploadSheet(deps, pngFile);
    if (sent.failed) return;
    upload = sent.upload;
    if (create && !upload) {
      await alertOf(deps, MESSAGES.upload, 'Error');
      return;
    }
  }
  const data = buildSpritesheetData({ values, item, importData: state.dialogImportData, upload, draftAnimations: state.dialogDraftAnimations });
  const fileRecords = upload?.fileRecords ?? [];
  const spritesheetId = create ? generateId() : state.dialogItemId;
  const outcome = create
    ? await runWithErrorAlert(deps.appService, () => deps.projectService.createSpritesheet({
      spritesheetId, fileRecords, data: { type: 'spritesheet', ...data }, parentId: state.dialogParentId, position: 'last',
    }), MESSAGES.create)
    : await runWithErrorAlert(deps.appService, () => deps.projectService.updateSpritesheet({ spritesheetId, fileRecords, data }), MESSAGES.update);
  if (!outcome.ok) {
    if (upload) await deps.projectService.discardUpload?.(upload);
    return;
  }
  const savedId = create && typeof outcome.result === 'string' && outcome.result !== '' ? outcome.result : spritesheetId;
  closeDialog(deps);
  await core.refreshData(deps, { selectedItemId: savedId });
  deps.refs?.groupview?.scrollItemIntoView?.({ itemId: savedId });
}

// ----------------------------------------------------------------- clips

const clipNameOf = (payload) => {
  const event = payload?._event;
  const target = event?.currentTarget ?? event?.target?.closest?.('[data-clip-name]');
  const name = target?.dataset?.clipName;
  return typeof name === 'string' ? name : undefined;
};

function handleDialogClipClick(deps, payload) {
  const name = clipNameOf(payload);
  if (name === undefined) return;
  deps.store.chooseDialogClip({ name });
  deps.render();
}

function handleDialogClipDoubleClick(deps, payload) {
  const name = clipNameOf(payload);
  const state = deps.store.getState();
  if (name === undefined || state.dialogMode === 'preview') return;
  const clips = deps.store.selectDialogClips();
  if (!Object.hasOwn(clips, name)) return;
  deps.store.openClipFpsDialog({ name, fps: getClipFps(clips[name]) });
  deps.render();
  const form = deps.refs?.clipFpsForm;
  form?.reset?.();
  form?.setValues?.({ values: { fps: getClipFps(clips[name]) } });
}

async function handleClipFpsFormAction(deps, payload) {
  const { actionId, values } = detailOf(payload);
  if (actionId !== 'submit') return;
  const fps = toPositiveNumber(values?.fps);
  if (fps === undefined) {
    await alertOf(deps, MESSAGES.fps, 'Warning');
    return;
  }
  const name = deps.store.getState().clipFpsDialogClipName;
  deps.store.setDialogDraftAnimations({ animations: withClipFps(deps.store.selectDialogClips(), name, fps) });
  deps.store.closeClipFpsDialog({});
  deps.render();
}

function handleClipFpsDialogClose(deps) {
  deps.store.closeClipFpsDialog({});
  deps.render();
}

function handleDetailClipClick(deps, payload) {
  const name = clipNameOf(payload);
  if (name === undefined) return;
  deps.store.chooseDetailClip({ name });
  deps.render();
}

// ------------------------------------------------------------ grid events

function handleUploadClick(deps, payload) {
  const { groupId } = detailOf(payload);
  openDialog(deps, { mode: 'create', parentId: toParentFolderId(groupId), values: initialDialogValues({}) });
}

function handleFilesDropRejected(deps) {
  return alertOf(deps, MESSAGES.unsupported, 'Warning');
}

async function handleFilesDropped(deps, payload) {
  const { files, rejectedFiles, targetGroupId } = detailOf(payload);
  // the rejected files were warned about already
  if (Array.isArray(rejectedFiles) && rejectedFiles.length > 0) return;
  const pair = checkDroppedPair(files);
  if (pair.error) {
    await alertOf(deps, pair.error, 'Warning');
    return;
  }
  let importData;
  try {
    importData = await readSpritesheetSources(pair.png, pair.atlas);
  } catch (error) {
    showErrorAlert(deps.appService, asFailure(error), MESSAGES.importFailed);
    return;
  }
  openDialog(deps, {
    mode: 'create',
    parentId: toParentFolderId(targetGroupId),
    values: initialDialogValues({ importData, pngFile: pair.png }),
    previewUrl: objectUrls.make(pair.png),
    importData,
    draftAnimations: normalizeClipFps(importData.animations),
    sourceFiles: { pngFile: pair.png, atlasFile: pair.atlas },
  });
}

async function handleItemDelete(deps, payload) {
  const { itemId } = detailOf(payload);
  if (!deps.store.selectItemById({ itemId })) return;
  let usage;
  try {
    usage = await deps.projectService.checkResourceUsage({ itemId, checkTargets: ['scenes', 'layouts', 'controls'] });
  } catch (error) {
    showErrorAlert(deps.appService, asFailure(error), MESSAGES.deleteFailed);
    return;
  }
  if (usage?.isUsed === true) {
    await alertOf(deps, MESSAGES.inUse);
    return;
  }
  const outcome = await runWithErrorAlert(deps.appService, () => deps.projectService.deleteSpritesheets({ spritesheetIds: [itemId] }), MESSAGES.deleteFailed);
  if (outcome.ok) await core.refreshData(deps, { deletedItemId: itemId });
}

function handleDetailHeaderClick(deps) {
  const state = deps.store.getState();
  if (hasId(state.selectedItemId) && deps.store.selectItemById({ itemId: state.selectedItemId })) {
    openForItem(deps, state.selectedItemId, 'edit');
    return;
  }
  if (hasId(state.selectedFolderId)) core.openFolderNameDialogWithValues(deps, { folderId: state.selectedFolderId });
}

function handleBeforeMount(deps) {
  const cleanup = core.handleBeforeMount(deps);
  return () => {
    cleanup?.();
    releasePreviewUrl(deps);
  };
}

export const handlers = Object.freeze({
  ...core,
  handleBeforeMount,
  handleFileExplorerDoubleClick: (deps, payload) => {
    const { itemId, isFolder } = detailOf(payload);
    if (!isFolder) openForItem(deps, itemId, 'preview');
  },
  handleItemDoubleClick: (deps, payload) => openForItem(deps, detailOf(payload).itemId, 'preview'),
  handleItemEdit: (deps, payload) => openForItem(deps, detailOf(payload).itemId, 'edit'),
  handleItemDelete,
  handleUploadClick,
  handleFilesDropped,
  handleFilesDropRejected,
  handleDetailHeaderClick,
  handleDetailClipClick,
  handleDialogClose: closeDialog,
  handleFormChange,
  handleFormAction,
  handleFormAddTag: (deps) => core.openCreateTagDialogForMode(deps, 'form', deps.store.getState().dialogItemId),
  handleImageSlotClick,
  handleJsonUploadClick,
  handleDialogClipClick,
  handleDialogClipDoubleClick,
  handleClipFpsFormAction,
  handleClipFpsDialogClose,
  handleGroupCollapseChange(deps, payload) {
    const { groupId, collapsed } = detailOf(payload);
    if (hasId(groupId)) deps.refs?.fileExplorer?.setFolderCollapsed?.({ folderId: groupId, collapsed: collapsed === true });
  },
  handleFolderCollapseChange(deps, payload) {
    const { folderId, collapsed } = detailOf(payload);
    if (hasId(folderId)) deps.refs?.groupview?.setGroupCollapsed?.({ groupId: folderId, collapsed: collapsed === true });
  },
});
