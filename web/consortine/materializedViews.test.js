import { test, mock } from 'node:test';
import assert from 'node:assert/strict';
import fc from 'fast-check';
import { createMaterializedViewRuntime, normalizeMaterializedViewDefinitions } from './materializedViews.js';

/** A log in memory and checkpoints in a Map, recording every hook call. */
function harness(defs, { chunkSize } = {}) {
  const log = [];
  const checkpoints = new Map();
  const calls = { save: [], reads: 0 };
  const runtime = createMaterializedViewRuntime({
    materializedViews: defs,
    chunkSize,
    now: () => 5,
    getLatestCommittedId: () => (log.length ? log[log.length - 1].committedId : 0),
    listCommittedAfter: ({ sinceCommittedId, limit }) => {
      calls.reads += 1;
      return log.filter((e) => e.committedId > sinceCommittedId).slice(0, limit);
    },
    loadCheckpoint: ({ viewName, partition }) => structuredClone(checkpoints.get(`${viewName}|${partition}`)),
    saveCheckpoint: (cp) => {
      calls.save.push({ ...cp });
      checkpoints.set(`${cp.viewName}|${cp.partition}`, { viewVersion: cp.viewVersion, lastCommittedId: cp.lastCommittedId, value: structuredClone(cp.value), updatedAt: cp.updatedAt });
    },
    deleteCheckpoint: ({ viewName, partition }) => checkpoints.delete(`${viewName}|${partition}`),
  });
  const append = (partition, n, extra = {}) => {
    const e = { committedId: log.length + 1, partition, type: 't', payload: { n }, serverTs: 100 + log.length, ...extra };
    log.push(e);
    return e;
  };
  return { runtime, log, checkpoints, calls, append };
}

const sum = (extra = {}) => ({ name: 'sum', initialState: { total: 0 }, reduce: ({ state, event }) => ({ total: state.total + event.event.payload.n }), ...extra });

test('definition errors name the offending entry', () => {
  const f = () => {};
  const cases = [
    [{}, 'materializedViews must be an array when provided'],
    [[null], 'materializedViews[0] must be an object'],
    [[{ name: '  ', reduce: f }], 'materializedViews[0].name must be a non-empty string'],
    [[{ name: 'a', reduce: f }, { name: ' a ', reduce: f }], "materializedViews contains duplicate name 'a'"],
    [[{ name: 'a' }], 'materializedViews[0].reduce must be a function'],
    [[{ name: 'a', reduce: f, matchPartition: 1 }], 'materializedViews[0].matchPartition must be a function when provided'],
    [[{ name: 'a', reduce: f, checkpoint: 'x' }], 'materializedViews[0].checkpoint must be an object when provided'],
    [[{ name: 'a', reduce: f, checkpoint: { mode: 'often' } }], 'materializedViews[0].checkpoint.mode must be immediate, manual, debounce, or interval'],
  ];
  for (const [input, message] of cases) assert.throws(() => normalizeMaterializedViewDefinitions(input), { message }, message);
  const [d] = normalizeMaterializedViewDefinitions([{ name: ' v ', version: 3, reduce: f, checkpoint: { debounceMs: 0, intervalMs: 2.5, maxDirtyEvents: -1 } }]);
  assert.deepEqual([d.name, d.version, d.checkpoint], ['v', '3', { mode: 'immediate', debounceMs: 250, intervalMs: 1000, maxDirtyEvents: undefined }]);
  assert.deepEqual(normalizeMaterializedViewDefinitions(undefined), []);
});

test('loads catch up in pages, fold only their partition, and resume from checkpoints', async () => {
  const h = harness([sum()], { chunkSize: 2 });
  for (let i = 1; i <= 5; i++) h.append(i % 2 ? 'a' : 'b', i);
  assert.deepEqual(await h.runtime.loadMaterializedView({ viewName: 'sum', partition: 'a' }), { total: 9 });
  assert.equal(h.calls.reads, 3, 'five events in pages of two');
  assert.deepEqual(h.calls.save.map((c) => [c.partition, c.lastCommittedId, c.updatedAt]), [['a', 5, 104]]);
  // An event for a partition not loaded is not folded; loading it later reads the log.
  h.append('b', 10);
  await h.runtime.onCommittedEvent(h.log.at(-1));
  assert.equal(h.calls.save.length, 1);
  assert.deepEqual(await h.runtime.loadMaterializedView({ viewName: 'sum', partition: 'b' }), { total: 16 });
  // An event at or below the record's id changes nothing and notifies nobody.
  const seen = [];
  await h.runtime.subscribeMaterializedView({ viewName: 'sum', partition: 'a', emitCurrent: false, onChange: (c) => seen.push(c.value.total) });
  await h.runtime.onCommittedEvent({ ...h.log[0], payload: { n: 1000 } });
  assert.deepEqual(seen, []);
  h.append('a', 1);
  await h.runtime.onCommittedEvent(h.log.at(-1));
  assert.deepEqual(seen, [10]);
  // Returned values are copies.
  const v = await h.runtime.loadMaterializedView({ viewName: 'sum', partition: 'a' });
  v.total = -1;
  assert.deepEqual(await h.runtime.loadMaterializedView({ viewName: 'sum', partition: 'a' }), { total: 10 });
});

test('a checkpoint of another version is deleted and the value rebuilt from the start', async () => {
  const h = harness([sum({ version: '2' })]);
  h.append('a', 1);
  h.append('a', 2);
  h.checkpoints.set('sum|a', { viewVersion: '1', lastCommittedId: 2, value: { total: 999 }, updatedAt: 1 });
  assert.deepEqual(await h.runtime.loadMaterializedView({ viewName: 'sum', partition: 'a' }), { total: 3 });
  assert.equal(h.checkpoints.get('sum|a').viewVersion, '2');
});

test('debounce, interval and maxDirtyEvents decide when checkpoints are written', async (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const cases = [
    // [checkpoint policy, events 100 ms apart, expected save times]
    [{ mode: 'debounce', debounceMs: 1000 }, 10, [1900]],
    [{ mode: 'interval', intervalMs: 1000 }, 10, [1000]],
    [{ mode: 'debounce', debounceMs: 1000, maxDirtyEvents: 4 }, 10, [300, 700, 1900]],
    [{ mode: 'manual' }, 3, []],
  ];
  for (const [checkpoint, count, want] of cases) {
    const h = harness([sum({ checkpoint })]);
    await h.runtime.loadMaterializedView({ viewName: 'sum', partition: 'a' });
    let clock = 0;
    const times = [];
    const origSave = h.calls.save;
    for (let i = 0; i < count; i++) {
      if (i > 0) {
        t.mock.timers.tick(100);
        clock += 100;
        await new Promise(setImmediate);
      }
      const before = origSave.length;
      await h.runtime.onCommittedEvent(h.append('a', 1));
      if (origSave.length > before) times.push(clock);
    }
    for (let i = 0; i < 30; i++) {
      const before = origSave.length;
      t.mock.timers.tick(100);
      clock += 100;
      for (let k = 0; k < 5; k++) await new Promise(setImmediate);
      if (origSave.length > before) times.push(clock);
    }
    assert.deepEqual(times, want, JSON.stringify(checkpoint));
    if (checkpoint.mode === 'manual') {
      await h.runtime.flushMaterializedViews();
      assert.equal(h.calls.save.length, 1);
    }
    await h.runtime.close();
  }
});

test('evicting loses unsaved folds; invalidating also drops the checkpoint; listeners get the rebuild', async () => {
  const h = harness([sum({ checkpoint: { mode: 'manual' } })]);
  h.append('a', 1);
  await h.runtime.loadMaterializedView({ viewName: 'sum', partition: 'a' });
  await h.runtime.flushMaterializedView({ viewName: 'sum', partition: 'a' });
  // Folded but unsaved: an event that does not exist in the log.
  await h.runtime.onCommittedEvent({ committedId: 2, partition: 'a', payload: { n: 50 } });
  assert.deepEqual(await h.runtime.loadMaterializedView({ viewName: 'sum', partition: 'a' }), { total: 51 });
  const seen = [];
  await h.runtime.subscribeMaterializedView({ viewName: 'sum', partition: 'a', emitCurrent: false, onChange: (c) => seen.push(c.value.total) });
  await h.runtime.evictMaterializedView({ viewName: 'sum', partition: 'a' });
  assert.deepEqual(seen, [1], 'rebuilt from the checkpoint and the log');
  h.checkpoints.set('sum|a', { viewVersion: '1', lastCommittedId: 1, value: { total: 70 }, updatedAt: 1 });
  await h.runtime.invalidateMaterializedView({ viewName: 'sum', partition: 'a' });
  assert.deepEqual(seen, [1, 1]);
  assert.equal(h.checkpoints.has('sum|a'), false);
});

test('failures: unknown view, bad partition, throwing listeners, timer failures, closed runtime', async (t) => {
  const h = harness([sum()]);
  await assert.rejects(h.runtime.loadMaterializedView({ viewName: 'nope', partition: 'a' }), { message: "unknown materialized view 'nope'" });
  for (const op of ['loadMaterializedView', 'subscribeMaterializedView', 'evictMaterializedView', 'invalidateMaterializedView', 'flushMaterializedView']) {
    await assert.rejects(h.runtime[op]({ viewName: 'sum', partition: '' , onChange: () => {} }), { message: `${op} requires a non-empty partition` });
  }
  await assert.rejects(h.runtime.subscribeMaterializedView({ viewName: 'sum', partition: 'a' }), { message: 'subscribeMaterializedView requires onChange' });
  const got = [];
  await h.runtime.subscribeMaterializedView({ viewName: 'sum', partition: 'a', onChange: () => { throw new Error('boom'); } });
  await h.runtime.subscribeMaterializedView({ viewName: 'sum', partition: 'a', onChange: async () => { throw new Error('async boom'); } });
  await h.runtime.subscribeMaterializedView({ viewName: 'sum', partition: 'a', onChange: (c) => got.push(c.value.total) });
  await h.runtime.onCommittedEvent(h.append('a', 4));
  assert.deepEqual(got, [0, 4]);

  t.mock.timers.enable({ apis: ['setTimeout'] });
  const failing = createMaterializedViewRuntime({
    materializedViews: [sum({ checkpoint: { mode: 'debounce', debounceMs: 10 } })],
    getLatestCommittedId: () => 0,
    listCommittedAfter: () => [],
    saveCheckpoint: () => { throw new Error('disk full'); },
  });
  await failing.loadMaterializedView({ viewName: 'sum', partition: 'a' });
  await failing.onCommittedEvent({ committedId: 1, partition: 'a', payload: { n: 1 } });
  t.mock.timers.tick(10);
  for (let k = 0; k < 5; k++) await new Promise(setImmediate);
  await assert.rejects(failing.loadMaterializedView({ viewName: 'sum', partition: 'a' }), { message: 'disk full' });
  assert.deepEqual(await failing.loadMaterializedView({ viewName: 'sum', partition: 'a' }), { total: 1 }, 'reported once');

  await h.runtime.close();
  await assert.rejects(h.runtime.flushMaterializedViews(), { message: 'materialized view runtime is closed', code: 'materialized_view_runtime_closed' });
});

test('property: folding events as they arrive equals loading them afterwards, for any interleaving', async () => {
  await fc.assert(
    fc.asyncProperty(
      fc.array(fc.record({ p: fc.constantFrom('a', 'b', 'c'), n: fc.integer({ min: -5, max: 5 }) }), { maxLength: 30 }),
      fc.array(fc.nat(30), { maxLength: 5 }),
      fc.integer({ min: 1, max: 4 }),
      async (events, loadPoints, chunkSize) => {
        const h = harness([sum({ checkpoint: { mode: 'manual' } })], { chunkSize });
        for (let i = 0; i < events.length; i++) {
          if (loadPoints.includes(i)) await h.runtime.loadMaterializedView({ viewName: 'sum', partition: events[i].p });
          await h.runtime.onCommittedEvent(h.append(events[i].p, events[i].n));
        }
        for (const p of ['a', 'b', 'c']) {
          const want = events.filter((e) => e.p === p).reduce((s, e) => s + e.n, 0);
          assert.deepEqual(await h.runtime.loadMaterializedView({ viewName: 'sum', partition: p }), { total: want });
        }
      },
    ),
    { numRuns: 100 },
  );
});
