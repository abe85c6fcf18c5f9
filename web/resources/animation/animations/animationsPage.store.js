// The animations page's store: the catalog page store of the machinery with
// the animation cards and detail fields, plus the add and edit dialogs and
// the detail preview's runtime and loop.
import { createCatalogPageStore, createTagSelectField, matchesResourceSearch } from '../../pageKit/index.js';
import { resolutionOf } from '../editor/tweenProperties.js';
import { animationCard, animationDetailFields } from './animationCards.js';

const CENTER_MENU = Object.freeze(['Edit:edit-item', 'Duplicate:duplicate-item', 'Delete:delete-item']
  .map((e) => Object.freeze({ label: e.split(':')[0], type: 'item', value: e.split(':')[1] })));
const EXPLORER_MENU = Object.freeze(['Edit:edit-item', 'Rename:rename-item', 'Duplicate:duplicate-item', 'Delete:delete-item']
  .map((e) => Object.freeze({ label: e.split(':')[0], type: 'item', value: e.split(':')[1] })));
const emptyEdit = () => ({ name: '', description: '', tagIds: [] });

export function addAnimationForm(tagOptions) {
  return {
    title: 'Add Animation',
    fields: [
      { name: 'name', type: 'input-text', label: 'Name', required: true },
      { name: 'description', type: 'input-textarea', label: 'Description', required: false },
      createTagSelectField({ options: tagOptions }),
      { name: 'type', type: 'segmented-control', label: 'Type', options: [{ label: 'Update', value: 'update' }, { label: 'Transition', value: 'transition' }], required: true, clearable: false },
    ],
    actions: { buttons: [{ id: 'submit', variant: 'pr', label: 'Continue', validate: true }] },
  };
}

export function editAnimationForm(tagOptions) {
  return {
    title: 'Edit Animation',
    fields: [
      { name: 'name', type: 'input-text', label: 'Name', required: true },
      { name: 'description', type: 'input-textarea', label: 'Description', required: false },
      createTagSelectField({ options: tagOptions }),
    ],
    actions: { buttons: [{ id: 'submit', variant: 'pr', label: 'Update Animation', validate: true }] },
  };
}

const base = createCatalogPageStore({
  itemType: 'animation',
  resourceType: 'animations',
  title: 'Animations',
  selectedResourceId: 'animations',
  resourceCategory: 'animatedAssets',
  addText: 'Add',
  emptyMessage: 'No animations found',
  centerItemContextMenuItems: CENTER_MENU,
  matchesSearch: matchesResourceSearch,
  tagging: { tagFilterPlaceholder: 'Filter tags' },
  buildCatalogItem: animationCard,
  buildDetailFields: animationDetailFields,
  extendViewData: ({ state, selectedItem, baseViewData }) => {
    const { width, height } = resolutionOf(state.projectResolution);
    return {
      ...baseViewData,
      itemContextMenuItems: EXPLORER_MENU,
      // only folders may be dropped at the top level
      flatItems: baseViewData.flatItems.map((row) => ({ ...row, dragOptions: { ...(row.dragOptions ?? {}), canMoveToRoot: row.type === 'folder' } })),
      hasDetail: baseViewData.selectedDetailId !== undefined,
      hasSelectedAnimation: selectedItem !== undefined,
      detailAspectRatio: `${width} / ${height}`,
      detailCanvasOpacity: state.animationPreviewVisible ? '1' : '0',
      isAddDialogOpen: state.isAddDialogOpen,
      addForm: addAnimationForm(baseViewData.tagFilterOptions),
      addDefaultValues: { name: '', description: '', tagIds: [], type: 'update' },
      isEditDialogOpen: state.isEditDialogOpen,
      editForm: editAnimationForm(baseViewData.tagFilterOptions),
      editDefaultValues: state.editDefaultValues,
      editFormKey: `edit-${state.editItemId ?? ''}`,
    };
  },
});

export const store = Object.freeze({
  ...base,
  createInitialState: (args) => ({
    ...base.createInitialState(args),
    isAddDialogOpen: false,
    targetGroupId: undefined,
    isEditDialogOpen: false,
    editItemId: undefined,
    editDefaultValues: emptyEdit(),
    projectResolution: resolutionOf(undefined),
    imagesData: { items: {}, tree: [] },
    previewRuntimeTarget: undefined,
    previewRuntimeWidth: undefined,
    previewRuntimeHeight: undefined,
    animationPreviewFrameId: undefined,
    animationPreviewStartedAtMs: undefined,
    animationPreviewRequestId: undefined,
    animationPreviewVisible: false,
  }),
  setProjectResolution({ state }, { resolution }) {
    state.projectResolution = resolutionOf(resolution);
  },
  setImagesData({ state }, { images }) {
    state.imagesData = images && typeof images === 'object' ? images : { items: {}, tree: [] };
  },
  openAddDialog({ state }, { groupId }) {
    state.isAddDialogOpen = true;
    state.targetGroupId = groupId;
  },
  closeAddDialog({ state }) {
    state.isAddDialogOpen = false;
    state.targetGroupId = undefined;
  },
  openEditDialog({ state }, { itemId, values }) {
    state.isEditDialogOpen = true;
    state.editItemId = itemId;
    state.editDefaultValues = { ...emptyEdit(), ...values };
  },
  closeEditDialog({ state }) {
    state.isEditDialogOpen = false;
    state.editItemId = undefined;
    state.editDefaultValues = emptyEdit();
  },
  setPreviewVisible({ state }, { visible }) {
    state.animationPreviewVisible = visible === true;
  },
  setPreviewRequest({ state }, { requestId }) {
    state.animationPreviewRequestId = requestId;
  },
  setPreviewFrame({ state }, { frameId, startedAtMs }) {
    state.animationPreviewFrameId = frameId;
    if (startedAtMs !== undefined) state.animationPreviewStartedAtMs = startedAtMs;
  },
  setPreviewRuntime({ state }, { target, width, height }) {
    state.previewRuntimeTarget = target;
    state.previewRuntimeWidth = width;
    state.previewRuntimeHeight = height;
  },
});
