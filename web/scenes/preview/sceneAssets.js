// The preview's asset cache and the loads through it. Overlapping requests
// share loads through `pendingFileLoads`; a key counts as loaded only while the
// renderer still holds it, so a dropped file is loaded again.
import { collectLayoutAssets, collectScenesAssets, getLinkedSceneIds } from '../../project/model/preload.js';

export const SCENE_ASSETS_FAILED = Object.freeze({ title: 'Warning', message: 'Failed to load some scene assets' });
const FILE_RESOURCE_KINDS = ['sounds', 'images', 'videos', 'fonts'];

export const createAssetCache = () => ({ sceneIds: new Set(), pendingSceneIds: new Set(), fileIds: new Set(), pendingFileLoads: new Map() });

/** The `fileType` of the project resource that holds the file, if any. */
export function resourceFileType(projectData, fileId) {
  const resources = projectData?.resources ?? {};
  for (const kind of FILE_RESOURCE_KINDS) {
    for (const item of Object.values(resources[kind] ?? {})) {
      if (item && item.fileId === fileId && typeof item.fileType === 'string' && item.fileType !== '') return item.fileType;
    }
  }
  return undefined;
}

/**
 * @param {{graphicsService: object, projectService: object, appService?: object, getProjectData: () => object,
 *   setAssetLoading: (flag: boolean) => void, render: () => void, logger?: Console}} deps
 */
export function createSceneAssetLoader({ graphicsService, projectService, appService, getProjectData, setAssetLoading, render, logger = console }) {
  let cache = createAssetCache();

  const isLoaded = (key) => {
    if (!cache.fileIds.has(key)) return false;
    if (graphicsService.hasLoadedAsset?.(key)) return true;
    cache.fileIds.delete(key);
    return false;
  };

  // One load of the given assets: each key maps to it while it runs.
  function startLoad(projectData, assets) {
    const own = cache;
    const run = (async () => {
      const entries = [];
      for (const asset of assets) {
        try {
          const content = await projectService.getFileContent(asset.url);
          if (!content?.url) throw Object.assign(new Error('no file url'), { code: 'file_missing' });
          entries.push([asset.url, { url: content.url, type: resourceFileType(projectData, asset.url) ?? asset.type ?? 'image/png' }]);
        } catch (error) {
          logger.error(`Failed to load file ${asset.url}:`, error);
        }
      }
      if (entries.length > 0) await graphicsService.loadAssets(Object.fromEntries(entries));
      for (const [key] of entries) own.fileIds.add(key);
    })();
    for (const asset of assets) own.pendingFileLoads.set(asset.url, run);
    const forget = () => { for (const asset of assets) if (own.pendingFileLoads.get(asset.url) === run) own.pendingFileLoads.delete(asset.url); };
    run.then(forget, forget);
    return run;
  }

  /** Splits assets into keys to load and loads to wait for. */
  function plan(assets) {
    const toLoad = [];
    const waits = new Set();
    for (const asset of assets) {
      if (isLoaded(asset.url)) continue;
      const pending = cache.pendingFileLoads.get(asset.url);
      if (pending) waits.add(pending);
      else toLoad.push(asset);
    }
    return { toLoad, waits: [...waits] };
  }

  async function loadSceneAssets(sceneIds, { showLoading = true } = {}) {
    const projectData = getProjectData();
    const scenes = projectData?.story?.scenes ?? {};
    const ids = [...new Set(Array.isArray(sceneIds) ? sceneIds : [])].filter((id) => typeof id === 'string' && Object.hasOwn(scenes, id));
    if (ids.length === 0) return;
    const { toLoad, waits } = plan(collectScenesAssets(projectData, ids));
    const fresh = ids.filter((id) => !cache.sceneIds.has(id) && !cache.pendingSceneIds.has(id));
    if (toLoad.length === 0 && waits.length === 0 && fresh.length === 0) return;
    const overlay = showLoading && toLoad.length > 0;
    if (overlay) {
      setAssetLoading(true);
      render();
    }
    const own = cache;
    for (const id of fresh) own.pendingSceneIds.add(id);
    try {
      const loads = toLoad.length > 0 ? [startLoad(projectData, toLoad)] : [];
      await Promise.all([...loads, ...waits]);
      for (const id of fresh) {
        own.pendingSceneIds.delete(id);
        own.sceneIds.add(id);
      }
    } catch (error) {
      for (const id of fresh) own.pendingSceneIds.delete(id);
      appService?.showAlert?.({ ...SCENE_ASSETS_FAILED });
      logger.error('[sceneEditor] Failed to load scene assets:', error);
    } finally {
      if (overlay) {
        setAssetLoading(false);
        render();
      }
    }
  }

  /** The scenes the given scenes lead to, loaded without overlay. */
  function preloadLinkedSceneAssets(sceneIds) {
    const projectData = getProjectData();
    const linked = new Set();
    for (const id of Array.isArray(sceneIds) ? sceneIds : []) for (const target of getLinkedSceneIds(projectData, id)) linked.add(target);
    return loadSceneAssets([...linked], { showLoading: false });
  }

  /** Files of layouts, without alert or overlay; failures only logged. */
  async function loadLayoutAssets(layoutIds) {
    const projectData = getProjectData();
    const { toLoad, waits } = plan(collectLayoutAssets(projectData, layoutIds));
    try {
      await Promise.all([...(toLoad.length > 0 ? [startLoad(projectData, toLoad)] : []), ...waits]);
    } catch (error) {
      logger.error('[sceneEditor] Failed to load layout assets:', error);
    }
  }

  /** Files of an actions object (a temporary presentation state), without overlay; throws on failure. */
  async function loadActionAssets(assets) {
    const projectData = getProjectData();
    const { toLoad, waits } = plan(assets);
    await Promise.all([...(toLoad.length > 0 ? [startLoad(projectData, toLoad)] : []), ...waits]);
  }

  return {
    loadSceneAssets,
    preloadLinkedSceneAssets,
    loadLayoutAssets,
    loadActionAssets,
    reset() { cache = createAssetCache(); },
    snapshot: () => cache,
  };
}
