// The character sprites page's handlers: the media page handlers of the
// machinery over one character's sprites, and what is the page's own: the
// character it shows (route `characterId`, kept once known), renders of the
// project subscription coalesced to one a frame, its upload loop with
// "pending-sprite-" placeholders, replacing a sprite's image, the "Edit
// Sprite" dialog, deleting with the usage check, the back button and the full
// image preview.
//
// Picked files are checked by their endings as on the images page (nothing is
// uploaded otherwise); dropped files the grid refused are ignored.
import {
  appendTagIdToFormValues, createCharacterSpriteExplorerActionHandlers, createFileExplorerKeyboardHandlers, createMediaPageHandlers,
  isFailure, observeProjectState, ownItem, runWithErrorAlert, selectTagsCollectionByScope, showErrorAlert, uploadFilesWithPendingItems, withResolvedTags,
} from '../../pageKit/index.js';
import { generateId } from '../../../project/model/ids.js';
import { syncCollectionFileMetadata } from '../../../project/model/fileMetadata.js';
import { toSpriteDataFromUpload } from '../../../project/files/uploadItems.js';
import { IMAGE_ACCEPT, MESSAGES as IMAGE_MESSAGES, allImageNames } from '../../media/images/imageRules.js';
import { createFullImagePreviewHandlers } from '../../media/images/fullImagePreview.js';
import { spriteTagScope } from '../characterRules.js';
import { detailOf } from '../../../framework/index.js';

const MESSAGES = Object.freeze({
  missing: 'Character is missing.',
  notFound: 'Character not found.',
  uploadSprites: 'Failed to upload sprites.',
  uploadSprite: 'Failed to upload sprite.',
  createSprite: 'Failed to create sprite.',
  updateSprite: 'Failed to update sprite.',
  deleteSprite: 'Failed to delete sprite.',
  nameRequired: 'Sprite name is required.',
  updateTags: 'Failed to update sprite tags.',
  selectFile: 'Failed to select file.',
  inUse: 'Cannot delete resource, it is currently in use.',
});
export const CREATE_SPRITE_ABORT = 'create-sprite-abort';

const hasId = (id) => typeof id === 'string' && id !== '';
const alertOf = (deps, message, title) => Promise.resolve(deps.appService?.showAlert?.(title === undefined ? { message } : { message, title })).catch(() => {});
const asFailure = (error) => (error instanceof Error ? { message: error.message } : error);
const characterIdOf = (deps) => {
  const id = deps.store.getState().characterId;
  return hasId(id) ? id : undefined;
};

/** The character the page shows: its id once known, else the route's. */
function wantedCharacterId(deps) {
  const kept = characterIdOf(deps);
  if (kept) return kept;
  const id = deps.appService?.getPayload?.()?.characterId;
  return hasId(id) ? id : undefined;
}

/** Resolves the character on a repository state: the store gets its sprites and tags, or an alert says why not. */
function resolveCharacter(deps, repositoryState, { clearOnMissing }) {
  const id = wantedCharacterId(deps);
  const character = id === undefined ? undefined : ownItem(repositoryState?.characters, id);
  if (!id || !character || character.type !== 'character') {
    alertOf(deps, id ? MESSAGES.notFound : MESSAGES.missing, 'Error');
    if (clearOnMissing) deps.store.clearCharacterView({});
    return false;
  }
  deps.store.setCharacter({ characterId: id, characterName: character.name });
  const tags = selectTagsCollectionByScope(repositoryState, spriteTagScope(id));
  deps.store.setTagsData({ tagsData: tags });
  const sprites = syncCollectionFileMetadata({ collection: character.sprites, files: repositoryState?.files, resourceTypes: ['image'] }) ?? character.sprites;
  deps.store.setItems({ data: withResolvedTags(sprites, tags, 'image') });
  const selected = deps.store.selectSelectedItemId();
  if (selected !== undefined && !deps.store.selectItemById({ itemId: selected })) deps.store.setSelectedItemId({ itemId: undefined });
  return true;
}

const tagging = {
  resolveScopeKey: (deps) => spriteTagScope(characterIdOf(deps) ?? ''),
  updateItemTagIds: (deps, spriteId, tagIds) => deps.projectService.updateCharacterSpriteItem({ characterId: characterIdOf(deps), spriteId, data: { tagIds } }),
  updateItemTagFallbackMessage: MESSAGES.updateTags,
  appendCreatedTagByMode: (deps, _itemId, mode, tagId) => {
    if (mode === 'edit-form') appendTagIdToFormValues(deps.refs?.editForm, tagId);
  },
};

const core = createMediaPageHandlers({
  resourceType: 'characterSprites',
  tagging,
  // the data comes in through resolveCharacter, which knows the character
  syncData: () => {},
  onProjectStateChanged: (deps, repositoryState) => resolveCharacter(deps, repositoryState, { clearOnMissing: false }),
  createExplorerHandlers: ({ refresh }) => createCharacterSpriteExplorerActionHandlers({ refresh, getCharacterId: characterIdOf }),
  getEditValues: (item) => ({ name: item?.name ?? '', description: item?.description ?? '', tagIds: Array.isArray(item?.tagIds) ? [...item.tagIds] : [] }),
  getEditPreviewFileId: (item) => item?.thumbnailFileId || item?.fileId,
});
const keyboard = createFileExplorerKeyboardHandlers();
const focusScope = (deps) => keyboard.focusKeyboardScope(deps);

/** Re-reads the current state now (the repository is updated when a command resolves). */
function refresh(deps, { selectedItemId } = {}) {
  if (!resolveCharacter(deps, deps.projectService.getRepositoryState(), { clearOnMissing: false })) return;
  if (hasId(selectedItemId) && deps.store.selectItemById({ itemId: selectedItemId })) deps.store.setSelectedItemId({ itemId: selectedItemId });
  deps.render();
  if (hasId(selectedItemId)) deps.refs?.fileExplorer?.selectItem?.({ itemId: selectedItemId });
}

// ------------------------------------------------------------- lifecycle

function handleBeforeMount(deps) {
  let pending;
  const cancel = () => {
    if (pending === undefined) return;
    if (typeof cancelAnimationFrame === 'function' && pending.raf) cancelAnimationFrame(pending.id);
    else clearTimeout(pending.id);
    pending = undefined;
  };
  // one render per frame, however many states arrive
  const schedule = () => {
    if (pending !== undefined) return;
    const run = () => {
      pending = undefined;
      deps.render();
    };
    pending = typeof requestAnimationFrame === 'function' ? { raf: true, id: requestAnimationFrame(run) } : { raf: false, id: setTimeout(run, 0) };
  };
  const sub = observeProjectState(deps.projectService).subscribe({
    next: ({ repositoryState }) => {
      resolveCharacter(deps, repositoryState, { clearOnMissing: true });
      schedule();
    },
    error: (err) => console.error('Project state subscription failed:', err),
  });
  return () => {
    sub.unsubscribe();
    cancel();
  };
}

// --------------------------------------------------------------- uploads

/** One upload run of files into a folder of the character's sprites. */
export async function runSpriteUpload(deps, files, parentId) {
  const characterId = characterIdOf(deps);
  if (!characterId) {
    await alertOf(deps, MESSAGES.missing, 'Error');
    return { status: 'no-character' };
  }
  let created = 0;
  const result = await uploadFilesWithPendingItems({
    deps,
    files,
    parentId,
    pendingIdPrefix: 'pending-sprite',
    concurrency: 1,
    async createItem({ uploadResult, pendingUploadId }) {
      const spriteId = generateId();
      // the placeholder stands for the sprite until it goes
      if (pendingUploadId) deps.store.updatePendingUpload({ itemId: pendingUploadId, updates: { resolvedItemId: spriteId } });
      const outcome = await runWithErrorAlert(deps.appService, () => deps.projectService.createCharacterSpriteItem({
        characterId, spriteId, fileRecords: uploadResult.fileRecords, parentId, position: 'last', data: { type: 'image', ...toSpriteDataFromUpload(uploadResult) },
      }), MESSAGES.createSprite);
      if (!outcome.ok) return false;
      created += 1;
      return true;
    },
    refresh: () => refresh(deps),
    onUploadError: (error) => showErrorAlert(deps.appService, asFailure(error), MESSAGES.uploadSprites),
    onNoSuccessfulUploads: () => alertOf(deps, MESSAGES.uploadSprites, 'Error'),
  });
  if (created > 0) refresh(deps);
  return result.status === 'create-aborted' ? { status: CREATE_SPRITE_ABORT } : result;
}

async function pickImages(deps, multiple) {
  try {
    const picked = await deps.appService.pickFiles({ multiple, accept: IMAGE_ACCEPT });
    return { files: Array.isArray(picked) ? picked : picked ? [picked] : [] };
  } catch (error) {
    showErrorAlert(deps.appService, asFailure(error), multiple ? IMAGE_MESSAGES.selectFiles : MESSAGES.selectFile);
    return { files: [] };
  }
}

async function handleUploadClick(deps, payload) {
  const { groupId } = detailOf(payload);
  const { files } = await pickImages(deps, true);
  if (files.length === 0) return undefined;
  if (!allImageNames(files)) return alertOf(deps, IMAGE_MESSAGES.unsupported, 'Warning');
  return runSpriteUpload(deps, files, hasId(groupId) && groupId !== '_root' ? groupId : undefined);
}

function handleFilesDropped(deps, payload) {
  const { files, targetGroupId } = detailOf(payload);
  const list = Array.from(files ?? []);
  if (list.length === 0) return undefined;
  return runSpriteUpload(deps, list, hasId(targetGroupId) && targetGroupId !== '_root' ? targetGroupId : undefined);
}

/** One picked image, checked and uploaded; undefined when nothing came of it. */
async function pickAndUploadOne(deps) {
  const { files } = await pickImages(deps, false);
  const file = files[0];
  if (!file) return undefined;
  if (!allImageNames([file])) {
    await alertOf(deps, IMAGE_MESSAGES.unsupported, 'Warning');
    return undefined;
  }
  let upload;
  try {
    const results = await deps.projectService.uploadFiles([file]);
    upload = Array.isArray(results) ? results[0] : undefined;
  } catch (error) {
    console.error('Failed to upload sprite:', error);
  }
  if (!upload) {
    await alertOf(deps, MESSAGES.uploadSprite, 'Error');
    return undefined;
  }
  return upload;
}

async function updateSprite(deps, spriteId, data, fileRecords) {
  const characterId = characterIdOf(deps);
  if (!characterId) {
    await alertOf(deps, MESSAGES.missing, 'Error');
    return false;
  }
  const outcome = await runWithErrorAlert(deps.appService, () => deps.projectService.updateCharacterSpriteItem({
    characterId, spriteId, data, ...(fileRecords ? { fileRecords } : {}),
  }), MESSAGES.updateSprite);
  return outcome.ok;
}

async function handleDetailImageClick(deps) {
  const spriteId = deps.store.selectSelectedItemId();
  if (!deps.store.selectItemById({ itemId: spriteId })) return;
  const upload = await pickAndUploadOne(deps);
  if (!upload) return;
  if (await updateSprite(deps, spriteId, toSpriteDataFromUpload(upload), upload.fileRecords)) refresh(deps, { selectedItemId: spriteId });
}

// ------------------------------------------------------------ edit dialog

async function handleEditImageSlotClick(deps) {
  const upload = await pickAndUploadOne(deps);
  if (!upload) return;
  deps.store.setEditUpload({ uploadResult: upload, previewFileId: upload.thumbnailFileId || upload.fileId });
  deps.render();
}

async function handleEditFormAction(deps, payload) {
  const { actionId, values } = detailOf(payload);
  if (actionId !== 'submit') return;
  const name = typeof values?.name === 'string' ? values.name.trim() : '';
  if (name === '') {
    await alertOf(deps, MESSAGES.nameRequired, 'Warning');
    return;
  }
  const { editItemId, editUploadResult } = deps.store.getState();
  if (!deps.store.selectItemById({ itemId: editItemId })) return;
  // the typed name wins over the picked file's name
  const data = {
    ...(editUploadResult ? toSpriteDataFromUpload(editUploadResult) : {}),
    name,
    description: typeof values?.description === 'string' ? values.description : '',
    tagIds: Array.isArray(values?.tagIds) ? values.tagIds.filter((t) => typeof t === 'string') : [],
  };
  if (!(await updateSprite(deps, editItemId, data, editUploadResult?.fileRecords))) return;
  deps.store.closeEditDialog({});
  refresh(deps, { selectedItemId: editItemId });
}

function handleDetailHeaderClick(deps) {
  const state = deps.store.getState();
  if (hasId(state.selectedItemId) && deps.store.selectItemById({ itemId: state.selectedItemId })) {
    core.openEditDialogWithValues(deps, { itemId: state.selectedItemId });
    return;
  }
  if (hasId(state.selectedFolderId)) core.openFolderNameDialogWithValues(deps, { folderId: state.selectedFolderId });
}

// --------------------------------------------------------------- deletion

async function handleItemDelete(deps, payload) {
  const characterId = characterIdOf(deps);
  const { itemId } = detailOf(payload);
  if (!characterId || !deps.store.selectItemById({ itemId })) return;
  let usage;
  try {
    usage = await deps.projectService.checkResourceUsage({ itemId, checkTargets: ['scenes', 'layouts'] });
  } catch (error) {
    showErrorAlert(deps.appService, asFailure(error), MESSAGES.deleteSprite);
    return;
  }
  if (usage?.isUsed === true) {
    await alertOf(deps, MESSAGES.inUse);
    return;
  }
  let result;
  try {
    result = await deps.projectService.deleteCharacterSpriteItem({ characterId, spriteIds: [itemId] });
  } catch (error) {
    result = { valid: false, error: asFailure(error) };
  }
  if (isFailure(result)) {
    showErrorAlert(deps.appService, result, MESSAGES.deleteSprite);
    return;
  }
  refresh(deps);
}

// ------------------------------------------------------------ full preview

const preview = createFullImagePreviewHandlers({ keyboard });
const { showPreview } = preview;

function handleBackClick(deps) {
  const payload = deps.appService?.getPayload?.() ?? {};
  deps.appService.navigate('/project/characters', { ...payload });
}

export const handlers = Object.freeze({
  ...core,
  handleBeforeMount,
  handleFileExplorerSelectionChanged(deps, payload) {
    core.handleFileExplorerSelectionChanged(deps, payload);
    focusScope(deps);
  },
  handleFileExplorerDoubleClick(deps, payload) {
    const { itemId, isFolder } = detailOf(payload);
    if (!isFolder) showPreview(deps, itemId, { selectInExplorer: false });
  },
  handleFileExplorerKeyboardScopeKeyDown: preview.handleKeyboardScopeKeyDown,
  handleFolderCollapseChange(deps, payload) {
    const { folderId, collapsed } = detailOf(payload);
    if (hasId(folderId)) deps.refs?.groupview?.setGroupCollapsed?.({ groupId: folderId, collapsed: collapsed === true });
  },
  handleGroupCollapseChange(deps, payload) {
    const { groupId, collapsed } = detailOf(payload);
    if (hasId(groupId)) deps.refs?.fileExplorer?.setFolderCollapsed?.({ folderId: groupId, collapsed: collapsed === true });
  },
  handleItemClick(deps, payload) {
    core.handleItemClick(deps, payload);
    deps.refs?.groupview?.scrollItemIntoView?.({ itemId: detailOf(payload).itemId });
    focusScope(deps);
  },
  handleItemDoubleClick: (deps, payload) => showPreview(deps, detailOf(payload).itemId),
  handleItemPreview: (deps, payload) => showPreview(deps, detailOf(payload).itemId),
  handleItemDelete,
  handleUploadClick,
  handleFilesDropped,
  handleBackClick,
  handleDetailImageClick,
  handleDetailHeaderClick,
  handleEditImageSlotClick,
  handleEditFormAction,
  handleEditDialogClose(deps) {
    deps.store.closeEditDialog({});
    deps.render();
  },
  handleEditFormAddTag: (deps) => core.openCreateTagDialogForMode(deps, 'edit-form', deps.store.getState().editItemId),
  handleFullImagePreviewKeyDown: preview.handleFullImagePreviewKeyDown,
  handleFullImagePreviewClick: preview.handleFullImagePreviewClick,
  handlePreviewPrevious: preview.handlePreviewPrevious,
  handlePreviewNext: preview.handlePreviewNext,
  handlePreviewFrameClick: preview.handlePreviewFrameClick,
});
