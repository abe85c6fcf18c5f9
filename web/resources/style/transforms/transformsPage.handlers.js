// The transforms page's handlers: the catalog page handlers of the machinery,
// and what is the page's own: the dialog in form or preview mode with its
// live preview on the renderer, the preview image slots and picker, saving
// (capture of a preview and a thumbnail, both stored as files, then the
// command), duplicating and deleting with the usage check.
import { appendTagIdToFormValues, createCatalogPageHandlers, isFailure, passesUsageCheck, showErrorAlert } from '../../pageKit/index.js';
import { generateId } from '../../../project/model/ids.js';
import { findTreeParentId } from '../../../project/model/index.js';
import { toParentFolderId } from '../../views/shared/mediaHelpers.js';
import { createPagePreviews, elementsState, thumbnailFromImage } from '../../shared/rendererPreview.js';
import { dataUrlToFile } from '../../shared/dataUrlFile.js';
import {
  MESSAGES, TRANSFORM_TAG_SCOPE_KEY, buildTransformPreviewElements, duplicateTransformData, parseTransformValues, previewImagesOf, resolutionOf,
} from './transformRules.js';
import { detailOf } from '../../../framework/index.js';

const hasId = (id) => typeof id === 'string' && id !== '';
const frame = () => new Promise((resolve) => (typeof requestAnimationFrame === 'function' ? requestAnimationFrame(() => resolve()) : setTimeout(resolve, 0)));
const alert = (deps, message, title) => Promise.resolve(deps.appService?.showAlert?.({ message, ...(title ? { title } : {}) })).catch(() => {});

// one preview helper per mounted page
const previews = createPagePreviews({ label: 'transforms' });

const core = createCatalogPageHandlers({
  resourceType: 'transforms',
  tagging: {
    scopeKey: TRANSFORM_TAG_SCOPE_KEY,
    updateItemTagIds: (deps, transformId, tagIds) => deps.projectService.updateTransform({ transformId, data: { tagIds } }),
    updateItemTagFallbackMessage: MESSAGES.updateTags,
    appendCreatedTagByMode: (deps, _itemId, mode, tagId) => {
      if (mode !== 'transform-form') return;
      appendTagIdToFormValues(deps.refs?.transformForm, tagId);
      const tagIds = deps.store.getState().dialogValues.tagIds ?? [];
      deps.store.setDialogValues({ values: { tagIds: [...tagIds, tagId] } });
    },
  },
  onProjectStateChanged: (deps, repositoryState) => {
    deps.store.setImagesData({ images: repositoryState?.images });
    deps.store.setProjectResolution({ resolution: repositoryState?.project?.resolution });
  },
});

// ------------------------------------------------------------ the preview

/** Draws the dialog's preview from its values; resolves when drawn (or superseded). */
function drawPreview(deps) {
  const p = previews.of(deps);
  const container = deps.refs?.canvas;
  if (!p || !container) return Promise.resolve(false);
  return p.draw(async (current) => {
    const state = deps.store.getState();
    const resolution = resolutionOf(state.projectResolution);
    const base = state.editMode ? deps.store.selectItemById({ itemId: state.editItemId }) : undefined;
    const parsed = parseTransformValues(state.dialogValues, base);
    const background = deps.store.selectSlotImage({ slot: 'background' });
    const target = deps.store.selectSlotImage({ slot: 'target' });
    await p.prepare({ target: 'dialog', container, ...resolution });
    if (!current()) return false;
    await p.loadFiles([background, target].filter(Boolean).map((image) => ({ url: image.fileId, type: image.fileType })));
    if (!current()) return false;
    p.render(elementsState([]));
    p.render(elementsState(buildTransformPreviewElements(parsed, resolution, { background, target })));
    return true;
  });
}

function redraw(deps) {
  drawPreview(deps).catch((error) => console.error('[transforms] Failed to draw the preview', error));
}

async function afterOpen(deps) {
  deps.render();
  await frame();
  const state = deps.store.getState();
  if (state.isDialogOpen && state.dialogMode === 'form') {
    const form = deps.refs?.transformForm;
    form?.reset?.();
    redraw(deps);
  }
}

// ------------------------------------------------------------ opening

function openForm(deps, { itemId, groupId } = {}) {
  if (hasId(itemId)) {
    const item = deps.store.selectItemById({ itemId });
    if (!item) return undefined;
    deps.store.setSelectedItemId({ itemId });
    deps.refs?.fileExplorer?.selectItem?.({ itemId });
    deps.store.openDialog({ mode: 'form', editItemId: itemId, item });
  } else {
    deps.store.openDialog({ mode: 'form', targetGroupId: groupId });
  }
  return afterOpen(deps);
}

function openPreview(deps, itemId) {
  const item = deps.store.selectItemById({ itemId });
  if (!item) return undefined;
  deps.store.setSelectedItemId({ itemId });
  deps.store.openDialog({ mode: 'preview', editItemId: itemId, item });
  deps.render();
  return undefined;
}

function handleAddTransformClick(deps, payload) {
  const { groupId } = detailOf(payload);
  return openForm(deps, { groupId: hasId(groupId) ? groupId : '_root' });
}

function handleTransformItemEdit(deps, payload) {
  return openForm(deps, { itemId: detailOf(payload).itemId });
}

function handleTransformItemDoubleClick(deps, payload) {
  const { itemId, isFolder } = detailOf(payload);
  if (isFolder) return undefined;
  return openPreview(deps, itemId);
}

function handleDetailHeaderClick(deps) {
  const { selectedItemId, selectedFolderId } = deps.store.getState();
  if (hasId(selectedItemId) && deps.store.selectItemById({ itemId: selectedItemId })) return openForm(deps, { itemId: selectedItemId });
  if (hasId(selectedFolderId)) core.openFolderNameDialogWithValues(deps, { folderId: selectedFolderId });
  return undefined;
}

function handleTransformDialogClose(deps) {
  deps.store.closeDialog({});
  deps.render();
}

function handleTransformFormChange(deps, payload) {
  const { values } = detailOf(payload);
  deps.store.setDialogValues({ values });
  return drawPreview(deps).catch((error) => console.error('[transforms] Failed to draw the preview', error));
}

function handleTransformFormAddOptionClick(deps) {
  core.openCreateTagDialogForMode(deps, 'transform-form', deps.store.getState().editItemId);
}

// ------------------------------------------------------------ image slots

function slotOf(payload) {
  const slot = payload?._event?.currentTarget?.dataset?.slot;
  return slot === 'background' || slot === 'target' ? slot : undefined;
}

function handleTransformPreviewImageClick(deps, payload) {
  const slot = slotOf(payload);
  if (!slot) return;
  deps.store.openImagePicker({ slot });
  deps.render();
}

async function handleTransformPreviewImageContextMenu(deps, payload) {
  const event = payload?._event;
  const slot = slotOf(payload);
  if (!slot || !deps.store.selectSlotImage({ slot })) return;
  event?.preventDefault?.();
  const answer = await deps.appService?.showDropdownMenu?.({
    items: [{ label: 'Remove', type: 'item', key: 'remove', value: 'remove' }], x: event?.clientX ?? 0, y: event?.clientY ?? 0, place: 'bs',
  });
  if (answer?.item?.key !== 'remove') return;
  deps.store.setSlotImage({ slot, imageId: undefined });
  deps.render();
  redraw(deps);
}

const pickerSlot = (deps) => deps.store.getState().imageSelectorDialog.target;

function handleTransformPreviewImageSelected(deps, payload) {
  const slot = pickerSlot(deps);
  if (!slot) return;
  deps.store.setSlotImage({ slot, imageId: detailOf(payload).imageId });
  deps.render();
  redraw(deps);
}

function handleTransformPreviewImageSelectorSubmit(deps, payload) {
  const slot = pickerSlot(deps);
  if (!slot) return;
  deps.store.setSlotImage({ slot, imageId: detailOf(payload).imageId });
  deps.store.closeImagePicker({});
  deps.render();
  redraw(deps);
}

function handleTransformPreviewImageSelectorCancel(deps) {
  const { target, originalImageId } = deps.store.getState().imageSelectorDialog;
  if (!target) return;
  deps.store.setSlotImage({ slot: target, imageId: originalImageId });
  deps.store.closeImagePicker({});
  deps.render();
  redraw(deps);
}

// ------------------------------------------------------------ saving

/** Stores a captured data URL as a project file; the stored file's id and records. */
async function storeCapture(deps, dataUrl, name) {
  const { file, bytes } = dataUrlToFile(dataUrl, name);
  const stored = await deps.projectService.storeFile({ file, bytes });
  if (!hasId(stored?.fileId)) throw Object.assign(new Error('The file was not stored.'), { code: 'store_failed' });
  return stored;
}

/** The preview and the thumbnail of the dialog's preview, stored; undefined (alerted) on failure. */
async function captureTransformImages(deps) {
  const p = previews.of(deps);
  const container = deps.refs?.canvas;
  if (!p || !container) {
    await alert(deps, MESSAGES.captureThumbnail, 'Error');
    return undefined;
  }
  try {
    await drawPreview(deps);
    await frame();
    await frame();
    const previewUrl = await p.stageImage(container);
    if (!previewUrl) {
      await alert(deps, MESSAGES.capturePreview, 'Error');
      return undefined;
    }
    // the thumbnail is made from the same stage image: one read of the canvas, not two
    let thumbnailUrl;
    try {
      thumbnailUrl = await thumbnailFromImage(previewUrl);
    } catch {
      thumbnailUrl = await p.thumbnail(container);
    }
    if (!thumbnailUrl) {
      await alert(deps, MESSAGES.captureThumbnail, 'Error');
      return undefined;
    }
    const previewFile = await storeCapture(deps, previewUrl, 'transform-preview');
    const thumbnail = await storeCapture(deps, thumbnailUrl, 'transform-thumbnail');
    return { previewFile, thumbnail };
  } catch (error) {
    console.error('[transforms] Failed to capture transform preview', error);
    await alert(deps, MESSAGES.saveThumbnail, 'Error');
    return undefined;
  }
}

async function runCommand(deps, operation, fallback) {
  let result;
  try {
    result = await operation();
  } catch (error) {
    result = { valid: false, error: { message: error?.message } };
  }
  if (isFailure(result)) {
    console.error(fallback, result);
    showErrorAlert(deps.appService, result, fallback);
    return undefined;
  }
  return result ?? true;
}

async function handleTransformFormActionClick(deps, payload) {
  const { actionId, values } = detailOf(payload);
  if (actionId !== 'submit') return;
  const state = deps.store.getState();
  const base = state.editMode ? deps.store.selectItemById({ itemId: state.editItemId }) : undefined;
  if (state.editMode && !base) return;
  const parsed = parseTransformValues({ ...state.dialogValues, ...(values ?? {}) }, base);
  if (parsed.name === '') {
    await alert(deps, MESSAGES.nameRequired, 'Warning');
    return;
  }
  deps.store.setDialogValues({ values });
  const captured = await captureTransformImages(deps);
  if (!captured) return;
  const preview = previewImagesOf(state.dialogPreviewBackgroundImageId, state.dialogPreviewTargetImageId);
  const data = { ...parsed, thumbnailFileId: captured.thumbnail.fileId, previewFileId: captured.previewFile.fileId, preview };
  const fileRecords = [...(captured.previewFile.fileRecords ?? []), ...(captured.thumbnail.fileRecords ?? [])];
  let savedId;
  if (state.editMode) {
    const ok = await runCommand(deps, () => deps.projectService.updateTransform({ transformId: state.editItemId, data, fileRecords }), MESSAGES.update);
    if (!ok) return;
    savedId = state.editItemId;
  } else {
    const transformId = generateId();
    if (data.preview === undefined) delete data.preview;
    const created = await runCommand(deps, () => deps.projectService.createTransform({
      transformId, data: { type: 'transform', ...data }, fileRecords, parentId: toParentFolderId(state.targetGroupId), position: 'last',
    }), MESSAGES.create);
    if (!created) return;
    savedId = hasId(created) ? created : transformId;
  }
  deps.store.closeDialog({});
  deps.render();
  await core.refreshData(deps, { selectedItemId: savedId });
}

// ------------------------------------------------------------ card menu

async function handleItemDelete(deps, payload) {
  const { itemId } = detailOf(payload);
  if (!deps.store.selectItemById({ itemId })) return;
  if (!(await passesUsageCheck({
    projectService: deps.projectService, showAlert: (message) => alert(deps, message), itemId, logTag: 'transforms', checkTargets: ['scenes', 'layouts'],
  }))) return;
  const ok = await runCommand(deps, () => deps.projectService.deleteTransforms({ transformIds: [itemId] }), 'Failed to delete resource.');
  if (ok) await core.refreshData(deps, {});
}

async function handleItemDuplicate(deps, payload) {
  const { itemId } = detailOf(payload);
  const source = deps.store.selectItemById({ itemId });
  if (!source) return;
  const transformId = generateId();
  const created = await runCommand(deps, () => deps.projectService.createTransform({
    transformId, data: duplicateTransformData(source),
    parentId: findTreeParentId({ nodes: deps.store.getState().data.tree ?? [], nodeId: itemId }) ?? null, position: 'after', positionTargetId: itemId,
  }), MESSAGES.duplicate);
  if (created) await core.refreshData(deps, { selectedItemId: hasId(created) ? created : transformId });
}

function handleBeforeMount(deps) {
  const cleanup = core.handleBeforeMount(deps);
  return () => {
    cleanup?.();
    previews.leave(deps);
  };
}

export const handlers = Object.freeze({
  ...core,
  handleBeforeMount,
  handleFileExplorerDoubleClick: handleTransformItemDoubleClick,
  handleTransformItemClick: core.handleItemClick,
  handleTransformItemEdit,
  handleTransformItemDoubleClick,
  handleAddTransformClick,
  handleItemDelete,
  handleItemDuplicate,
  handleDetailHeaderClick,
  handleTransformDialogClose,
  handleTransformFormActionClick,
  handleTransformFormChange,
  handleTransformFormAddOptionClick,
  handleTransformPreviewImageClick,
  handleTransformPreviewImageContextMenu,
  handleTransformPreviewImageSelected,
  handleTransformPreviewImageSelectorSubmit,
  handleTransformPreviewImageSelectorCancel,
  drawPreview,
});
