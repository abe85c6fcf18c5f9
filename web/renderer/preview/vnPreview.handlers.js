// The story preview's life: Escape on the window closes it; mounting loads the
// chosen scene and the scenes it leads to from the repository, starts the
// renderer and the engine there, and loads more scenes and files as the story
// moves (interactions, line changes, a prefetch chain per scene entered). The
// clean-up destroys the graphics service's renderer and engine.
import { toEngineProjectData } from '../../project/model/engineData.js';
import {
  collectLayoutAssets, collectScenesAssets, getActionLinkedSceneIds, getLinkedSceneIds, getReferencedLayoutIds,
  getReferencedSceneIds, getSceneIdsToLoad, resolveEventPlaceholders,
} from '../../project/model/preload.js';
import { prepareSaveSlotActions } from '../saveSlots.js';
import { reportedPointer } from '../service/renderReport.js';
import { applyStartOverride, collectIdsUnder, findMissingSceneData, sceneOfSection } from './sceneData.js';

const PREVIEW_ASSETS_FAILED = { message: 'Failed to load some preview assets', title: 'Warning' };
const FRAME_FALLBACK_MS = 32;

// One runtime per mounted preview, found through its bound store.
const runtimes = new WeakMap();

function runtimeOf(deps) {
  let runtime = runtimes.get(deps.store);
  if (!runtime) {
    runtime = {
      projectData: null, loadedSceneIds: new Set(), repository: null, mounted: true, engineStarted: false, prefetched: new Set(),
      prefetchChain: Promise.resolve(), lastLineKey: null, lastSceneId: null,
    };
    runtimes.set(deps.store, runtime);
  }
  return runtime;
}

// Two frames, so the first render is on screen; a fixed wait where frames never come.
const twoFrames = () => new Promise((resolve) => {
  if (typeof requestAnimationFrame !== 'function') setTimeout(resolve, FRAME_FALLBACK_MS);
  else requestAnimationFrame(() => requestAnimationFrame(() => resolve()));
});

const convert = (state, props) => applyStartOverride(toEngineProjectData(state, { initialSceneId: props.sceneId || undefined }), props);

async function ensureSceneData(deps, { sceneIds = [], sectionIds = [] }, { overlay = false } = {}) {
  const runtime = runtimeOf(deps);
  const missing = findMissingSceneData(runtime.projectData, runtime.loadedSceneIds, { sceneIds, sectionIds });
  if (missing.sceneIds.length === 0 && missing.sectionIds.length === 0) return;
  if (overlay) {
    deps.store.setAssetLoading({ isLoading: true });
    deps.render();
  }
  try {
    const state = await runtime.repository.getContextState({
      sceneIds: [...runtime.loadedSceneIds, ...missing.sceneIds], sectionIds: missing.sectionIds,
    });
    if (!runtime.mounted) return;
    const projectData = convert(state, deps.props);
    for (const id of missing.sceneIds) runtime.loadedSceneIds.add(id);
    for (const id of sectionIds) {
      const holder = sceneOfSection(projectData, id);
      if (holder !== undefined) runtime.loadedSceneIds.add(holder);
    }
    runtime.projectData = projectData;
    // before the preview's own engine starts, the service may still hold another page's
    if (runtime.engineStarted) deps.graphicsService.engineHandleActions({ updateProjectData: { projectData } }, undefined, { suppressRenderEffects: true });
  } finally {
    if (overlay && runtime.mounted) {
      deps.store.setAssetLoading({ isLoading: false });
      deps.render();
    }
  }
}

async function loadFiles(deps, assets, { overlay = false, sceneIds = [] } = {}) {
  const runtime = runtimeOf(deps);
  const { store, graphicsService, projectService } = deps;
  const files = assets.filter((asset) => !store.selectHasLoadedAssetFileId({ fileId: asset.url }));
  if (files.length === 0 && sceneIds.every((sceneId) => store.selectHasLoadedAssetSceneId({ sceneId }))) return;
  const showOverlay = overlay && files.length > 0;
  if (showOverlay) {
    store.setAssetLoading({ isLoading: true });
    deps.render();
  }
  try {
    const entries = await Promise.all(files.map(async (asset) => {
      const content = await projectService.getFileContent(asset.url);
      return [asset.url, { url: content?.url, type: asset.type || content?.type || 'image/png' }];
    }));
    if (!runtime.mounted) return;
    if (entries.length > 0) await graphicsService.loadAssets(Object.fromEntries(entries));
    if (!runtime.mounted) return;
    store.markAssetFileIdsLoaded({ fileIds: files.map((asset) => asset.url) });
    store.markAssetSceneIdsLoaded({ sceneIds });
  } catch (error) {
    if (runtime.mounted) {
      deps.appService?.showAlert?.({ ...PREVIEW_ASSETS_FAILED });
      console.error('[vnPreview] Failed to load scene assets:', error);
    }
  } finally {
    if (showOverlay && runtime.mounted) {
      store.setAssetLoading({ isLoading: false });
      deps.render();
    }
  }
}

function loadSceneFiles(deps, sceneIds, { overlay = false } = {}) {
  const { projectData } = runtimeOf(deps);
  const present = sceneIds.filter((id) => Object.hasOwn(projectData?.story?.scenes ?? {}, id));
  return loadFiles(deps, collectScenesAssets(projectData, present), { overlay, sceneIds: present });
}

/** The scenes the given scenes lead to, without the given ones. */
function linkedScenesOf(projectData, sceneIds) {
  const out = new Set();
  for (const id of sceneIds) for (const linked of getLinkedSceneIds(projectData, id)) if (!sceneIds.includes(linked)) out.add(linked);
  return [...out];
}

async function loadScenesAndTheirTargets(deps, sceneIds) {
  await loadSceneFiles(deps, sceneIds);
  await loadSceneFiles(deps, linkedScenesOf(runtimeOf(deps).projectData, sceneIds));
}

function prefetch(deps, sceneId) {
  const runtime = runtimeOf(deps);
  if (runtime.prefetched.has(sceneId)) return;
  runtime.prefetched.add(sceneId);
  runtime.prefetchChain = runtime.prefetchChain.then(async () => {
    if (!runtime.mounted) return;
    try {
      const targets = getLinkedSceneIds(runtime.projectData, sceneId);
      if (targets.length === 0) return;
      await ensureSceneData(deps, { sceneIds: targets });
      await loadScenesAndTheirTargets(deps, targets);
    } catch (error) {
      runtime.prefetched.delete(sceneId);
      console.error('[vnPreview] Failed to prefetch scene targets:', error);
    }
  });
}

function onRenderState(deps, report) {
  const runtime = runtimeOf(deps);
  if (!runtime.mounted) return;
  const pointer = reportedPointer(report);
  if (!pointer) return;
  const { sectionId, lineId } = pointer;
  const lineKey = `${sectionId}:${lineId}`;
  if (lineKey !== runtime.lastLineKey) {
    runtime.lastLineKey = lineKey;
    deps.dispatchEvent(new CustomEvent('current-line-changed', { detail: { sectionId, lineId }, bubbles: true, composed: true }));
  }
  const sceneId = sceneOfSection(runtime.projectData, sectionId);
  if (sceneId !== undefined && sceneId !== runtime.lastSceneId) {
    runtime.lastSceneId = sceneId;
    prefetch(deps, sceneId);
  }
}

/** The graphics service's hook: actions made ready, and what they lead to loaded, before the engine runs them. */
function interactionHook(deps) {
  return async (actions, eventContext) => {
    const runtime = runtimeOf(deps);
    const { eventData, preparedActions, resolvedActions } = await prepareSaveSlotActions({
      actions, eventContext, graphicsService: deps.graphicsService, canvasRoot: deps.refs.canvas,
      resolveEventBindings: resolveEventPlaceholders,
    });
    if (!runtime.mounted) return preparedActions;
    await ensureSceneData(deps, {
      sceneIds: collectIdsUnder('sceneId', resolvedActions, eventData),
      sectionIds: collectIdsUnder('sectionId', resolvedActions, eventData),
    }, { overlay: true });
    const { projectData } = runtime;
    const layoutIds = [...new Set([...getReferencedLayoutIds(resolvedActions, projectData), ...getReferencedLayoutIds(eventData, projectData)])];
    if (layoutIds.length > 0) await loadFiles(deps, collectLayoutAssets(projectData, layoutIds));
    const reached = [...new Set([
      ...getActionLinkedSceneIds(resolvedActions, projectData), ...getActionLinkedSceneIds(eventData, projectData),
      ...getReferencedSceneIds(resolvedActions, projectData), ...getReferencedSceneIds(eventData, projectData),
    ])];
    if (reached.length > 0) await loadScenesAndTheirTargets(deps, reached);
    return preparedActions;
  };
}

export function handleBeforeMount(deps) {
  const runtime = runtimeOf(deps);
  runtime.mounted = true;
  const onKeyDown = (event) => {
    if (event.key !== 'Escape') return;
    event.preventDefault();
    event.stopPropagation();
    event.stopImmediatePropagation();
    deps.dispatchEvent(new CustomEvent('close', { bubbles: true, composed: true }));
  };
  window.addEventListener('keydown', onKeyDown, true);
  return () => {
    runtime.mounted = false;
    runtimes.delete(deps.store);
    deps.store.setAssetLoading({ isLoading: false });
    deps.store.setPreviewReady({ isPreviewReady: false });
    deps.store.resetAssetLoadCache();
    Promise.resolve(deps.graphicsService?.destroy?.()).catch((error) => console.error('[vnPreview] Failed to destroy graphics runtime:', error));
    window.removeEventListener('keydown', onKeyDown, true);
  };
}

export async function handleAfterMount(deps) {
  try {
    await startPreview(deps);
  } catch (error) {
    console.error('[vnPreview] Failed to start preview:', error);
  }
}

async function startPreview(deps) {
  const { store, props, graphicsService, projectService, refs } = deps;
  const runtime = runtimeOf(deps);
  const surface = refs.previewSurface;
  surface?.focus?.({ preventScroll: true });
  if (typeof requestAnimationFrame === 'function') {
    requestAnimationFrame(() => { if (surface?.isConnected) surface.focus({ preventScroll: true }); });
  }

  runtime.repository = await projectService.ensureRepository();
  graphicsService.setEngineAudioMuted(false);
  store.setPreviewReady({ isPreviewReady: false });
  const sceneId = typeof props.sceneId === 'string' && props.sceneId !== '' ? props.sceneId : undefined;
  const state = sceneId ? await runtime.repository.getContextState({ sceneIds: [sceneId] }) : runtime.repository.getState();
  if (!runtime.mounted) return;
  runtime.projectData = convert(state, props);
  const scenesToLoad = getSceneIdsToLoad(runtime.projectData, sceneId);
  runtime.loadedSceneIds = new Set(sceneId ? [sceneId] : []);
  await ensureSceneData(deps, { sceneIds: scenesToLoad });
  if (!runtime.mounted) return;

  const { screen } = runtime.projectData;
  store.setProjectResolution({ projectResolution: { width: screen?.width, height: screen?.height } });
  deps.render();
  await graphicsService.init({ canvas: refs.canvas, beforeHandleActions: interactionHook(deps), width: screen.width, height: screen.height });
  if (!runtime.mounted) return;
  store.resetAssetLoadCache();
  store.setAssetLoading({ isLoading: false });

  await loadSceneFiles(deps, scenesToLoad, { overlay: true });
  if (!runtime.mounted) return;
  loadSceneFiles(deps, linkedScenesOf(runtime.projectData, scenesToLoad));

  graphicsService.initQuillEngine(runtime.projectData, { onRenderState: (payload) => onRenderState(deps, payload) });
  runtime.engineStarted = true;
  await twoFrames();
  if (!runtime.mounted) return;
  store.setPreviewReady({ isPreviewReady: true });
  deps.render();
}
