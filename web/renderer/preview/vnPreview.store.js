// State of the story preview: the loading overlay, readiness, the scenes and
// files already loaded into the renderer, and the resolution that sizes the
// canvas box.
import { DEFAULT_PROJECT_RESOLUTION, formatResolutionAspect, requireProjectResolution } from '../../project/model/resolution.js';

const emptyCache = () => ({ sceneIds: [], fileIds: [] });
const isIdList = (value) => Array.isArray(value) && value.every((id) => typeof id === 'string');
const isCache = (cache) => cache !== null && typeof cache === 'object' && isIdList(cache.sceneIds) && isIdList(cache.fileIds);

export const createInitialState = () => ({
  isAssetLoading: false,
  isPreviewReady: false,
  assetLoadCache: emptyCache(),
  projectResolution: { ...DEFAULT_PROJECT_RESOLUTION },
});

export const setAssetLoading = ({ state }, { isLoading } = {}) => { state.isAssetLoading = isLoading === true; };
export const setPreviewReady = ({ state }, { isPreviewReady } = {}) => { state.isPreviewReady = isPreviewReady === true; };
export const resetAssetLoadCache = ({ state }) => { state.assetLoadCache = emptyCache(); };

export const setProjectResolution = ({ state }, { projectResolution } = {}) => {
  state.projectResolution = requireProjectResolution(projectResolution, 'Project resolution');
};

function markLoaded(state, field, ids) {
  if (!isCache(state.assetLoadCache)) state.assetLoadCache = emptyCache();
  const list = state.assetLoadCache[field];
  for (const id of Array.isArray(ids) ? ids : []) if (typeof id === 'string' && id !== '' && !list.includes(id)) list.push(id);
}

export const markAssetFileIdsLoaded = ({ state }, { fileIds } = {}) => markLoaded(state, 'fileIds', fileIds);
export const markAssetSceneIdsLoaded = ({ state }, { sceneIds } = {}) => markLoaded(state, 'sceneIds', sceneIds);

export const selectAssetLoadCache = ({ state }) => (isCache(state.assetLoadCache) ? state.assetLoadCache : emptyCache());
export const selectHasLoadedAssetFileId = (ctx, { fileId } = {}) => selectAssetLoadCache(ctx).fileIds.includes(fileId);
export const selectHasLoadedAssetSceneId = (ctx, { sceneId } = {}) => selectAssetLoadCache(ctx).sceneIds.includes(sceneId);

export const selectViewData = ({ state, props }) => ({
  sceneId: props?.sceneId ?? '',
  sectionId: props?.sectionId ?? '',
  lineId: props?.lineId ?? '',
  isAssetLoading: state.isAssetLoading === true,
  isPreviewReady: state.isPreviewReady === true,
  canvasAspectRatio: formatResolutionAspect(state.projectResolution),
});
