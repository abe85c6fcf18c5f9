// The page's side of the editor preview: the controller built on an adapter
// over the page's store, refs and render, and the calls the page makes of it
// (subscriptions, start, release, hand-over after the full preview, the
// delayed re-render after a structural change, the line changes).
import { createScenePreviewController } from '../preview/index.js';
import { selectEffectivePresentationState, selectProjectData, selectSelectedSection } from './selectors.js';
import { selectLineDecorations } from './sceneEditor.store.js';

const NONE = Object.freeze({
  subscribe: () => () => {},
  start: async () => true,
  release: async () => {},
  restoreAfterFullPreview: async () => true,
  renderSceneState: async () => {},
  storeLineChanges: () => {},
});

/** A preview controller for one mounted page; the inert one when the page has no graphics service. */
export function createPagePreview(deps) {
  const { store, subject, graphicsService, projectService, appService } = deps;
  if (!graphicsService || !subject?.pipe) return NONE;
  const state = () => store.getState();
  const page = {
    getProjectData: () => selectProjectData({ state: state() }),
    getSelection: () => ({ sceneId: state().sceneId, sectionId: state().selectedSectionId, lineId: state().selectedLineId }),
    getSectionLines: () => selectSelectedSection({ state: state() })?.lines ?? [],
    isMuted: () => state().isMuted === true,
    isLoading: () => state().isScenePageLoading === true,
    isFullPreviewOpen: () => state().previewVisible === true,
    getTemporaryPresentationState: () => state().temporaryPresentationState,
    getEffectivePresentationState: () => selectEffectivePresentationState({ state: state() }),
    setPresentationState: (presentationState) => store.patchState({ presentationState: presentationState ?? {} }),
    setSectionLineChanges: (sectionLineChanges) => store.patchState({ sectionLineChanges: sectionLineChanges ?? {} }),
    getLineDecorations: () => selectLineDecorations({ state: state() }),
    setAssetLoading: (flag) => store.patchState({ isSceneAssetLoading: flag === true }),
    selectLine: (lineId) => store.patchState({ selectedLineId: lineId }),
    render: () => deps.render(),
    scrollLineIntoView: (lineId) => deps.refs?.linesEditor?.scrollLineIntoView?.({ lineId }),
    getCanvasElement: () => deps.refs?.previewCanvasHost ?? null,
  };
  return createScenePreviewController({ subject, graphicsService, projectService, appService, page });
}
