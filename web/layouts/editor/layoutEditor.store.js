// The layout editor page's store: the state of editorState.js, its setters
// and the selectors the handlers and the view read.
import { isPlainObject } from '../../project/model/plainValues.js';
import { prepareLayoutEditorMenus } from '../creation/index.js';
import { ownerKindOf } from './route.js';
import {
  buildFlatItems, buildLayoutState, createLayoutEditorState, elementWithId, positionFlagsOf, replaceElement, syncRepositoryState,
} from './editorState.js';

const flagsOf = (state, id) => (id ? positionFlagsOf(state.layoutData, id) : { isInsideSaveLoadSlot: false, isInsideDirectedContainer: false });

export const store = Object.freeze({
  createInitialState: () => createLayoutEditorState(),
  syncRepositoryState({ state }, { data }) {
    syncRepositoryState(state, data);
  },
  setSelectedItemId({ state }, { itemId }) {
    state.selectedItemId = itemId;
    state.selectedElementMetrics = undefined;
  },
  setDetailPanelSelectedItemId({ state }, { itemId }) {
    state.detailPanelSelectedItemId = itemId;
  },
  requestDetailPanelSelectionSync({ state }, { requestId }) {
    state.detailPanelSelectionRequestId = requestId;
  },
  setSelectedElementMetrics({ state }, { metrics }) {
    state.selectedElementMetrics = metrics;
  },
  setPreviewData({ state }, { previewData }) {
    state.previewData = isPlainObject(previewData) ? JSON.parse(JSON.stringify(previewData)) : {};
  },
  setPreviewMounted({ state }) {
    state.isPreviewMounted = true;
  },
  setLastPersistErrorAt({ state }, { at }) {
    state.lastPersistErrorAt = at;
  },
  setPendingPersistPayload({ state }, { payload }) {
    state.pendingPersistPayload = payload;
  },
  /** Replaces an element of the tree (the edit shows at once) and stamps the update time. */
  updateSelectedItem({ state }, { itemId, item, at = Date.now() }) {
    if (!isPlainObject(state.layoutData.items) || !Object.hasOwn(state.layoutData.items, itemId)) return;
    state.layoutData = replaceElement(state.layoutData, itemId, item);
    state.lastUpdateDate = at;
    state.selectedElementMetrics = undefined;
  },

  selectLayoutId: ({ state }) => state.layoutId,
  selectLayoutResourceType: ({ state }) => state.resourceType ?? 'layouts',
  selectCurrentLayoutType: ({ state }) => state.layout?.layoutType,
  selectProjectResolution: ({ state }) => state.projectResolution,
  selectImages: ({ state }) => state.images,
  selectItems: ({ state }) => state.layoutData,
  selectSelectedItemId: ({ state }) => state.selectedItemId,
  selectSelectedItemData: ({ state }) => elementWithId(state.layoutData, state.selectedItemId),
  selectSelectedItem({ state }) {
    const item = elementWithId(state.layoutData, state.selectedItemId);
    return item ? { ...item, anchor: { x: item.anchorX, y: item.anchorY } } : undefined;
  },
  selectDetailPanelSelectedItemId: ({ state }) => state.detailPanelSelectedItemId,
  selectDetailPanelSelectionRequestId: ({ state }) => state.detailPanelSelectionRequestId,
  selectSelectedElementMetrics: ({ state }) => state.selectedElementMetrics,
  selectLastPersistErrorAt: ({ state }) => state.lastPersistErrorAt,
  selectPendingPersistPayload: ({ state }) => state.pendingPersistPayload,
  selectPreviewData: ({ state }) => state.previewData,
  selectInitialPreviewData: ({ state }) => state.initialPreviewData,

  selectViewData({ state }) {
    const kind = ownerKindOf(state.resourceType);
    const menus = prepareLayoutEditorMenus({ resourceType: kind.resourceType, layoutType: state.layout?.layoutType, projectResolution: state.projectResolution });
    const selectedFlags = flagsOf(state, state.selectedItemId);
    const panelItem = elementWithId(state.layoutData, state.detailPanelSelectedItemId);
    const panelFlags = flagsOf(state, state.detailPanelSelectedItemId);
    return {
      resourceCategory: kind.resourceCategory,
      selectedResourceId: kind.selectedResourceId,
      flatItems: buildFlatItems(state.layoutData, menus),
      emptyContextMenuItems: menus.emptyMenu,
      ownerName: state.layout?.name ?? '',
      layoutState: buildLayoutState(state),
      resolution: state.projectResolution,
      selectedItemId: state.selectedItemId ?? '',
      previewData: state.previewData,
      initialPreviewData: state.initialPreviewData,
      charactersData: state.charactersData,
      disableMoveDrag: selectedFlags.isInsideDirectedContainer,
      isPreviewMounted: state.isPreviewMounted,
      hasPanelItem: Boolean(panelItem),
      panelItem: panelItem ?? {},
      panelItemName: panelItem?.name ?? '',
      panelItemType: panelItem?.type ?? '',
      layoutType: state.layout?.layoutType ?? '',
      resourceType: kind.resourceType,
      panelSections: kind.panelSections,
      isInsideSaveLoadSlot: panelFlags.isInsideSaveLoadSlot,
      isInsideDirectedContainer: panelFlags.isInsideDirectedContainer,
      selectedElementMetrics: state.selectedElementMetrics,
      images: state.images, soundsData: state.soundsData, spritesheetsData: state.spritesheetsData, particlesData: state.particlesData,
      textStylesData: state.textStylesData, variablesData: state.variablesData, layoutsData: state.layoutsData,
    };
  },
});
