// The controller's timing and guard logic on RxJS virtual time. The graphics
// service needs WebGL, so here it is a recorder; the browser test runs the real one.
import { test } from 'node:test';
import { VirtualTimeScheduler } from 'rxjs';
import assert from 'node:assert/strict';
import { ActionBus } from '../../app/routing/actionBus.js';
import { createScenePreviewController, RENDER_CANVAS, RUNTIME_LINE_CHANGED, CANVAS_MOUNTED, CANVAS_MOUNT_FAILED } from './previewController.js';
import { createLatestWinsRunner } from './latestWinsRunner.js';

const flush = async () => { for (let i = 0; i < 20; i += 1) await Promise.resolve(); };

// Virtual time that advances in steps: only actions due by then run.
function createClock() {
  const scheduler = new VirtualTimeScheduler();
  return {
    scheduler,
    now: () => scheduler.now(),
    tick(ms) {
      const target = scheduler.frame + ms;
      scheduler.maxFrames = target;
      scheduler.flush();
      scheduler.frame = target;
    },
  };
}

function setup({ lines = ['a', 'b', 'c'], connected = true, engine = {}, actions = {} } = {}) {
  const clock = createClock();
  const calls = [];
  const alerts = [];
  const errors = [];
  const listeners = {};
  const root = {
    isConnected: connected,
    addEventListener: (type, fn) => { listeners[type] = fn; },
    removeEventListener: (type) => { delete listeners[type]; },
  };
  const state = { sceneId: 'sc', sectionId: 'sec', lineId: lines[0], loading: false, full: false, presentation: {}, temporary: {}, renders: 0, scrolled: [] };
  const projectData = {
    screen: { width: 320, height: 180 },
    resources: {},
    story: { initialSceneId: 'sc', scenes: { sc: { initialSectionId: 'sec', sections: { sec: { lines: lines.map((id) => ({ id, actions: actions[id] ?? {} })) } } } } },
  };
  const graphicsService = {
    init: async (o) => { calls.push(['init', o.width, o.height]); },
    initQuillEngine: (pd, o) => {
      calls.push(['initQuillEngine', pd.story.scenes.sc.sections.sec.initialLineId]);
      engine.initQuillEngine?.(pd, o);
    },
    engineSelectPresentationState: () => ({ at: state.lineId }),
    engineSelectRenderState: () => ({ elements: [], animations: [], audio: [] }),
    engineSelectSectionLineChanges: () => [],
    engineRenderCurrentState: (o) => calls.push(['paint', o.skipAnimations]),
    engineHandleActions: () => {},
    ensureAudioAssetsLoaded: async () => {},
    attachCanvas: () => {},
    loadAssets: async () => {},
    hasLoadedAsset: () => true,
    setEngineAudioMuted: () => {},
    destroy: async () => { calls.push(['destroy']); },
  };
  const page = {
    getProjectData: () => projectData,
    getSelection: () => ({ sceneId: state.sceneId, sectionId: state.sectionId, lineId: state.lineId }),
    getSectionLines: () => projectData.story.scenes.sc.sections.sec.lines,
    isMuted: () => false,
    isLoading: () => state.loading,
    isFullPreviewOpen: () => state.full,
    getTemporaryPresentationState: () => state.temporary,
    getEffectivePresentationState: () => ({ ...state.presentation, ...state.temporary }),
    setPresentationState: (p) => { state.presentation = p; },
    setSectionLineChanges: () => {},
    setAssetLoading: () => {},
    selectLine: (id) => { state.lineId = id; },
    render: () => { state.renders += 1; },
    scrollLineIntoView: (id) => state.scrolled.push(id),
    getCanvasElement: () => ({ getCanvasRoot: () => root }),
  };
  const subject = new ActionBus();
  const logger = { error: (...a) => errors.push(a.map(String).join(' ')), log: () => {} };
  const controller = createScenePreviewController({
    subject, graphicsService, projectService: { getFileContent: async (id) => ({ url: `u/${id}` }) },
    appService: { showAlert: (a) => alerts.push(a) }, page, logger, win: {}, scheduler: clock.scheduler, now: clock.now,
  });
  const unsubscribe = controller.subscribe();
  subject.dispatch(CANVAS_MOUNTED, { canvasRoot: root });
  return { controller, subject, calls, alerts, errors, state, listeners, unsubscribe, graphicsService, tick: clock.tick };
}

const paints = (calls) => calls.filter((c) => c[0] === 'paint');

test('render requests: 50 ms of quiet, the last payload of a burst, the page rendered only when asked or changed', async () => {
  const { subject, calls, state, tick } = setup();
  subject.dispatch(RENDER_CANVAS, { skipRender: true, skipAnimations: true });
  tick(30);
  subject.dispatch(RENDER_CANVAS, { skipRender: true, skipAnimations: false });
  tick(49);
  await flush();
  assert.equal(paints(calls).length, 0, 'still typing');
  tick(1);
  await flush();
  assert.deepEqual(paints(calls), [['paint', false]], 'one render, with the last payload');
  assert.equal(state.renders, 0, 'skipRender with no presentation change leaves the page alone');

  // the page re-renders when the presentation state changed under skipRender + sync
  state.lineId = 'b';
  subject.dispatch(RENDER_CANVAS, { skipRender: true, syncPresentationState: true });
  tick(50);
  await flush();
  assert.equal(state.renders, 1);
  subject.dispatch(RENDER_CANVAS, {});
  tick(50);
  await flush();
  assert.equal(state.renders, 2, 'a plain request renders the page');

  // requests while loading or under the full preview do nothing
  for (const flag of ['loading', 'full']) {
    state[flag] = true;
    subject.dispatch(RENDER_CANVAS, {});
    tick(50);
    await flush();
    state[flag] = false;
  }
  assert.equal(paints(calls).length, 3);
});

test('the latest-wins runner: requests during a render collapse into the newest, and a failure does not stop it', async () => {
  const ran = [];
  const errors = [];
  let release;
  const runner = createLatestWinsRunner(async (p) => {
    ran.push(p);
    if (p === 'first') await new Promise((resolve) => { release = resolve; });
    if (p === 'boom') throw new Error('render failed');
  }, { onError: (e, p) => errors.push([e.message, p]) });
  runner.push('first');
  for (const p of ['x', 'y', 'z']) runner.push(p);
  await flush();
  assert.deepEqual(ran, ['first']);
  release();
  await runner.idle();
  assert.deepEqual(ran, ['first', 'z']);
  runner.push('boom');
  await runner.idle();
  runner.push('after');
  await runner.idle();
  assert.deepEqual(ran, ['first', 'z', 'boom', 'after']);
  assert.deepEqual(errors, [['render failed', 'boom']]);
});

test('a failed render through the bus is logged and the next request still renders', async () => {
  let fail = true;
  const { subject, calls, errors, tick } = setup({ engine: { initQuillEngine: () => { if (fail) throw new Error('engine broke'); } } });
  subject.dispatch(RENDER_CANVAS, {});
  tick(50);
  await flush();
  assert.ok(errors.some((e) => e.includes('[sceneEditor] QuillEngine init failed')), errors.join('\n'));
  assert.ok(errors.some((e) => e.includes('Failed to render preview canvas') && e.includes('engine broke')));
  fail = false;
  subject.dispatch(RENDER_CANVAS, {});
  tick(50);
  await flush();
  assert.equal(paints(calls).length, 1);
});

test('engine line reports: throttled 50 ms leading and trailing, applied only after a click or wheel towards them', async () => {
  const { subject, state, listeners, tick } = setup();
  subject.dispatch(RUNTIME_LINE_CHANGED, { sectionId: 'sec', lineId: 'b' });
  tick(60);
  assert.equal(state.lineId, 'a', 'no input before: ignored');

  listeners.click({});
  subject.dispatch(RUNTIME_LINE_CHANGED, { sectionId: 'sec', lineId: 'b' });
  assert.equal(state.lineId, 'b', 'leading report applied at once');
  assert.deepEqual(state.scrolled, ['b']);
  tick(60);

  // a burst: the first passes at once, the last after 50 ms; the guard lets one through
  listeners.wheel({ deltaY: 40, target: null });
  subject.dispatch(RUNTIME_LINE_CHANGED, { sectionId: 'sec', lineId: 'b' });
  subject.dispatch(RUNTIME_LINE_CHANGED, { sectionId: 'sec', lineId: 'x' });
  subject.dispatch(RUNTIME_LINE_CHANGED, { sectionId: 'sec', lineId: 'c' });
  assert.equal(state.lineId, 'b');
  tick(50);
  assert.equal(state.lineId, 'c', 'the trailing report arrived');

  // wheel up arms "previous"; a report after the window is ignored
  listeners.wheel({ deltaY: -40, target: null });
  tick(1300);
  subject.dispatch(RUNTIME_LINE_CHANGED, { sectionId: 'sec', lineId: 'b' });
  tick(60);
  assert.equal(state.lineId, 'b', 'wheel up stepped back by itself after 120 ms');
});

test('wheel up on the first line keeps it; a click advances by itself only lines held by a screen animation', async () => {
  const { state, listeners, calls, tick } = setup();
  listeners.wheel({ deltaY: -10, target: null });
  tick(119);
  await flush();
  assert.equal(paints(calls).length, 0);
  tick(1);
  await flush();
  assert.equal(state.lineId, 'a');
  assert.deepEqual(paints(calls), [['paint', true]]);

  const held = setup({ actions: { a: { screen: { animations: { resourceId: 'fade' } } } } });
  held.listeners.click({});
  held.tick(140);
  await flush();
  assert.equal(held.state.lineId, 'b', 'the animated line moved on');
  assert.deepEqual(held.state.scrolled, ['b']);
  held.listeners.click({});
  held.tick(140);
  await flush();
  assert.equal(held.state.lineId, 'b', 'a plain line waits for the engine');

  // the selection moved before the delay ran out: nothing happens
  const moved = setup({ actions: { a: { screen: { animations: { resourceId: 'fade' } } } } });
  moved.listeners.click({});
  moved.state.lineId = 'c';
  moved.tick(140);
  await flush();
  assert.equal(moved.state.lineId, 'c');
});

test('start: the canvas must mount; failures are logged and alerted, not thrown', async () => {
  const { controller, alerts, errors, calls } = setup({ connected: false });
  const started = controller.start();
  // no animation frames in node: the controller falls back to short timeouts
  assert.equal(await started, false);
  assert.deepEqual(alerts, [{ title: 'Error', message: CANVAS_MOUNT_FAILED }]);
  assert.ok(errors.some((e) => e.includes('[sceneEditor] Failed to start scene preview')));
  assert.equal(calls.some((c) => c[0] === 'init'), false);
  await controller.release();
  assert.deepEqual(calls.at(-1), ['destroy']);
});
