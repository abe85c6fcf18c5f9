// The scene editor's live preview. One controller per page instance drives the
// one graphics service of the application: it starts the engine once on
// project data whose story begins at the selected line, and after each change
// has that engine start its story anew there, from what it holds (the data
// shares every unchanged line, so nothing is copied whole and only the lines
// from the edited one on are folded again); it paints that state on the page's
// canvas and keeps preview and selection in step.
//
// Timing: "sceneEditor.renderCanvas" is debounced 50 ms (the last payload of a
// burst passes) into a latest-wins runner, so one render runs at a time and
// only the newest waiting payload runs next; a failed render is logged and the
// runner carries on. The engine's line reports are throttled 50 ms (leading and
// trailing) and move the selection only through the line-advance guard, which
// a click or wheel on the canvas arms for 1200 ms.
//
// The page hands in a small adapter (`page`, below) instead of its store, so the
// controller reads the selection and writes the few fields it owns through it.
import { isPlainObject } from '../../values/values.js';
import { Subject, debounceTime, filter, map, throttleTime, asyncScheduler } from 'rxjs';
import {
  collectActionAssets, getActionLinkedSceneIds, getReferencedLayoutIds, getReferencedSceneIds, getSceneIdsToLoad,
  resolveEventPlaceholders,
} from '../../project/model/preload.js';
import { normalizeLineActions } from '../../project/model/lineActions.js';
import { prepareSaveSlotActions } from '../../renderer/saveSlots.js';
import { reportedPointer } from '../../renderer/service/renderReport.js';
import { buildPreviewProjectData, overlayLineActions, summarizeStoryStart } from './previewData.js';
import { armGuard, checkGuard } from './lineAdvanceGuard.js';
import { createLatestWinsRunner } from './latestWinsRunner.js';
import { createSceneAssetLoader } from './sceneAssets.js';
import { createPerfLog } from './perfLog.js';
import { INVALID_ACTION_PAYLOAD, cloneOrReport } from './nonCloneable.js';
import { rightRowSignature } from '../documentEditor/gutters.js';

export const RENDER_CANVAS = 'sceneEditor.renderCanvas';
export const CANVAS_MOUNTED = 'sceneEditor.canvasMounted';
export const RUNTIME_LINE_CHANGED = 'sceneEditor.runtimeCurrentLineChanged';
export const CANVAS_MOUNT_FAILED = 'Scene editor canvas failed to mount';

const isNonEmptyObject = (v) => isPlainObject(v) && Object.keys(v).length > 0;
const mountError = () => Object.assign(new Error(CANVAS_MOUNT_FAILED), { code: 'canvas_mount_failed' });
const errorMessage = (error) => (error instanceof Error && error.message ? error.message : String(error));

/**
 * @typedef {object} PreviewPage  what the controller needs of the page
 * @property {() => object} getProjectData engine project data with the draft applied (`selectProjectData`)
 * @property {() => {sceneId?: string, sectionId?: string, lineId?: string}} getSelection
 * @property {() => Array<{id: string, actions?: object}>} getSectionLines lines of the selected section (`selectScene`)
 * @property {() => boolean} isMuted
 * @property {() => boolean} isLoading `isScenePageLoading`
 * @property {() => boolean} isFullPreviewOpen `previewVisible`
 * @property {() => object} getTemporaryPresentationState
 * @property {() => object} getEffectivePresentationState
 * @property {(state: object) => void} setPresentationState
 * @property {(changes: unknown) => void} setSectionLineChanges
 * @property {() => unknown[]} [getLineDecorations] the editor's line decorations, the same entries while unchanged
 * @property {(flag: boolean) => void} setAssetLoading `isSceneAssetLoading`
 * @property {(lineId: string) => void} selectLine sets the selected line (and its presentation state)
 * @property {() => void} render
 * @property {(lineId: string) => void} scrollLineIntoView
 * @property {() => (HTMLElement & {getCanvasRoot?: () => HTMLElement|null}) | null} getCanvasElement the `qmw-scene-editor-preview-canvas`
 */

/**
 * @param {{subject: {dispatch: Function, pipe: Function}, graphicsService: object, projectService: object,
 *   appService?: {showAlert?: Function}, page: PreviewPage, scheduler?: import('rxjs').SchedulerLike,
 *   now?: () => number, win?: object, logger?: Console}} deps
 */
// Whether two lists of line decorations draw the same gutters (a typed line gets a new entry that looks the same).
const drawnAs = (d) => `${d?.lineNumber}|${d?.characterFileId ?? ''}|${rightRowSignature(d)}`;
const sameEntries = (a, b) => a === b
  || (Array.isArray(a) && Array.isArray(b) && a.length === b.length && a.every((entry, i) => entry === b[i] || drawnAs(entry) === drawnAs(b[i])));

export function createScenePreviewController(deps) {
  const { subject, graphicsService, projectService, appService, page, scheduler = asyncScheduler, now = () => Date.now(), logger = console } = deps;
  const win = deps.win ?? globalThis.window;
  const perf = createPerfLog({ win, logger });
  const runtime = { released: false, engine: null, previewData: null, guard: null, startTimer: null, lastTrackedKey: null, canvasCleanup: null, reportedTemporary: null };
  const assets = createSceneAssetLoader({
    graphicsService, projectService, appService, logger,
    getProjectData: () => runtime.previewData ?? page.getProjectData(),
    setAssetLoading: (flag) => page.setAssetLoading(flag),
    render: () => page.render(),
  });

  const alertError = (message) => appService?.showAlert?.({ title: 'Error', message });
  const canvasRoot = () => page.getCanvasElement()?.getCanvasRoot?.() ?? null;

  const frame = () => new Promise((resolve) => {
    if (typeof win?.requestAnimationFrame === 'function') win.requestAnimationFrame(() => resolve());
    else setTimeout(resolve, 16);
  });

  async function waitForCanvasRoot(frames) {
    for (let i = 0; ; i += 1) {
      const root = canvasRoot();
      if (root?.isConnected) return root;
      if (i >= frames) return null;
      await frame();
    }
  }

  function preparePreviewData() {
    const selection = page.getSelection() ?? {};
    runtime.previewData = buildPreviewProjectData(page.getProjectData(), selection);
    return { selection, projectData: runtime.previewData };
  }

  // ------------------------------------------------------------ line tracker

  function trackLine(report) {
    const pointer = reportedPointer(report);
    if (!pointer) return;
    const key = JSON.stringify([pointer.sectionId, pointer.lineId]);
    if (key === runtime.lastTrackedKey) return;
    runtime.lastTrackedKey = key;
    subject.dispatch(RUNTIME_LINE_CHANGED, { sectionId: pointer.sectionId, lineId: pointer.lineId });
  }

  // The engine this controller started goes on from the state it holds; another one (the full
  // preview's, or none after a teardown) is replaced by a fresh start.
  function startEngine(projectData) {
    try {
      if (runtime.engine && graphicsService.followQuillEngine?.(runtime.engine, projectData) === true) return;
      runtime.engine = graphicsService.initQuillEngine(projectData, { enableGlobalKeyboardBindings: false, suppressRenderEffects: true, onRenderState: trackLine }) ?? null;
    } catch (error) {
      logger.error('[sceneEditor] QuillEngine init failed', summarizeStoryStart(projectData), error);
      throw error;
    }
  }

  // ------------------------------------------------------------ scene state

  async function renderSceneState({ skipAnimations = true } = {}) {
    const t0 = perf.now();
    const steps = {};
    let t = t0;
    const step = (name) => { steps[name] = perf.since(t); t = perf.now(); };
    const { selection, projectData } = preparePreviewData();
    const muted = page.isMuted() === true;
    graphicsService.setEngineAudioMuted(muted);
    step('projectData');
    // a story started anew reports its first line again
    runtime.lastTrackedKey = null;
    startEngine(projectData);
    step('engineStart');
    page.setPresentationState(graphicsService.engineSelectPresentationState() ?? {});
    step('presentationState');
    let temporary = page.getTemporaryPresentationState();
    if (isNonEmptyObject(temporary)) {
      const cloned = cloneOrReport(temporary, 'temporary presentation state', logger);
      // one alert per bad state, not one per repaint
      if (!cloned.ok && runtime.reportedTemporary !== temporary) alertError(INVALID_ACTION_PAYLOAD);
      runtime.reportedTemporary = cloned.ok ? null : temporary;
      temporary = cloned.value;
    }
    if (isNonEmptyObject(temporary)) {
      try {
        await assets.loadActionAssets(collectActionAssets(projectData, temporary));
      } catch (error) {
        appService?.showAlert?.({ title: 'Warning', message: 'Failed to load some scene assets' });
        logger.error('[sceneEditor] Failed to load temporary scene assets:', error);
      }
      runtime.lastTrackedKey = null;
      startEngine(overlayLineActions(projectData, { sceneId: selection.sceneId, sectionId: selection.sectionId, lineId: selection.lineId }, temporary));
    }
    step('temporaryState');
    const renderState = graphicsService.engineSelectRenderState();
    step('renderStateSelection');
    if (!renderState) {
      perf.log('render-state.missing-render-state', { ...selection });
      return;
    }
    if (!muted) await graphicsService.ensureAudioAssetsLoaded(audioSourcesOf(renderState));
    step('audio');
    const root = await waitForCanvasRoot(2);
    if (root) graphicsService.attachCanvas(root);
    graphicsService.engineRenderCurrentState({ skipAudio: muted, skipAnimations });
    step('canvasPaint');
    graphicsService.engineHandleActions({ setNextLineConfig: { auto: { enabled: false } } }, undefined, { suppressRenderEffects: true });
    step('nextLineSetting');
    if (perf.enabled()) {
      perf.log('render-state.complete', {
        durationMs: perf.since(t0), steps, ...selection, skipAnimations, muted,
        elementCount: countElements(renderState.elements), animationCount: Array.isArray(renderState.animations) ? renderState.animations.length : 0,
        audioCount: audioSourcesOf(renderState).length,
      });
    }
  }

  function storeLineChanges() {
    const { sectionId } = page.getSelection() ?? {};
    page.setSectionLineChanges(graphicsService.engineSelectSectionLineChanges({ sectionId, includePresentationState: true }));
  }

  // ------------------------------------------------------------ interaction hook

  async function beforeHandleActions(actions, eventContext) {
    const { eventData, preparedActions, resolvedActions } = await prepareSaveSlotActions({
      actions, eventContext, graphicsService, canvasRoot: canvasRoot(), resolveEventBindings: resolveEventPlaceholders,
    });
    if (runtime.released) return preparedActions;
    const projectData = runtime.previewData ?? page.getProjectData();
    const layoutIds = [...new Set([...getReferencedLayoutIds(resolvedActions, projectData), ...getReferencedLayoutIds(eventData, projectData)])];
    if (layoutIds.length > 0) await assets.loadLayoutAssets(layoutIds);
    const scenes = [...new Set([
      ...getActionLinkedSceneIds(resolvedActions, projectData), ...getActionLinkedSceneIds(eventData, projectData),
      ...getReferencedSceneIds(resolvedActions, projectData), ...getReferencedSceneIds(eventData, projectData),
    ])];
    if (scenes.length > 0) {
      await assets.loadSceneAssets(scenes, { showLoading: false });
      await assets.preloadLinkedSceneAssets(scenes);
    }
    return preparedActions;
  }

  // ------------------------------------------------------------ start and hand-over

  async function mountAndPaint(sceneIds) {
    const root = await waitForCanvasRoot(10);
    if (!root) throw mountError();
    if (runtime.released) return;
    subject.dispatch(CANVAS_MOUNTED, { canvasRoot: root });
    const { width, height } = runtime.previewData?.screen ?? {};
    await graphicsService.init({ canvas: root, beforeHandleActions, width, height });
    if (runtime.released) return;
    await assets.loadSceneAssets(sceneIds, { showLoading: false });
    assets.preloadLinkedSceneAssets(sceneIds).catch((error) => logger.error('[sceneEditor] Failed to preload linked scenes:', error));
    await renderSceneState({ skipAnimations: true });
    storeLineChanges();
  }

  // Failures are reported here so the page can always clear its loading state.
  async function guarded(what, fn) {
    try {
      await fn();
      return true;
    } catch (error) {
      logger.error(`[sceneEditor] ${what}:`, error);
      if (!runtime.released) alertError(errorMessage(error));
      return false;
    }
  }

  /** Starts the preview after mount; resolves false (logged, alerted) when it cannot. */
  function start() {
    return guarded('Failed to start scene preview', async () => {
      assets.reset();
      page.setAssetLoading(false);
      const { selection, projectData } = preparePreviewData();
      const sceneIds = getSceneIdsToLoad(projectData, selection.sceneId);
      page.render();
      await mountAndPaint(sceneIds);
      clearTimeout(runtime.startTimer);
      runtime.startTimer = setTimeout(() => {
        runtime.startTimer = null;
        if (!runtime.released && !page.isFullPreviewOpen()) subject.dispatch(RENDER_CANVAS, {});
      }, 1000);
    });
  }

  /** After the full preview closed (the page has hidden it): the editor preview on its own canvas again. */
  function restoreAfterFullPreview() {
    return guarded('Failed to restore scene preview', async () => {
      page.render();
      assets.reset();
      const { selection, projectData } = preparePreviewData();
      await mountAndPaint(getSceneIdsToLoad(projectData, selection.sceneId));
    });
  }

  // ------------------------------------------------------------ render on request

  async function renderPreviewCanvas(payload = {}) {
    if (runtime.released || page.isLoading() || page.isFullPreviewOpen() || !canvasRoot()?.isConnected) return;
    const t0 = perf.now();
    const { skipRender = false, syncPresentationState = false, skipAnimations = true } = isPlainObject(payload) ? payload : {};
    const { selection, projectData } = preparePreviewData();
    const sceneIds = getSceneIdsToLoad(projectData, selection.sceneId);
    const watch = skipRender && syncPresentationState;
    const before = watch ? JSON.stringify(page.getEffectivePresentationState() ?? {}) : undefined;
    let t = perf.now();
    await assets.loadSceneAssets(sceneIds, { showLoading: false });
    assets.preloadLinkedSceneAssets(sceneIds).catch((error) => logger.error('[sceneEditor] Failed to preload linked scenes:', error));
    const assetMs = perf.since(t);
    t = perf.now();
    await renderSceneState({ skipAnimations });
    const sceneStateMs = perf.since(t);
    t = perf.now();
    const decorationsBefore = page.getLineDecorations?.();
    storeLineChanges();
    const decorationsChanged = !sameEntries(decorationsBefore, page.getLineDecorations?.());
    const lineChangesMs = perf.since(t);
    t = perf.now();
    if (!skipRender) page.render();
    // the gutters show what the lines do: new decorations are drawn even when the page need not be
    else if (decorationsChanged || (watch && JSON.stringify(page.getEffectivePresentationState() ?? {}) !== before)) page.render();
    perf.log('render-canvas.complete', {
      durationMs: perf.since(t0), assetMs, sceneStateMs, lineChangesMs, pageRenderMs: perf.since(t), sceneIds, payload,
    });
  }

  // ------------------------------------------------------------ guard and selection

  const lineIdsOf = () => (page.getSectionLines() ?? []).map((line) => line?.id).filter((id) => typeof id === 'string');

  function armFor(direction) {
    const { sectionId, lineId } = page.getSelection() ?? {};
    runtime.guard = direction ? armGuard(direction, { lineIds: lineIdsOf(), sectionId, lineId, now: now() }) : null;
  }

  function onRuntimeLineChanged(payload) {
    const { sectionId, lineId } = page.getSelection() ?? {};
    const verdict = checkGuard(runtime.guard, payload, { sectionId, lineId, lineIds: lineIdsOf(), now: now() });
    runtime.guard = verdict.guard;
    if (!verdict.allowed) return;
    page.selectLine(payload.lineId);
    page.render();
    page.scrollLineIntoView(payload.lineId);
  }

  async function moveSelectionAndPaint(lineId) {
    page.selectLine(lineId);
    page.render();
    page.scrollLineIntoView(lineId);
    await renderSceneState({ skipAnimations: true });
  }

  /** A click or wheel down: lines held by a screen animation move on here, the others through the engine. */
  async function advanceManually(rememberedLineId) {
    const { lineId } = page.getSelection() ?? {};
    if (lineId === undefined || lineId !== rememberedLineId) return;
    const lines = page.getSectionLines() ?? [];
    const index = lines.findIndex((line) => line?.id === lineId);
    if (index < 0) return;
    const actions = normalizeLineActions(isPlainObject(lines[index].actions) ? lines[index].actions : {});
    if (actions?.screen?.animations?.resourceId === undefined) return;
    const next = lines[index + 1];
    if (!next) return;
    await moveSelectionAndPaint(next.id);
  }

  async function stepBack(rememberedLineId) {
    const { lineId } = page.getSelection() ?? {};
    if (lineId === undefined || lineId !== rememberedLineId) return;
    const ids = lineIdsOf();
    const index = ids.indexOf(lineId);
    if (index < 0) return;
    await moveSelectionAndPaint(ids[Math.max(0, index - 1)]);
  }

  // ------------------------------------------------------------ canvas listeners

  function focusedInput(doc) {
    let active = doc?.activeElement;
    while (active?.shadowRoot?.activeElement) active = active.shadowRoot.activeElement;
    if (!active || active === doc.body) return null;
    const tag = active.tagName;
    return tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT' || active.isContentEditable ? active : null;
  }

  function syntheticPointerMove(event) {
    const init = {
      bubbles: true, composed: true, cancelable: true, button: 0, buttons: 0,
      clientX: event.clientX, clientY: event.clientY, screenX: event.screenX, screenY: event.screenY,
    };
    const Pointer = win?.PointerEvent;
    return typeof Pointer === 'function'
      ? new Pointer('pointermove', { ...init, pointerId: 1, pointerType: 'mouse' })
      : new win.MouseEvent('pointermove', init);
  }

  function attachCanvasListeners(root) {
    runtime.canvasCleanup?.();
    runtime.canvasCleanup = null;
    if (!root?.addEventListener) return;
    const delayed = new Subject();
    const rememberedLine = () => page.getSelection()?.lineId;
    const advance = delayed.pipe(filter((e) => e.kind === 'advance'), debounceTime(140, scheduler)).subscribe((e) => {
      advanceManually(e.lineId).catch((error) => logger.error('[sceneEditor] Failed to advance preview:', error));
    });
    const back = delayed.pipe(filter((e) => e.kind === 'back'), debounceTime(120, scheduler)).subscribe((e) => {
      stepBack(e.lineId).catch((error) => logger.error('[sceneEditor] Failed to step preview back:', error));
    });
    const onWheel = (event) => {
      const dy = event.deltaY;
      armFor(dy < 0 ? 'previous' : dy > 0 ? 'next' : null);
      event.target?.dispatchEvent?.(syntheticPointerMove(event));
      const input = focusedInput(win?.document);
      if (input) setTimeout(() => input.blur?.(), 0);
      if (dy > 0) delayed.next({ kind: 'advance', lineId: rememberedLine() });
      else if (dy < 0) delayed.next({ kind: 'back', lineId: rememberedLine() });
    };
    const onClick = () => {
      armFor('next');
      delayed.next({ kind: 'advance', lineId: rememberedLine() });
    };
    root.addEventListener('wheel', onWheel, { capture: true, passive: true });
    root.addEventListener('click', onClick, { capture: true });
    runtime.canvasCleanup = () => {
      root.removeEventListener('wheel', onWheel, { capture: true });
      root.removeEventListener('click', onClick, { capture: true });
      advance.unsubscribe();
      back.unsubscribe();
    };
  }

  // ------------------------------------------------------------ bus

  const runner = createLatestWinsRunner((payload) => renderPreviewCanvas(payload), {
    onError: (error) => logger.error('[sceneEditor] Failed to render preview canvas:', error),
  });

  /** The bus subscriptions of the page (made before mount); returns their removal. */
  function subscribe() {
    const of = (action) => subject.pipe(filter((m) => m?.action === action), map((m) => m.payload ?? {}));
    const subscriptions = [
      of(RENDER_CANVAS).pipe(debounceTime(50, scheduler)).subscribe((payload) => runner.push(payload)),
      of(RUNTIME_LINE_CHANGED).pipe(throttleTime(50, scheduler, { leading: true, trailing: true })).subscribe(onRuntimeLineChanged),
      of(CANVAS_MOUNTED).subscribe((payload) => attachCanvasListeners(payload.canvasRoot)),
    ];
    return () => {
      for (const s of subscriptions) s.unsubscribe();
      runtime.canvasCleanup?.();
      runtime.canvasCleanup = null;
    };
  }

  /** The page's clean-up: no overlay, an empty cache, the renderer destroyed. */
  async function release() {
    runtime.released = true;
    runtime.engine = null;
    clearTimeout(runtime.startTimer);
    runtime.startTimer = null;
    runtime.guard = null;
    page.setAssetLoading(false);
    assets.reset();
    try {
      await graphicsService.destroy();
    } catch (error) {
      logger.error('[sceneEditor] Failed to release preview runtime:', error);
    }
  }

  return {
    subscribe,
    start,
    restoreAfterFullPreview,
    release,
    renderSceneState,
    renderPreviewCanvas,
    storeLineChanges,
    loadSceneAssets: (ids, o) => assets.loadSceneAssets(ids, o),
    preloadLinkedSceneAssets: (ids) => assets.preloadLinkedSceneAssets(ids),
    whenIdle: () => runner.idle(),
    /** For tests: the guard as it stands. */
    peekGuard: () => runtime.guard,
  };
}

function audioSourcesOf(renderState) {
  const out = new Set();
  const visit = (node) => {
    if (Array.isArray(node)) for (const n of node) visit(n);
    else if (isPlainObject(node)) {
      if (typeof node.src === 'string' && node.src !== '') out.add(node.src);
      for (const child of Object.values(node)) if (child && typeof child === 'object') visit(child);
    }
  };
  visit(renderState?.audio);
  return [...out];
}

function countElements(elements) {
  let count = 0;
  const visit = (list) => {
    for (const el of Array.isArray(list) ? list : []) {
      count += 1;
      visit(el?.children);
    }
  };
  visit(elements);
  return count;
}
