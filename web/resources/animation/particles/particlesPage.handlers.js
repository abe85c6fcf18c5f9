// The particles page's handlers: the catalog page handlers of the machinery,
// and what is the page's own: the two-step dialog (setup with a preset and a
// texture, then the tabbed editor) with its live preview, the background
// image of the preview, the detail panel's live preview, saving (thumbnail,
// then the command; a refused command reopens the editor with the values)
// and deleting through the shared delete guard.
import {
  appendTagIdToFormValues, checkResourceDeletable, createCatalogPageHandlers, deleteRefusalMessage, isFailure, showErrorAlert,
} from '../../pageKit/index.js';
import { collectAssetsFromResources, resolveParticleTextures } from '../../../project/model/index.js';
import { generateId } from '../../../project/model/ids.js';
import { toParentFolderId } from '../../views/shared/mediaHelpers.js';
import { createPagePreviews, elementsState } from '../../shared/rendererPreview.js';
import {
  DEFAULT_PRESET_ID, MESSAGES, PARTICLE_PRESETS, PARTICLE_TAG_SCOPE_KEY, applyFormChange, buildParticleData, buildParticlePreviewElements, imageWithFile,
  isPresetId, textureProblem, toParticleFormValues,
} from './particleRules.js';
import { saveParticleThumbnail } from './particleThumbnail.js';
import { detailOf } from '../../../framework/index.js';

const hasId = (id) => typeof id === 'string' && id !== '';
const frame = () => new Promise((resolve) => (typeof requestAnimationFrame === 'function' ? requestAnimationFrame(() => resolve()) : setTimeout(resolve, 0)));
const warn = (deps, message) => Promise.resolve(deps.appService?.showAlert?.({ message, title: 'Warning' })).catch(() => {});
// what the form reports without a value does not wipe the dialog's value
const given = (values) => Object.fromEntries(Object.entries(values && typeof values === 'object' ? values : {}).filter(([, v]) => v !== undefined && v !== null));
const logged = (promise) => Promise.resolve(promise).catch((error) => console.error('[particles] Failed to render the preview', error));

const previews = createPagePreviews({ label: 'particles' });

// ------------------------------------------------------------ previews

/** Draws an effect on the dialog's or the detail panel's canvas. */
export function renderParticlePreview(deps, { target, particle, background, fresh = false }) {
  const p = previews.of(deps);
  const container = target === 'dialog' ? deps.refs?.dialogCanvas : deps.refs?.detailCanvas;
  if (!p || !container || !particle) return Promise.resolve(false);
  return p.draw(async (current) => {
    const resolved = resolveParticleTextures(particle, deps.store.getState().imagesData);
    resolved.width = Math.max(1, Math.round(Number(resolved.width) || 1));
    resolved.height = Math.max(1, Math.round(Number(resolved.height) || 1));
    if (fresh) p.forget();
    await p.prepare({ target, container, width: resolved.width, height: resolved.height });
    if (!current()) return false;
    const elements = buildParticlePreviewElements(resolved, { background });
    await p.loadFiles(collectAssetsFromResources(elements));
    if (!current()) return false;
    p.render(elementsState([]));
    p.render(elementsState(elements));
    return true;
  });
}

function baseOf(deps) {
  const state = deps.store.getState();
  if (state.editMode) return deps.store.selectItemById({ itemId: state.editItemId });
  const presetId = isPresetId(state.dialogPresetId) ? state.dialogPresetId : DEFAULT_PRESET_ID;
  return PARTICLE_PRESETS(state.projectResolution)[presetId];
}

function renderDialogPreview(deps, { fresh = false } = {}) {
  const state = deps.store.getState();
  if (!state.isDialogOpen) return Promise.resolve(false);
  const background = state.dialogMode === 'form' ? imageWithFile(state.imagesData, state.dialogPreviewBackgroundImageId) : undefined;
  const particle = state.dialogMode === 'preview'
    ? deps.store.selectItemById({ itemId: state.editItemId })
    : buildParticleData(state.dialogFormValues, baseOf(deps));
  return logged(renderParticlePreview(deps, { target: 'dialog', particle, background, fresh }));
}

async function renderDetailPreview(deps) {
  await frame();
  const state = deps.store.getState();
  if (state.isDialogOpen) return false;
  const particle = deps.store.selectSelectedItem();
  if (!particle) return false;
  return logged(renderParticlePreview(deps, { target: 'detail', particle, fresh: true }));
}

// ------------------------------------------------------------ the machinery

const core = createCatalogPageHandlers({
  resourceType: 'particles',
  tagging: {
    scopeKey: PARTICLE_TAG_SCOPE_KEY,
    updateItemTagIds: (deps, particleId, tagIds) => deps.projectService.updateParticle({ particleId, data: { tagIds } }),
    updateItemTagFallbackMessage: MESSAGES.updateTags,
    appendCreatedTagByMode: (deps, _itemId, mode, tagId) => {
      if (mode !== 'particle-form') return;
      appendTagIdToFormValues(deps.refs?.particleForm, tagId);
      const values = deps.store.getState().dialogFormValues;
      deps.store.setDialogValues({ values: { ...values, tagIds: [...(values.tagIds ?? []), tagId] } });
    },
  },
  onProjectStateChanged: (deps, repositoryState) => {
    deps.store.setImagesData({ images: repositoryState?.images });
    deps.store.setProjectResolution({ resolution: repositoryState?.project?.resolution });
  },
});

async function refreshData(deps, options) {
  await core.refreshData(deps, options);
  await renderDetailPreview(deps);
}

// ------------------------------------------------------------ the dialog

async function afterDialogRender(deps) {
  deps.render();
  await frame();
  const form = deps.refs?.particleForm;
  form?.reset?.();
  return renderDialogPreview(deps, { fresh: true });
}

function handleAddParticleClick(deps, payload) {
  const { groupId } = detailOf(payload);
  const values = toParticleFormValues(PARTICLE_PRESETS(deps.store.getState().projectResolution)[DEFAULT_PRESET_ID], { presetId: DEFAULT_PRESET_ID });
  deps.store.openDialog({ mode: 'form', step: 'setup', targetGroupId: hasId(groupId) ? groupId : '_root', values, presetId: DEFAULT_PRESET_ID });
  return afterDialogRender(deps);
}

function openEditor(deps, itemId) {
  const item = deps.store.selectItemById({ itemId });
  if (!item) return undefined;
  deps.store.openDialog({ mode: 'form', step: 'editor', editItemId: itemId, values: toParticleFormValues(item), presetId: '' });
  return afterDialogRender(deps);
}

function handleParticleItemDoubleClick(deps, payload) {
  const { itemId, isFolder } = detailOf(payload);
  if (isFolder) return undefined;
  const item = deps.store.selectItemById({ itemId });
  if (!item) return undefined;
  deps.store.setSelectedItemId({ itemId });
  deps.store.openDialog({ mode: 'preview', editItemId: itemId, values: toParticleFormValues(item) });
  return afterDialogRender(deps);
}

function handleDetailHeaderClick(deps) {
  const { selectedItemId, selectedFolderId } = deps.store.getState();
  if (hasId(selectedItemId) && deps.store.selectItemById({ itemId: selectedItemId })) return openEditor(deps, selectedItemId);
  if (hasId(selectedFolderId)) core.openFolderNameDialogWithValues(deps, { folderId: selectedFolderId });
  return undefined;
}

function closeDialog(deps) {
  deps.store.closeDialog({});
  previews.of(deps)?.forget();
  deps.render();
  return renderDetailPreview(deps);
}

function handleParticleFormChange(deps, payload) {
  const { values } = detailOf(payload);
  const state = deps.store.getState();
  const next = applyFormChange({
    values: state.dialogFormValues, changed: given(values), setupOfNew: state.dialogStep === 'setup' && !state.editMode,
    presetId: state.dialogPresetId, resolution: state.projectResolution,
  });
  const replaced = next.presetId !== state.dialogPresetId && state.dialogStep === 'setup' && !state.editMode;
  deps.store.setDialogValues(next);
  if (replaced) {
    deps.store.resetFormDefaults({});
    deps.refs?.particleForm?.setValues?.({ values: next.values });
  }
  deps.render();
  return renderDialogPreview(deps);
}

function textureCheck(deps, values) {
  const { imagesData } = deps.store.getState();
  return textureProblem(values?.textureImageId, imagesData);
}

async function next(deps, values) {
  const state = deps.store.getState();
  const merged = { ...state.dialogFormValues, ...given(values) };
  if (!isPresetId(merged.presetId)) return warn(deps, MESSAGES.presetRequired);
  const problem = textureCheck(deps, merged);
  if (problem) return warn(deps, problem);
  deps.store.setDialogValues({ values: merged, presetId: merged.presetId });
  deps.store.setDialogStep({ step: 'editor' });
  return afterDialogRender(deps);
}

async function save(deps, values) {
  const state = deps.store.getState();
  const merged = { ...state.dialogFormValues, ...given(values) };
  const base = baseOf(deps);
  if (!base) return undefined;
  const particle = buildParticleData(merged, base);
  if (particle.name === '') return warn(deps, MESSAGES.nameRequired);
  const problem = textureCheck(deps, merged);
  if (problem) return warn(deps, problem);
  deps.store.setDialogValues({ values: merged });
  const thumbnail = await saveParticleThumbnail(
    { preview: previews.of(deps), container: deps.refs?.dialogCanvas, projectService: deps.projectService, appService: deps.appService },
    { particle, images: state.imagesData },
  );
  if (!thumbnail.ok) return undefined;
  const kept = { ...deps.store.getState() };
  const data = { ...particle, thumbnailFileId: thumbnail.fileId };
  deps.store.closeDialog({});
  previews.of(deps)?.forget();
  deps.render();
  const particleId = kept.editMode ? kept.editItemId : generateId();
  let result;
  try {
    result = kept.editMode
      ? await deps.projectService.updateParticle({ particleId, data, fileRecords: thumbnail.fileRecords })
      : await deps.projectService.createParticle({
        particleId, data: { type: 'particle', ...data }, fileRecords: thumbnail.fileRecords, parentId: toParentFolderId(kept.targetGroupId), position: 'last',
      });
  } catch (error) {
    result = { valid: false, error: { message: error?.message } };
  }
  if (isFailure(result)) {
    console.error('[particles] the command was refused', result);
    showErrorAlert(deps.appService, result, kept.editMode ? MESSAGES.update : MESSAGES.create);
    deps.store.openDialog({
      mode: 'form', step: 'editor', editItemId: kept.editMode ? kept.editItemId : undefined, targetGroupId: kept.targetGroupId,
      values: kept.dialogFormValues, presetId: kept.dialogPresetId,
    });
    deps.store.setBackgroundImage({ imageId: kept.dialogPreviewBackgroundImageId });
    return afterDialogRender(deps);
  }
  return refreshData(deps, { selectedItemId: hasId(result) ? result : particleId });
}

function handleParticleFormActionClick(deps, payload) {
  const { actionId, values } = detailOf(payload);
  if (actionId === 'cancel') return closeDialog(deps);
  if (actionId === 'next') return next(deps, values);
  if (actionId === 'submit') return save(deps, values);
  return undefined;
}

function handleParticleFormTabClick(deps, payload) {
  deps.store.setDialogTab({ tab: detailOf(payload).id });
  deps.render();
}

function handleParticleFormAddOptionClick(deps) {
  core.openCreateTagDialogForMode(deps, 'particle-form', deps.store.getState().editItemId);
}

// ------------------------------------------------------------ background image

function handleDialogPreviewBackgroundImageClick(deps) {
  deps.store.openImagePicker({});
  deps.render();
}

async function handleDialogPreviewBackgroundImageContextMenu(deps, payload) {
  const event = payload?._event;
  const state = deps.store.getState();
  if (!imageWithFile(state.imagesData, state.dialogPreviewBackgroundImageId)) return;
  event?.preventDefault?.();
  const answer = await deps.appService?.showDropdownMenu?.({
    items: [{ label: 'Remove', type: 'item', key: 'remove', value: 'remove' }], x: event?.clientX ?? 0, y: event?.clientY ?? 0, place: 'bs',
  });
  if (answer?.item?.key !== 'remove') return;
  deps.store.setBackgroundImage({ imageId: undefined });
  deps.render();
  await renderDialogPreview(deps);
}

function handleConfirmPreviewImageSelection(deps, payload) {
  deps.store.setBackgroundImage({ imageId: detailOf(payload).imageId });
  deps.store.closeImagePicker({});
  deps.render();
  return renderDialogPreview(deps);
}

function handleCancelPreviewImageSelection(deps) {
  deps.store.closeImagePicker({});
  deps.render();
}

// ------------------------------------------------------------ card menu and selection

async function handleItemDelete(deps, payload) {
  const { itemId } = detailOf(payload);
  const item = deps.store.selectItemById({ itemId });
  if (!item) return;
  let check;
  try {
    check = await checkResourceDeletable(deps.projectService, 'particles', item, itemId);
  } catch (error) {
    console.error('[particles] Failed to check usage', error);
    check = { canDelete: false };
  }
  if (!check.canDelete) {
    await Promise.resolve(deps.appService?.showAlert?.({ message: deleteRefusalMessage(check) })).catch(() => {});
    return;
  }
  let result;
  try {
    result = await deps.projectService.deleteParticles({ particleIds: [itemId] });
  } catch (error) {
    result = { valid: false, error: { message: error?.message } };
  }
  if (isFailure(result)) {
    showErrorAlert(deps.appService, result, 'Failed to delete resource.');
    return;
  }
  await refreshData(deps, {});
}

function handleParticleItemClick(deps, payload) {
  core.handleItemClick(deps, payload);
  return renderDetailPreview(deps);
}

function handleFileExplorerSelectionChanged(deps, payload) {
  core.handleFileExplorerSelectionChanged(deps, payload);
  return renderDetailPreview(deps);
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
  refreshData,
  handleBeforeMount,
  handleFileExplorerSelectionChanged,
  handleParticleItemClick,
  handleParticleItemDoubleClick,
  handleAddParticleClick,
  handleItemDelete,
  handleDetailHeaderClick,
  handleParticleDialogClose: closeDialog,
  handleParticleFormActionClick,
  handleParticleFormChange,
  handleParticleFormTabClick,
  handleParticleFormAddOptionClick,
  handleDialogPreviewBackgroundImageClick,
  handleDialogPreviewBackgroundImageContextMenu,
  handleConfirmPreviewImageSelection,
  handleCancelPreviewImageSelection,
});
