// The controller's timing and guard logic on RxJS virtual time. The graphics
// service needs WebGL, so here it is a recorder; the browser test runs the real one.
import { test } from 'node:test';
import { VirtualTimeScheduler } from 'rxjs';
import assert from 'node:assert/strict';
import { ActionBus } from '../../app/routing/actionBus.js';
import { createScenePreviewController, RENDER_CANVAS, RUNTIME_LINE_CHANGED, CANVAS_MOUNTED, CANVAS_MOUNT_FAILED } from './previewController.js';
import { createLatestWinsRunner } from './latestWinsRunner.js';
import { createEffectsHandler, createEmptyPersistence, createEngine } from '../../engine/index.js';
import { deepFreeze } from '../../values/values.js';
import { ADV, CHOICE_LAYOUT, PROLOGUE, PROLOGUE_SCENE, TITLE_SECTION, templateProjectData } from '../../../tests/js/lib/engineStory.js';

const TITLE_SCENE = 'Lukcr7B6aXJj';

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

// ------------------------------------------------------------ the engine goes on from its state

// The real engine behind the few calls the controller makes of the graphics service; what would be
// drawn is the render state the controller asks to paint. Without `follows` every repaint starts a
// fresh engine, as the preview did before it went on from the state it holds.
function engineGraphics({ follows }) {
  const ticker = { add() {}, remove() {}, start() {}, stop() {} };
  const painted = [];
  const started = [];
  let engine = null;
  const service = {
    init: async () => {},
    attachCanvas: () => {},
    loadAssets: async () => {},
    hasLoadedAsset: () => true,
    setEngineAudioMuted: () => {},
    ensureAudioAssetsLoaded: async () => {},
    destroy: async () => { engine = null; },
    initQuillEngine(projectData) {
      let made = null;
      const handler = createEffectsHandler({ getEngine: () => made, quillGraphics: { render: () => {} }, ticker, persistence: createEmptyPersistence() });
      made = createEngine({ handlePendingEffects: handler, now: () => 0 });
      engine = made;
      started.push(made);
      made.init({ initialState: { global: {}, projectData } });
      return made;
    },
    engineSelectPresentationState: () => engine?.selectPresentationState(),
    engineSelectRenderState: () => engine?.selectRenderState(),
    engineSelectSectionLineChanges: (p) => engine?.selectSectionLineChanges(p) ?? [],
    engineRenderCurrentState: () => {
      const { id: _id, ...state } = engine.selectRenderState();
      painted.push({ state, system: engine.selectSystemState() });
    },
    engineHandleActions: (actions) => engine?.handleActions(actions),
  };
  if (follows) service.followQuillEngine = (held, projectData) => held === engine && (held.follow(projectData), true);
  return { service, painted, started };
}

// `unshared`: the page's data as a copy of its own each time, so the engine folds every line afresh
// (nothing frozen, nothing the same object as before): what a restart from nothing shows.
function previewOn(graphicsService, view, { unshared = false } = {}) {
  const root = { isConnected: true, addEventListener() {}, removeEventListener() {} };
  const page = {
    getProjectData: () => (unshared ? structuredClone(view.data) : view.data),
    getSelection: () => ({ ...view.selection }),
    getSectionLines: () => view.data.story.scenes[view.selection.sceneId].sections[view.selection.sectionId].lines,
    isMuted: () => true,
    isLoading: () => false,
    isFullPreviewOpen: () => false,
    getTemporaryPresentationState: () => ({}),
    getEffectivePresentationState: () => ({}),
    setPresentationState: (p) => { view.presentation.push(p); },
    setSectionLineChanges: (c) => { view.lineChanges.push(c); },
    setAssetLoading: () => {},
    selectLine: () => {},
    render: () => {},
    scrollLineIntoView: () => {},
    getCanvasElement: () => ({ getCanvasRoot: () => root }),
  };
  return createScenePreviewController({
    subject: new ActionBus(), graphicsService, projectService: { getFileContent: async (id) => ({ url: `u/${id}` }) },
    page, logger: { error: (...a) => { throw new Error(a.map(String).join(' ')); }, log: () => {} }, win: {},
  });
}

const speak = (text, extra = {}) => ({ dialogue: { mode: 'adv', ui: { resourceId: ADV }, content: [{ text }], ...extra } });

// The template with a long prologue of dialogue (two speakers, backgrounds, a variable, a choice).
function longStory() {
  const pd = templateProjectData();
  pd.resources.characters = { ann: { name: 'Ann' }, bo: { name: 'Bo' } };
  pd.resources.images = { ...pd.resources.images, bg1: { fileId: 'bg1.png', width: 100, height: 50 }, bg2: { fileId: 'bg2.png', width: 100, height: 50 } };
  pd.resources.variables = { score: { type: 'number', scope: 'context', default: 0 } };
  pd.story.scenes[PROLOGUE_SCENE].sections[PROLOGUE].lines = Array.from({ length: 40 }, (_, i) => {
    const actions = speak(`Line ${i}`, i % 3 === 0 ? { characterId: i % 2 ? 'ann' : 'bo' } : {});
    if (i % 7 === 2) actions.background = { resourceId: i % 2 ? 'bg1' : 'bg2' };
    if (i === 12) actions.updateVariable = { id: 'up', operations: [{ variableId: 'score', op: 'increment' }] };
    if (i === 16) actions.choice = { resourceId: CHOICE_LAYOUT, items: [{ content: 'On', events: { click: { actions: { nextLine: {} } } } }] };
    if (i === 25) actions.dialogue.append = true;
    return { id: `p${i}`, actions };
  });
  return pd;
}

// Edits as the page makes them: new containers down to the edited section, every other line the same object.
function editSection(pd, sceneId, sectionId, change) {
  const scene = pd.story.scenes[sceneId];
  const section = scene.sections[sectionId];
  const lines = change([...section.lines]);
  return { ...pd, story: { ...pd.story, scenes: { ...pd.story.scenes, [sceneId]: { ...scene, sections: { ...scene.sections, [sectionId]: { ...section, lines } } } } } };
}
const atLine = (lineId, change) => (lines) => lines.map((line) => (line.id === lineId ? change(line) : line));
const withActions = (line, actions) => ({ ...line, actions: { ...line.actions, ...actions } });

test('after each edit the preview goes on from its engine and shows exactly what a fresh start shows', async () => {
  const prologue = (lineId) => ({ sceneId: PROLOGUE_SCENE, sectionId: PROLOGUE, lineId });
  const steps = [
    ['the start', (pd) => pd, prologue('p20')],
    ['a text change', (pd) => editSection(pd, PROLOGUE_SCENE, PROLOGUE, atLine('p20', (l) => withActions(l, speak('Changed twenty')))), prologue('p20')],
    ['a speaker change', (pd) => editSection(pd, PROLOGUE_SCENE, PROLOGUE, atLine('p20', (l) => withActions(l, speak('Changed twenty', { characterId: 'ann' })))), prologue('p20')],
    ['a text change before the line', (pd) => editSection(pd, PROLOGUE_SCENE, PROLOGUE, atLine('p9', (l) => withActions(l, { ...speak('Nine', { characterId: 'bo' }), background: { resourceId: 'bg1' } }))), prologue('p20')],
    ['a line inserted before it', (pd) => editSection(pd, PROLOGUE_SCENE, PROLOGUE, (lines) => [...lines.slice(0, 19), { id: 'new', actions: speak('Inserted', { characterId: 'bo' }) }, ...lines.slice(19)]), prologue('p20')],
    ['a line deleted before it', (pd) => editSection(pd, PROLOGUE_SCENE, PROLOGUE, (lines) => lines.filter((l) => l.id !== 'p3')), prologue('p20')],
    ['the line itself deleted', (pd) => editSection(pd, PROLOGUE_SCENE, PROLOGUE, (lines) => lines.filter((l) => l.id !== 'p20')), prologue('p21')],
    ['a line further on selected', (pd) => pd, prologue('p30')],
    ['an earlier line selected', (pd) => pd, prologue('p10')],
    ['an edit after the line', (pd) => editSection(pd, PROLOGUE_SCENE, PROLOGUE, atLine('p33', (l) => withActions(l, speak('Later')))), prologue('p10')],
    ['another scene', (pd) => pd, { sceneId: TITLE_SCENE, sectionId: TITLE_SECTION }],
    ['an edit in the other scene', (pd) => editSection(pd, TITLE_SCENE, TITLE_SECTION, (lines) => [{ id: 't0', actions: speak('Title words') }, ...lines]), { sceneId: TITLE_SCENE, sectionId: TITLE_SECTION, lineId: 't0' }],
    ['back, and an edit at the line', (pd) => editSection(pd, PROLOGUE_SCENE, PROLOGUE, atLine('p26', (l) => withActions(l, speak(' more', { append: true })))), prologue('p26')],
    ['a speaker change on the first line', (pd) => editSection(pd, PROLOGUE_SCENE, PROLOGUE, atLine('p0', (l) => withActions(l, speak('Line 0', { characterId: 'ann' })))), prologue('p26')],
  ];
  // the page's frozen lines (shared between edits), with resources frozen or not
  for (const freezeResources of [false, true]) {
    const first = longStory();
    for (const scene of Object.values(first.story.scenes)) for (const section of Object.values(scene.sections)) deepFreeze(section.lines);
    if (freezeResources) deepFreeze(first.resources);
    const fresh = { view: { data: first, selection: {}, presentation: [], lineChanges: [] }, graphics: engineGraphics({ follows: false }) };
    const going = { view: { data: first, selection: {}, presentation: [], lineChanges: [] }, graphics: engineGraphics({ follows: true }) };
    fresh.controller = previewOn(fresh.graphics.service, fresh.view, { unshared: true });
    going.controller = previewOn(going.graphics.service, going.view);
    let data = first;
    for (const [name, edit, selection] of steps) {
      data = edit(data);
      for (const side of [fresh, going]) {
        side.view.data = data;
        side.view.selection = selection;
        await side.controller.renderSceneState({ skipAnimations: true });
        side.controller.storeLineChanges();
      }
      const what = `${name} (resources ${freezeResources ? '' : 'not '}frozen)`;
      assert.deepEqual(going.graphics.painted.at(-1), fresh.graphics.painted.at(-1), what);
      assert.deepEqual(going.view.presentation.at(-1), fresh.view.presentation.at(-1), what);
      assert.deepEqual(going.view.lineChanges.at(-1), fresh.view.lineChanges.at(-1), what);
    }
    assert.equal(going.graphics.started.length, 1, 'one engine went on through every edit');
    assert.equal(fresh.graphics.started.length, steps.length);
    const shown = JSON.stringify(going.graphics.painted.at(-1).state.elements);
    assert.ok(shown.includes('"text":"Line 25"') && shown.includes('"text":" more"'), shown.slice(0, 300));
    assert.equal(going.view.presentation.at(-1).dialogue.characterId, 'bo');
    for (const side of [fresh, going]) await side.controller.release();
  }
});

test('lines the page changes in place are never taken for the ones folded before', async () => {
  const pd = longStory();
  const fresh = { view: { data: pd, selection: {}, presentation: [], lineChanges: [] }, graphics: engineGraphics({ follows: false }) };
  const going = { view: { data: pd, selection: {}, presentation: [], lineChanges: [] }, graphics: engineGraphics({ follows: true }) };
  fresh.controller = previewOn(fresh.graphics.service, fresh.view, { unshared: true });
  going.controller = previewOn(going.graphics.service, going.view);
  const lines = pd.story.scenes[PROLOGUE_SCENE].sections[PROLOGUE].lines;
  const edits = [
    () => {},
    () => { lines[20].actions = speak('Twenty, in place', { characterId: 'ann' }); },
    () => { lines[18].actions = { ...lines[18].actions, background: { resourceId: 'bg1' } }; },
    () => { lines.splice(8, 1); },
    () => { lines[19].actions = { ...lines[19].actions, background: { resourceId: 'bg2' } }; },
  ];
  for (const edit of edits) {
    edit();
    for (const side of [fresh, going]) {
      side.view.selection = { sceneId: PROLOGUE_SCENE, sectionId: PROLOGUE, lineId: 'p20' };
      await side.controller.renderSceneState({ skipAnimations: true });
    }
    assert.deepEqual(going.graphics.painted.at(-1), fresh.graphics.painted.at(-1));
  }
  assert.ok(JSON.stringify(going.graphics.painted.at(-1).state).includes('Twenty, in place'));
  assert.equal(going.view.presentation.at(-1).background.resourceId, 'bg2');
  for (const side of [fresh, going]) await side.controller.release();
});

test('a render report with the pointer is read without the system state, which is a whole copy', async () => {
  let hook;
  const { subject, tick } = setup({ engine: { initQuillEngine: (pd, o) => { hook = o.onRenderState; } } });
  subject.dispatch(RENDER_CANVAS, {});
  tick(50);
  await flush();
  const reports = [];
  subject.subscribe(({ action, payload }) => { if (action === RUNTIME_LINE_CHANGED) reports.push(payload); });
  let copies = 0;
  const report = { renderState: {}, pointer: { sectionId: 'sec', lineId: 'b' } };
  Object.defineProperty(report, 'systemState', { enumerable: true, get: () => { copies += 1; return {}; } });
  hook(report);
  hook({ renderState: {}, systemState: { contexts: [{ currentPointerMode: 'read', pointers: { read: { sectionId: 'sec', lineId: 'c' } } }] } });
  assert.deepEqual(reports, [{ sectionId: 'sec', lineId: 'b' }, { sectionId: 'sec', lineId: 'c' }]);
  assert.equal(copies, 0);
});
