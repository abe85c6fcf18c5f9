import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createEffectsHandler } from './effects.js';
import { startStory, storyProjectData, PROLOGUE } from '../../tests/js/lib/engineStory.js';

function bareHandler(extra = {}) {
  const calls = [];
  const callbacks = new Set();
  const ticker = { add: (c) => callbacks.add(c), remove: (c) => callbacks.delete(c), tick: (ms, n = 1) => { for (let i = 0; i < n; i += 1) for (const c of [...callbacks]) c({ deltaMS: ms }); } };
  let id = 0;
  const engine = {
    prepareRenderState: () => ({ id: `render-${++id}` }),
    commitRenderState: () => calls.push('commit'),
    handleInternalAction: (name) => calls.push(name),
    handleLineActions: () => { calls.push('line'); return true; },
    getNamespace: () => null,
    ...extra.engine,
  };
  const handler = createEffectsHandler({ getEngine: () => engine, quillGraphics: { render: (s) => calls.push(`render:${s.id}`) }, ticker, ...extra.options });
  return { handler, calls, ticker };
}

test('a batch keeps the last of each named effect, all scoped updates, and checks names first', async () => {
  const written = [];
  const persistence = { applyScopedDataUpdates: async (u) => written.push(u), saveSlots: async (s) => written.push(s) };
  const { handler, calls, ticker } = bareHandler({ options: { persistence } });
  handler([{ name: 'startAutoNextTimer' }, { name: 'render' }, { name: 'startAutoNextTimer', payload: { delay: 32 } },
    { name: 'applyScopedDataUpdates', payload: { updates: [1] } }, { name: 'applyScopedDataUpdates', payload: { updates: [2] } }]);
  assert.deepEqual(calls, ['render:render-1', 'commit']);
  ticker.tick(16, 2);
  assert.deepEqual(calls.slice(2), ['nextLineFromSystem']);
  ticker.tick(16, 10);
  assert.equal(calls.length, 3, 'the auto timer fires once');
  await new Promise((r) => setImmediate(r));
  assert.deepEqual(written, [[1], [2]]);
  assert.throws(() => handler([{ name: 'render' }, { name: 'teleport' }]), { message: 'Unhandled pending effect "teleport".' });
  assert.equal(calls.length, 3, 'nothing of a refused batch runs');
  assert.throws(() => handler([{ name: '' }]), { message: 'Pending effect is missing a valid name.' });
});

test('with frames held for saves, the render after a save waits for its write, failed or not, and is made once', async () => {
  for (const fails of [false, true]) {
    const order = [];
    let finish;
    const persistence = {
      saveSlots: () => {
        order.push('write');
        return new Promise((resolve, reject) => { finish = () => (fails ? reject(new Error('quota')) : resolve()); });
      },
      applyScopedDataUpdates: async () => {},
    };
    const held = [];
    const errors = [];
    let id = 0;
    const handler = createEffectsHandler({
      getEngine: () => ({ prepareRenderState: () => ({ id: `r${++id}` }) }),
      quillGraphics: { render: (s) => order.push(`render:${s.id}`), holdFrames: (until) => held.push(until) },
      ticker: { add() {}, remove() {} }, persistence, handlePersistenceError: (e) => errors.push(e.message),
    });
    handler([{ name: 'applyScopedDataUpdates', payload: { updates: [] } }, { name: 'render' }]);
    assert.deepEqual(order, ['render:r1'], 'other writes hold nothing');
    handler([{ name: 'saveSlots', payload: { saveSlots: { 1: {} } } }, { name: 'render' }]);
    handler([{ name: 'render' }]);
    await new Promise((r) => setImmediate(r));
    assert.deepEqual(order, ['render:r1', 'write'], 'the write is issued, nothing drawn');
    assert.equal(held.length, 1, 'the frames are held for the write');
    finish();
    await held[0];
    await new Promise((r) => setImmediate(r));
    assert.deepEqual(order, ['render:r1', 'write', 'render:r2'], 'one render, after the write');
    assert.deepEqual(errors, fails ? ['quota'] : []);
    handler([{ name: 'render' }]);
    assert.equal(order.at(-1), 'render:r3', 'renders are made at once again');
  }
});

test('without frames to hold, the render after a save is made at once', () => {
  const order = [];
  const handler = createEffectsHandler({
    getEngine: () => ({ prepareRenderState: () => ({ id: 'r' }) }), quillGraphics: { render: () => order.push('render') },
    ticker: { add() {}, remove() {} }, persistence: { saveSlots: () => new Promise(() => {}) },
  });
  handler([{ name: 'saveSlots', payload: { saveSlots: {} } }, { name: 'render' }]);
  assert.deepEqual(order, ['render']);
});

test('timers count ticker time: auto after 63 ticks of 16 ms, skip every 80 ms until cleared', () => {
  const { handler, calls, ticker } = bareHandler();
  handler([{ name: 'startAutoNextTimer', payload: { delay: 1000 } }]);
  ticker.tick(16, 62);
  assert.equal(calls.length, 0);
  ticker.tick(16);
  assert.deepEqual(calls, ['nextLineFromSystem']);
  handler([{ name: 'startSkipNextTimer' }]);
  ticker.tick(20, 12);
  assert.equal(calls.length, 4);
  handler([{ name: 'clearSkipNextTimer' }]);
  ticker.tick(20, 12);
  assert.equal(calls.length, 4);
});

test('render completions are accepted once, for the latest render only', () => {
  const { handler, calls } = bareHandler();
  for (let i = 0; i < 4; i += 1) handler([{ name: 'render' }]);
  const done = (p) => handler.handleQuillGraphicsEvent('renderComplete', p);
  assert.equal(done({ id: 'render-3' }), false);
  assert.equal(done({ id: 'render-4', aborted: true }), false);
  assert.equal(done({ id: 'render-4' }), true);
  assert.equal(done({ id: 'render-4' }), false);
  assert.equal(calls.filter((c) => c === 'markLineCompleted').length, 1);
  assert.equal(handler.handleQuillGraphicsEvent('click', {}), false);
});

test('without an adapter or a namespace a write is reported and the story goes on', async () => {
  const errors = [];
  const { handler } = bareHandler({ options: { handlePersistenceError: (e) => errors.push(e.message) } });
  handler([{ name: 'saveGlobalRuntime', payload: { globalRuntime: {} } }]);
  await new Promise((r) => setImmediate(r));
  assert.deepEqual(errors, ['createIndexedDbPersistence requires a non-empty namespace.']);
});

test('auto mode and timed next lines step the story by ticks', () => {
  const story = startStory();
  const { engine, ticker } = story;
  engine.handleActions({ sectionTransition: { sectionId: PROLOGUE } });
  engine.handleActions({ startAutoMode: {} });
  story.complete();
  ticker.tick(100, 10);
  assert.equal(story.pointer().lineId, 'l2');
  assert.equal(engine.selectRuntime().autoMode, false, 'the choice line stops auto mode');

  const timed = startStory({ projectData: storyProjectData({ lines: ['a', 'b', 'c'].map((id) => ({ id, actions: {} })) }) });
  timed.engine.handleActions({ sectionTransition: { sectionId: PROLOGUE } });
  timed.engine.handleActions({ setNextLineConfig: { auto: { enabled: true, trigger: 'fromStart', delay: 2000 }, applyMode: 'singleLine' } });
  timed.ticker.tick(100, 19);
  assert.equal(timed.pointer().lineId, 'a');
  timed.ticker.tick(100);
  assert.equal(timed.pointer().lineId, 'b');
  assert.equal(timed.engine.selectSystemState().global.nextLineConfig.auto.enabled, false);
  timed.ticker.tick(100, 40);
  assert.equal(timed.pointer().lineId, 'b');
});

test('skip mode stops before an unseen line unless unseen text may be skipped', () => {
  const lines = ['a', 'b', 'c', 'd'].map((id) => ({ id, actions: {} }));
  const story = startStory({ projectData: storyProjectData({ lines }), global: { accountViewedRegistry: { sections: [{ sectionId: PROLOGUE, lastLineId: 'b' }] } } });
  story.engine.handleActions({ sectionTransition: { sectionId: PROLOGUE } });
  story.engine.handleActions({ startSkipMode: {} });
  story.ticker.tick(80, 5);
  assert.equal(story.pointer().lineId, 'b');
  assert.equal(story.engine.selectRuntime().skipMode, false);
  story.engine.handleActions({ setSkipUnseenText: { value: true } });
  story.engine.handleActions({ startSkipMode: {} });
  story.ticker.tick(80, 5);
  assert.equal(story.pointer().lineId, 'd');
});

test('a next-line timer armed by the advance it fired stays cancellable', () => {
  const s = startStory({ projectData: storyProjectData({ lines: ['a', 'b', 'c'].map((id) => ({ id, actions: {} })) }) });
  s.engine.handleActions({ sectionTransition: { sectionId: PROLOGUE } });
  s.engine.handleActions({ setNextLineConfig: { auto: { enabled: true, trigger: 'fromStart', delay: 100 } } });
  s.ticker.tick(50, 2);
  assert.equal(s.pointer().lineId, 'b');
  assert.equal(s.ticker.size, 1, 'the next line armed a new timer');
  s.handler([{ name: 'clearNextLineConfigTimer' }]);
  s.ticker.tick(50, 10);
  assert.equal(s.pointer().lineId, 'b');
  assert.equal(s.ticker.size, 0);
});
