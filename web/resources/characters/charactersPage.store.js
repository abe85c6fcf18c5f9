// The characters page's store: the catalog page store of the machinery
// (folders only, no Root group) with each character's sprite tags, the add
// and edit dialogs, the avatar crop dialog, the sprite group dialog and its
// card menu.
import { createCatalogPageStore, matchesResourceSearch, toTagFilterOptions } from '../pageKit/index.js';
import { shouldStartCollapsedFileExplorer } from '../views/shared/mediaHelpers.js';
import { isPlainObject } from '../../values/values.js';
import {
  MESSAGES, addCharacterForm, characterDetailFields, editCharacterForm, groupTagSummary, spriteGroupForm,
} from './characterRules.js';

const emptyValues = () => ({ name: '', description: '', shortcut: '', tagIds: [] });
const closedMenu = () => ({ isOpen: false, x: 0, y: 0, target: undefined, index: undefined, items: [] });
const emptyTags = () => ({ items: {}, tree: [] });

const dialogsInitial = () => ({
  spriteTagsByCharacterId: {},
  isDialogOpen: false,
  targetGroupId: undefined,
  dialogDefaultValues: emptyValues(),
  dialogSpriteGroups: [],
  avatarFileId: undefined,
  avatarUploadResult: undefined,
  isAvatarCropDialogOpen: false,
  avatarCropTarget: undefined,
  avatarCropFile: undefined,
  isEditDialogOpen: false,
  editItemId: undefined,
  editDefaultValues: emptyValues(),
  editAvatarFileId: undefined,
  editAvatarUploadResult: undefined,
  editSpriteGroups: [],
  isSpriteGroupDialogOpen: false,
  spriteGroupDialogTarget: undefined,
  spriteGroupDialogIndex: undefined,
  spriteGroupDialogDefaultValues: { name: '', tags: [] },
  spriteGroupDialogRevision: 0,
  spriteGroupDropdownMenu: closedMenu(),
});

const spriteTagsOf = (state, characterId) => (typeof characterId === 'string' && Object.hasOwn(state.spriteTagsByCharacterId, characterId)
  ? state.spriteTagsByCharacterId[characterId] : emptyTags());

const groupCards = (groups, spriteTags) => (Array.isArray(groups) ? groups : []).map((g, index) => ({
  index, name: g.name ?? '', summary: groupTagSummary(g, spriteTags),
}));

const base = createCatalogPageStore({
  itemType: 'character',
  resourceType: 'characters',
  title: 'Characters',
  resourceCategory: 'assets',
  addText: 'Add',
  matchesSearch: matchesResourceSearch,
  tagging: {},
  buildDetailFields: characterDetailFields,
  extendViewData: ({ state, baseViewData, selectedItem }) => {
    const selectedTags = spriteTagsOf(state, selectedItem?.id);
    const editTags = spriteTagsOf(state, state.editItemId);
    return {
      ...baseViewData,
      catalogGroups: baseViewData.catalogGroups.filter((g) => g.id !== '_root'),
      startCollapsed: shouldStartCollapsedFileExplorer(baseViewData.flatItems),
      hasDetail: baseViewData.selectedDetailId !== undefined,
      hasSelectedCharacter: selectedItem !== undefined,
      selectedAvatarFileId: typeof selectedItem?.fileId === 'string' ? selectedItem.fileId : '',
      detailGroupCards: groupCards(selectedItem?.spriteGroups, selectedTags),
      hasDetailGroups: Array.isArray(selectedItem?.spriteGroups) && selectedItem.spriteGroups.length > 0,

      isDialogOpen: state.isDialogOpen,
      addForm: addCharacterForm(baseViewData.tagFilterOptions),
      dialogDefaultValues: state.dialogDefaultValues,
      addAvatarFileId: state.avatarFileId ?? '',

      isAvatarCropDialogOpen: state.isAvatarCropDialogOpen,
      avatarCropFile: state.avatarCropFile ?? null,

      isEditDialogOpen: state.isEditDialogOpen,
      editItemId: state.editItemId ?? '',
      editForm: editCharacterForm(baseViewData.tagFilterOptions),
      editDefaultValues: state.editDefaultValues,
      editAvatarFileId: state.editAvatarFileId ?? '',
      editHasSpriteTags: Object.keys(editTags.items ?? {}).length > 0,
      noSpriteTagsText: MESSAGES.noSpriteTags,
      editGroupCards: groupCards(state.editSpriteGroups, editTags),
      hasEditGroups: state.editSpriteGroups.length > 0,

      isSpriteGroupDialogOpen: state.isSpriteGroupDialogOpen,
      spriteGroupForm: spriteGroupForm(state.spriteGroupDialogIndex !== undefined, toTagFilterOptions(editTags)),
      spriteGroupFormKey: `group-${state.spriteGroupDialogRevision}`,
      spriteGroupDialogDefaultValues: state.spriteGroupDialogDefaultValues,
      spriteGroupMenu: state.spriteGroupDropdownMenu,
    };
  },
});

export const store = Object.freeze({
  ...base,
  createInitialState: (args) => ({ ...base.createInitialState(args), ...dialogsInitial() }),
  setSpriteTags({ state }, { byCharacterId } = {}) {
    state.spriteTagsByCharacterId = isPlainObject(byCharacterId) ? byCharacterId : {};
  },
  openAddDialog({ state }, { groupId } = {}) {
    state.isDialogOpen = true;
    state.targetGroupId = groupId;
    state.dialogDefaultValues = emptyValues();
    state.dialogSpriteGroups = [];
    state.avatarFileId = undefined;
    state.avatarUploadResult = undefined;
    state.spriteGroupDropdownMenu = closedMenu();
  },
  closeAddDialog({ state }) {
    state.isDialogOpen = false;
    state.isAvatarCropDialogOpen = false;
    state.avatarCropFile = undefined;
    state.avatarFileId = undefined;
    state.avatarUploadResult = undefined;
    state.dialogSpriteGroups = [];
    state.dialogDefaultValues = emptyValues();
    state.spriteGroupDropdownMenu = closedMenu();
  },
  openAvatarCrop({ state }, { target, file } = {}) {
    state.isAvatarCropDialogOpen = true;
    state.avatarCropTarget = target;
    state.avatarCropFile = file;
  },
  closeAvatarCrop({ state }) {
    state.isAvatarCropDialogOpen = false;
    state.avatarCropFile = undefined;
  },
  setAvatar({ state }, { target, fileId, uploadResult } = {}) {
    if (target === 'edit') {
      state.editAvatarFileId = fileId;
      state.editAvatarUploadResult = uploadResult;
    } else {
      state.avatarFileId = fileId;
      state.avatarUploadResult = uploadResult;
    }
  },
  openEditDialog({ state }, { itemId, values, avatarFileId, spriteGroups } = {}) {
    state.isEditDialogOpen = true;
    state.editItemId = itemId;
    state.editDefaultValues = { ...emptyValues(), ...(isPlainObject(values) ? values : {}) };
    state.editAvatarFileId = avatarFileId;
    state.editAvatarUploadResult = undefined;
    state.editSpriteGroups = Array.isArray(spriteGroups) ? spriteGroups : [];
    state.spriteGroupDropdownMenu = closedMenu();
  },
  closeEditDialog({ state }) {
    state.isEditDialogOpen = false;
    state.editItemId = undefined;
    state.editDefaultValues = emptyValues();
    state.editAvatarFileId = undefined;
    state.editAvatarUploadResult = undefined;
    state.editSpriteGroups = [];
    state.isSpriteGroupDialogOpen = false;
    state.spriteGroupDropdownMenu = closedMenu();
  },
  setEditSpriteGroups({ state }, { groups } = {}) {
    state.editSpriteGroups = Array.isArray(groups) ? groups : [];
  },
  setDialogSpriteGroups({ state }, { groups } = {}) {
    state.dialogSpriteGroups = Array.isArray(groups) ? groups : [];
  },
  openSpriteGroupDialog({ state }, { target, index, values } = {}) {
    state.isSpriteGroupDialogOpen = true;
    state.spriteGroupDialogTarget = target;
    state.spriteGroupDialogIndex = index;
    state.spriteGroupDialogDefaultValues = { name: '', tags: [], ...(isPlainObject(values) ? values : {}) };
    state.spriteGroupDialogRevision += 1;
    state.spriteGroupDropdownMenu = closedMenu();
  },
  closeSpriteGroupDialog({ state }) {
    state.isSpriteGroupDialogOpen = false;
    state.spriteGroupDialogTarget = undefined;
    state.spriteGroupDialogIndex = undefined;
    state.spriteGroupDialogDefaultValues = { name: '', tags: [] };
  },
  openSpriteGroupMenu({ state }, { x, y, target, index, items } = {}) {
    state.spriteGroupDropdownMenu = { isOpen: true, x, y, target, index, items };
  },
  closeSpriteGroupMenu({ state }) {
    state.spriteGroupDropdownMenu = closedMenu();
  },
  selectSpriteTags: ({ state }, { characterId } = {}) => spriteTagsOf(state, characterId),
});
