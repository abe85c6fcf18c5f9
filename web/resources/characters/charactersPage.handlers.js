// The characters page's handlers: the catalog page handlers of the machinery,
// and what is the page's own: the add and edit dialogs with the square avatar
// (picked at 64 × 64 or more, cropped, uploaded without a thumbnail), sprite
// groups edited inside the edit dialog, the search for story lines that use a
// group being removed, deleting a character whose sprites are unused, and the
// way to a character's sprites.
//
// Nothing is written until a form is submitted; a failed create or update
// keeps its dialog with the values typed.
import {
  appendTagIdToFormValues, createCatalogPageHandlers, runWithErrorAlert, selectTagsCollectionByScope, showErrorAlert,
} from '../pageKit/index.js';
import { generateId } from '../../project/model/ids.js';
import { isPlainObject } from '../../values/values.js';
import {
  AVATAR_VALIDATION, MESSAGES, checkSpriteGroups, findSpriteGroupUsage, groupUsageMessage, newCharacterData, normalizeSpriteGroups,
  spriteGroupMenuItems, spriteTagScope, updatedCharacterData,
} from './characterRules.js';
import { detailOf } from '../../framework/index.js';

const hasId = (id) => typeof id === 'string' && id !== '';
const alertOf = (deps, message, title) => Promise.resolve(deps.appService?.showAlert?.(title === undefined ? { message } : { message, title })).catch(() => {});
const asFailure = (error) => (error instanceof Error ? { message: error.message } : error);
const indexOf = (payload) => {
  const event = payload?._event;
  const el = event?.currentTarget ?? event?.target?.closest?.('[data-index]');
  const n = Number(el?.dataset?.index);
  return Number.isInteger(n) && n >= 0 ? n : undefined;
};

const tagging = {
  scopeKey: 'characters',
  updateItemTagIds: (deps, characterId, tagIds) => deps.projectService.updateCharacter({ characterId, data: { tagIds } }),
  updateItemTagFallbackMessage: MESSAGES.updateTags,
  appendCreatedTagByMode: (deps, _itemId, mode, tagId) => {
    if (mode === 'create-form') appendTagIdToFormValues(deps.refs?.addForm, tagId);
    if (mode === 'edit-form') appendTagIdToFormValues(deps.refs?.editForm, tagId);
  },
};

/** Every character's sprite tags, and the open edit dialog's groups again against them. */
function syncSpriteTags(deps, repositoryState) {
  const items = isPlainObject(repositoryState?.characters?.items) ? repositoryState.characters.items : {};
  const byCharacterId = {};
  for (const [id, item] of Object.entries(items)) {
    if (isPlainObject(item) && item.type === 'character') byCharacterId[id] = selectTagsCollectionByScope(repositoryState, spriteTagScope(id));
  }
  deps.store.setSpriteTags({ byCharacterId });
  const state = deps.store.getState();
  if (state.isEditDialogOpen) {
    deps.store.setEditSpriteGroups({ groups: normalizeSpriteGroups(state.editSpriteGroups, deps.store.selectSpriteTags({ characterId: state.editItemId }), generateId) });
  }
}

const core = createCatalogPageHandlers({ resourceType: 'characters', tagging, onProjectStateChanged: syncSpriteTags });

const formValues = (v) => ({
  name: typeof v?.name === 'string' ? v.name : '',
  description: typeof v?.description === 'string' ? v.description : '',
  shortcut: typeof v?.shortcut === 'string' ? v.shortcut : '',
  tagIds: Array.isArray(v?.tagIds) ? v.tagIds.filter((t) => typeof t === 'string') : [],
});

function resetForm(form, values) {
  form?.reset?.();
  form?.setValues?.({ values });
}

// -------------------------------------------------------------- navigation

function openSprites(deps, characterId) {
  if (!deps.store.selectItemById({ itemId: characterId })) return;
  const p = deps.appService?.getPayload?.()?.p;
  deps.appService.navigate('/project/character-sprites', { characterId, ...(typeof p === 'string' ? { p } : {}) });
}

// ------------------------------------------------------------------ avatar

async function handleAvatarSlotClick(deps, target) {
  let file;
  try {
    const picked = await deps.appService.pickFiles({ multiple: false, accept: 'image/*', validations: [AVATAR_VALIDATION] });
    file = Array.isArray(picked) ? picked[0] : picked;
  } catch (error) {
    showErrorAlert(deps.appService, asFailure(error), MESSAGES.avatarUpload);
    return;
  }
  if (!file) return;
  deps.store.openAvatarCrop({ target, file });
  deps.render();
}

async function handleAvatarCropConfirm(deps) {
  const { avatarCropTarget: target } = deps.store.getState();
  let cropped;
  try {
    cropped = await deps.refs?.avatarCropDialog?.getCroppedFile?.();
  } catch (error) {
    // the cropper refuses before its picture is in place
    if (error?.code === 'crop_not_ready') await alertOf(deps, MESSAGES.avatarNotReady, 'Warning');
    else showErrorAlert(deps.appService, asFailure(error), MESSAGES.avatarCrop);
    return;
  }
  if (!cropped) {
    await alertOf(deps, MESSAGES.avatarNotReady, 'Warning');
    return;
  }
  let upload;
  try {
    const results = await deps.projectService.uploadFiles([cropped], { skipImageThumbnail: true });
    upload = Array.isArray(results) ? results[0] : undefined;
  } catch (error) {
    console.error('Failed to upload avatar image:', error);
    upload = undefined;
  }
  if (!hasId(upload?.fileId)) {
    await alertOf(deps, MESSAGES.avatarUpload, 'Error');
    return;
  }
  deps.store.setAvatar({ target, fileId: upload.fileId, uploadResult: upload });
  deps.store.closeAvatarCrop({});
  deps.render();
}

function handleAvatarCropClose(deps) {
  deps.store.closeAvatarCrop({});
  deps.render();
}

// -------------------------------------------------------------- add dialog

function handleAddClick(deps, payload) {
  const { groupId } = detailOf(payload);
  if (!deps.store.selectFolderById({ folderId: groupId })) return;
  deps.store.openAddDialog({ groupId });
  deps.render();
  resetForm(deps.refs?.addForm, formValues({}));
}

function handleAddDialogClose(deps) {
  deps.store.closeAddDialog({});
  deps.render();
  resetForm(deps.refs?.addForm, formValues({}));
}

async function handleAddFormAction(deps, payload) {
  const { actionId, values } = detailOf(payload);
  if (actionId !== 'submit') return;
  const v = formValues(values);
  if (v.name.trim() === '') {
    await alertOf(deps, MESSAGES.nameRequired, 'Warning');
    return;
  }
  const state = deps.store.getState();
  if (state.dialogSpriteGroups.length > 0) {
    await alertOf(deps, MESSAGES.groupsFirst, 'Warning');
    return;
  }
  const characterId = generateId();
  const data = newCharacterData({ values: v, spriteFolderId: generateId(), avatarFileId: state.avatarFileId });
  const outcome = await runWithErrorAlert(deps.appService, () => deps.projectService.createCharacter({
    characterId, fileRecords: state.avatarUploadResult?.fileRecords ?? [], data, parentId: state.targetGroupId, position: 'last',
  }), MESSAGES.create);
  if (!outcome.ok) return;
  deps.store.closeAddDialog({});
  await core.refreshData(deps, { selectedItemId: typeof outcome.result === 'string' ? outcome.result : characterId });
}

// ------------------------------------------------------------- edit dialog

function openEdit(deps, itemId) {
  const item = deps.store.selectItemById({ itemId });
  if (!item) return;
  deps.store.setSelectedItemId({ itemId });
  deps.refs?.fileExplorer?.selectItem?.({ itemId });
  const values = formValues(item);
  deps.store.openEditDialog({
    itemId, values, avatarFileId: hasId(item.fileId) ? item.fileId : undefined,
    spriteGroups: normalizeSpriteGroups(item.spriteGroups, deps.store.selectSpriteTags({ characterId: itemId }), generateId),
  });
  deps.render();
  resetForm(deps.refs?.editForm, values);
}

function handleEditDialogClose(deps) {
  deps.store.closeEditDialog({});
  deps.store.closeAvatarCrop({});
  deps.render();
}

async function handleEditFormAction(deps, payload) {
  const { actionId, values } = detailOf(payload);
  if (actionId !== 'submit') return;
  const v = formValues(values);
  if (v.name.trim() === '') {
    await alertOf(deps, MESSAGES.nameRequired, 'Warning');
    return;
  }
  const state = deps.store.getState();
  const characterId = state.editItemId;
  if (!deps.store.selectItemById({ itemId: characterId })) return;
  const checked = checkSpriteGroups(state.editSpriteGroups, deps.store.selectSpriteTags({ characterId }), generateId);
  if (checked.error) {
    await alertOf(deps, checked.error, 'Warning');
    return;
  }
  const data = updatedCharacterData({ values: v, spriteGroups: checked.groups, avatarFileId: state.editAvatarFileId });
  const outcome = await runWithErrorAlert(deps.appService, () => deps.projectService.updateCharacter({
    characterId, fileRecords: state.editAvatarUploadResult?.fileRecords ?? [], data,
  }), MESSAGES.update);
  if (!outcome.ok) return;
  deps.store.closeEditDialog({});
  await core.refreshData(deps, { selectedItemId: characterId });
}

// ------------------------------------------------------------ sprite groups

function handleAddGroupClick(deps) {
  deps.store.openSpriteGroupDialog({ target: 'edit', index: undefined, values: { name: '', tags: [] } });
  deps.render();
  resetForm(deps.refs?.spriteGroupForm, { name: '', tags: [] });
}

function handleGroupCardClick(deps, payload) {
  const index = indexOf(payload);
  const group = index === undefined ? undefined : deps.store.getState().editSpriteGroups[index];
  if (!group) return;
  const values = { name: group.name, tags: [...group.tags] };
  deps.store.openSpriteGroupDialog({ target: 'edit', index, values });
  deps.render();
  resetForm(deps.refs?.spriteGroupForm, values);
}

function handleGroupCardContextMenu(deps, payload) {
  const event = payload?._event;
  event?.preventDefault?.();
  const index = indexOf(payload);
  const groups = deps.store.getState().editSpriteGroups;
  if (index === undefined || index >= groups.length) return;
  deps.store.openSpriteGroupMenu({ x: event?.clientX ?? 0, y: event?.clientY ?? 0, target: 'edit', index, items: spriteGroupMenuItems(index, groups.length) });
  deps.render();
}

function handleGroupMenuClose(deps) {
  deps.store.closeSpriteGroupMenu({});
  deps.render();
}

/** The first story line using the group, scene by scene over each scene's own lines. */
async function groupUsage(deps, characterId, groupId) {
  const repository = await deps.projectService.ensureRepository();
  return findSpriteGroupUsage({
    scenes: deps.projectService.getRepositoryState()?.scenes,
    loadScene: (sceneId) => repository.getContextState({ sceneIds: [sceneId] }),
    characterId,
    groupId,
  });
}

async function handleGroupMenuItemClick(deps, payload) {
  const value = detailOf(payload).item?.value;
  const { index } = deps.store.getState().spriteGroupDropdownMenu;
  deps.store.closeSpriteGroupMenu({});
  deps.render();
  const state = deps.store.getState();
  const groups = [...state.editSpriteGroups];
  if (index === undefined || index >= groups.length) return;
  if (value === 'move-up' || value === 'move-down') {
    const other = value === 'move-up' ? index - 1 : index + 1;
    if (other < 0 || other >= groups.length) return;
    [groups[index], groups[other]] = [groups[other], groups[index]];
    deps.store.setEditSpriteGroups({ groups });
    deps.render();
    return;
  }
  if (value !== 'remove') return;
  const group = groups[index];
  let use;
  try {
    use = await groupUsage(deps, state.editItemId, group.id);
  } catch (error) {
    showErrorAlert(deps.appService, asFailure(error), MESSAGES.update);
    return;
  }
  if (use) {
    await alertOf(deps, groupUsageMessage(group.name, use), 'Warning');
    return;
  }
  // the list may have changed while the scenes were read
  deps.store.setEditSpriteGroups({ groups: deps.store.getState().editSpriteGroups.filter((g) => g.id !== group.id) });
  deps.render();
}

async function handleSpriteGroupFormAction(deps, payload) {
  const { actionId, values } = detailOf(payload);
  if (actionId !== 'submit') return;
  const name = typeof values?.name === 'string' ? values.name.trim() : '';
  if (name === '') {
    await alertOf(deps, MESSAGES.groupNameRequired, 'Warning');
    return;
  }
  const state = deps.store.getState();
  const index = state.spriteGroupDialogIndex;
  const editing = index !== undefined && index < state.editSpriteGroups.length;
  const group = { id: editing ? state.editSpriteGroups[index].id : generateId(), name, tags: Array.isArray(values?.tags) ? values.tags : [] };
  const checked = checkSpriteGroups([group], deps.store.selectSpriteTags({ characterId: state.editItemId }), generateId);
  if (checked.error) {
    await alertOf(deps, checked.error, 'Warning');
    return;
  }
  const groups = [...state.editSpriteGroups];
  if (editing) groups[index] = checked.groups[0];
  else groups.push(checked.groups[0]);
  deps.store.setEditSpriteGroups({ groups });
  deps.store.closeSpriteGroupDialog({});
  deps.render();
}

function handleSpriteGroupDialogClose(deps) {
  deps.store.closeSpriteGroupDialog({});
  deps.render();
}

// ---------------------------------------------------------------- deleting

async function handleItemDelete(deps, payload) {
  const { itemId } = detailOf(payload);
  const item = deps.store.selectItemById({ itemId });
  if (!item) return;
  const sprites = isPlainObject(item.sprites?.items) ? item.sprites.items : {};
  try {
    for (const [spriteId, sprite] of Object.entries(sprites)) {
      if (!isPlainObject(sprite) || sprite.type === 'folder') continue;
      const usage = await deps.projectService.checkResourceUsage({ itemId: spriteId, checkTargets: ['scenes', 'layouts'] });
      if (usage?.isUsed === true) {
        await alertOf(deps, MESSAGES.inUse);
        return;
      }
    }
  } catch (error) {
    showErrorAlert(deps.appService, asFailure(error), 'Failed to delete resource.');
    return;
  }
  const outcome = await runWithErrorAlert(deps.appService, () => deps.projectService.deleteCharacters({ characterIds: [itemId] }), 'Failed to delete resource.');
  if (outcome.ok) await core.refreshData(deps, { deletedItemId: itemId });
}

function handleDetailHeaderClick(deps) {
  const state = deps.store.getState();
  if (hasId(state.selectedItemId) && deps.store.selectItemById({ itemId: state.selectedItemId })) {
    openEdit(deps, state.selectedItemId);
    return;
  }
  if (hasId(state.selectedFolderId)) core.openFolderNameDialogWithValues(deps, { folderId: state.selectedFolderId });
}

export const handlers = Object.freeze({
  ...core,
  handleAddClick,
  handleAddDialogClose,
  handleAddFormAction,
  handleAddFormAddTag: (deps) => core.openCreateTagDialogForMode(deps, 'create-form'),
  handleAddAvatarClick: (deps) => handleAvatarSlotClick(deps, 'add'),
  handleEditAvatarClick: (deps) => handleAvatarSlotClick(deps, 'edit'),
  handleAvatarCropConfirm,
  handleAvatarCropClose,
  handleEditDialogClose,
  handleEditFormAction,
  handleEditFormAddTag: (deps) => core.openCreateTagDialogForMode(deps, 'edit-form', deps.store.getState().editItemId),
  handleAddGroupClick,
  handleGroupCardClick,
  handleGroupCardContextMenu,
  handleGroupMenuClose,
  handleGroupMenuItemClick,
  handleSpriteGroupFormAction,
  handleSpriteGroupDialogClose,
  handleItemDelete,
  handleDetailHeaderClick,
  handleItemDoubleClick: (deps, payload) => openSprites(deps, detailOf(payload).itemId),
  handleSpritesButtonClick: (deps, payload) => openSprites(deps, detailOf(payload).itemId),
  handleFileExplorerDoubleClick(deps, payload) {
    const { itemId, isFolder } = detailOf(payload);
    if (!isFolder) openSprites(deps, itemId);
  },
});
