// The spritesheets page's store: the media page store of the machinery
// (folders only, no Root group) with the import dialog, the clip rate dialog
// and the detail panel's clip.
import { createMediaPageStore, createTagSelectField, matchesResourceSearch } from '../pageKit/index.js';
import { shouldStartCollapsedFileExplorer } from '../views/shared/mediaHelpers.js';
import { isPlainObject } from '../../values/values.js';
import { getClipFps } from '../../project/model/spritesheetClips.js';
import {
  SPRITESHEET_ENDINGS, chosenClipName, clipButtons, dialogClips, spritesheetCard, spritesheetDetailFields,
} from './spritesheetRules.js';

export const SPRITESHEET_MENU = Object.freeze([
  Object.freeze({ label: 'Edit', type: 'item', value: 'edit-item' }),
  Object.freeze({ label: 'Delete', type: 'item', value: 'delete-item' }),
]);

/** The "Spritesheet" form of the dialog. */
export function spritesheetForm(mode, tagOptions = []) {
  return {
    title: 'Spritesheet',
    fields: [
      { name: 'name', type: 'input-text', label: 'Name', required: true },
      { name: 'description', type: 'input-textarea', label: 'Description', required: false },
      { type: 'slot', slot: 'image-slot', label: 'Image' },
      { type: 'slot', slot: 'json-slot', label: 'Spritesheet JSON' },
      createTagSelectField({ options: tagOptions }),
      { name: 'width', type: 'input-number', label: 'Default Width', required: false, min: 1 },
      { name: 'height', type: 'input-number', label: 'Default Height', required: false, min: 1 },
    ],
    actions: { buttons: [{ id: 'submit', variant: 'pr', label: mode === 'edit' ? 'Update Spritesheet' : 'Add Spritesheet', validate: true }] },
  };
}

/** The clip rate form. */
export function clipFpsForm(clipName) {
  return {
    title: typeof clipName === 'string' && clipName !== '' ? `Clip FPS: ${clipName}` : 'Clip FPS',
    fields: [{ name: 'fps', type: 'input-number', label: 'FPS', min: 0.1, step: 1, required: true }],
    actions: { buttons: [{ id: 'submit', variant: 'pr', label: 'Update FPS', validate: true }] },
  };
}

const emptyValues = () => ({ name: '', description: '', tagIds: [], width: '', height: '' });
const dialogInitial = () => ({
  isDialogOpen: false,
  dialogMode: 'create',
  dialogItemId: undefined,
  dialogParentId: undefined,
  dialogValues: emptyValues(),
  dialogPreviewUrl: undefined,
  dialogImportData: undefined,
  dialogDraftAnimations: undefined,
  dialogSourceFiles: { pngFile: undefined, atlasFile: undefined },
  dialogSelectedClipName: undefined,
  isClipFpsDialogOpen: false,
  clipFpsDialogClipName: undefined,
  clipFpsDialogValues: { fps: '' },
});

const base = createMediaPageStore({
  itemType: 'spritesheet',
  resourceType: 'spritesheets',
  title: 'Spritesheets',
  resourceCategory: 'animatedAssets',
  uploadText: 'Add',
  acceptedFileTypes: [...SPRITESHEET_ENDINGS],
  imageHeight: 225,
  maxWidth: 400,
  showZoomControls: true,
  centerItemContextMenuItems: SPRITESHEET_MENU,
  matchesSearch: matchesResourceSearch,
  tagging: {},
  buildMediaItem: spritesheetCard,
  buildPendingMediaItem: (p) => ({ id: p.id, name: p.name ?? '', cardKind: 'image', isProcessing: true, isInteractive: false }),
  buildDetailFields: spritesheetDetailFields,
  getSelectedPreviewFileId: (item) => item.fileId,
  extendViewData: ({ state, baseViewData, selectedItem }) => {
    const dialogItem = state.dialogItemId !== undefined && isPlainObject(state.data.items?.[state.dialogItemId]) && Object.hasOwn(state.data.items, state.dialogItemId)
      ? state.data.items[state.dialogItemId] : undefined;
    const clips = dialogClips({ draftAnimations: state.dialogDraftAnimations, importData: state.dialogImportData, item: dialogItem });
    const dialogClip = chosenClipName(clips, state.dialogSelectedClipName);
    const detailClips = isPlainObject(selectedItem?.animations) ? selectedItem.animations : {};
    const detailClip = chosenClipName(detailClips, state.detailSelectedClipName);
    const preview = state.dialogMode === 'preview';
    const src = state.dialogPreviewUrl ?? '';
    const jsonName = state.dialogSourceFiles?.atlasFile?.name ?? '';
    const dialogAtlas = state.dialogImportData?.jsonData ?? dialogItem?.jsonData;
    const clipOf = (list, name) => (name !== undefined ? list[name] : undefined);
    return {
      ...baseViewData,
      mediaGroups: baseViewData.mediaGroups.filter((g) => g.id !== '_root'),
      startCollapsed: shouldStartCollapsedFileExplorer(baseViewData.flatItems),
      hasDetail: baseViewData.selectedDetailId !== undefined,
      hasSelectedSpritesheet: selectedItem !== undefined,
      detailPreviewKey: `${selectedItem?.id ?? ''}:${detailClip ?? ''}:${getClipFps(clipOf(detailClips, detailClip))}`,
      detailFileId: selectedItem?.fileId ?? '',
      detailAtlas: isPlainObject(selectedItem?.jsonData) ? selectedItem.jsonData : {},
      detailAnimation: clipOf(detailClips, detailClip) ?? {},
      detailPaused: state.isDialogOpen === true,
      detailClipButtons: clipButtons(detailClips, detailClip),
      hasDetailClips: Object.keys(detailClips).length > 0,

      isDialogOpen: state.isDialogOpen,
      isPreviewMode: preview,
      dialogTitle: state.dialogMode === 'edit' ? 'Edit Spritesheet' : 'Add Spritesheet',
      dialogForm: spritesheetForm(state.dialogMode, baseViewData.tagFilterOptions),
      dialogFormKey: `sheet-${state.dialogRevision ?? 0}`,
      dialogDefaultValues: state.dialogValues,
      dialogPreviewKey: `${state.dialogRevision ?? 0}:${dialogClip ?? ''}:${src || dialogItem?.fileId || ''}:${getClipFps(clipOf(clips, dialogClip))}`,
      dialogPreviewSrc: src,
      dialogPreviewFileId: src ? '' : dialogItem?.fileId ?? '',
      dialogPreviewAtlas: isPlainObject(dialogAtlas) ? dialogAtlas : {},
      dialogPreviewAnimation: clipOf(clips, dialogClip) ?? {},
      dialogClipButtons: clipButtons(clips, dialogClip),
      hasDialogClips: Object.keys(clips).length > 0,
      hasImageSlotSrc: src !== '',
      hasImageSlotFile: src === '' && typeof dialogItem?.fileId === 'string' && dialogItem.fileId !== '',
      imageSlotFileId: dialogItem?.fileId ?? '',
      jsonFieldText: jsonName,
      jsonPlaceholder: jsonName !== '' || isPlainObject(dialogItem?.jsonData) ? 'Current spritesheet JSON' : 'No JSON selected',

      isClipFpsDialogOpen: state.isClipFpsDialogOpen,
      clipFpsForm: clipFpsForm(state.clipFpsDialogClipName),
      clipFpsFormKey: `fps-${state.clipFpsDialogRevision ?? 0}`,
      clipFpsDefaultValues: state.clipFpsDialogValues,
    };
  },
});

export const store = Object.freeze({
  ...base,
  createInitialState: (args) => ({ ...base.createInitialState(args), ...dialogInitial(), dialogRevision: 0, clipFpsDialogRevision: 0, detailSelectedClipName: undefined }),
  openSpritesheetDialog({ state }, { mode, itemId, parentId, values, previewUrl, importData, draftAnimations, sourceFiles } = {}) {
    Object.assign(state, dialogInitial());
    state.isDialogOpen = true;
    state.dialogMode = mode ?? 'create';
    state.dialogItemId = itemId;
    state.dialogParentId = parentId;
    state.dialogValues = { ...emptyValues(), ...(isPlainObject(values) ? values : {}) };
    state.dialogPreviewUrl = previewUrl;
    state.dialogImportData = importData;
    state.dialogDraftAnimations = draftAnimations;
    state.dialogSourceFiles = { pngFile: sourceFiles?.pngFile, atlasFile: sourceFiles?.atlasFile };
    state.dialogRevision += 1;
  },
  closeSpritesheetDialog({ state }) {
    Object.assign(state, dialogInitial());
    state.dialogRevision += 1;
  },
  setDialogValues({ state }, { values } = {}) {
    if (isPlainObject(values)) state.dialogValues = { ...state.dialogValues, ...values };
  },
  setDialogSources({ state }, { values, previewUrl, importData, draftAnimations, sourceFiles } = {}) {
    state.dialogValues = { ...emptyValues(), ...(isPlainObject(values) ? values : {}) };
    state.dialogPreviewUrl = previewUrl;
    state.dialogImportData = importData;
    state.dialogDraftAnimations = draftAnimations;
    state.dialogSourceFiles = { pngFile: sourceFiles?.pngFile, atlasFile: sourceFiles?.atlasFile };
    state.dialogSelectedClipName = undefined;
    state.dialogRevision += 1;
  },
  chooseDialogClip({ state }, { name } = {}) {
    state.dialogSelectedClipName = name;
  },
  chooseDetailClip({ state }, { name } = {}) {
    state.detailSelectedClipName = name;
  },
  setDialogDraftAnimations({ state }, { animations } = {}) {
    state.dialogDraftAnimations = animations;
  },
  openClipFpsDialog({ state }, { name, fps } = {}) {
    state.isClipFpsDialogOpen = true;
    state.clipFpsDialogClipName = name;
    state.clipFpsDialogValues = { fps };
    state.clipFpsDialogRevision += 1;
  },
  closeClipFpsDialog({ state }) {
    state.isClipFpsDialogOpen = false;
    state.clipFpsDialogClipName = undefined;
    state.clipFpsDialogValues = { fps: '' };
  },
  selectDialogItem: ({ state }) => {
    const id = state.dialogItemId;
    const items = state.data.items;
    return typeof id === 'string' && Object.hasOwn(items, id) && items[id]?.type === 'spritesheet' ? { ...items[id], id } : undefined;
  },
  selectDialogClips: ({ state }) => {
    const item = store.selectDialogItem({ state });
    return dialogClips({ draftAnimations: state.dialogDraftAnimations, importData: state.dialogImportData, item });
  },
});
