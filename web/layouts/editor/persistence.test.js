// Element writes with mocked timers: the debounce, the serial queue, the
// hand-over of another element's edit, stale requests and failures.
import { test, mock } from 'node:test';
import assert from 'node:assert/strict';
import { ActionBus } from '../../app/routing/actionBus.js';
import { createElementPersistence, PERSIST_BUSY, UPDATE_ELEMENT_ACTION } from './persistence.js';
import { subscribeDebouncedPersistence } from './busPersistence.js';

function setup({ update, kept = [] } = {}) {
  const elements = { a: { type: 'rect', x: 0, y: 0 }, b: { type: 'rect', x: 0, y: 0 } };
  const calls = [];
  const alerts = [];
  let store = { pending: undefined, lastErrorAt: 0 };
  let n = 0;
  const projectService = {
    getRepositoryState: () => ({ layouts: { items: { L: { type: 'layout', elements: { items: elements, tree: [] } } } } }),
    async updateLayoutElement(args) {
      calls.push(args);
      const result = update ? await update(args) : { valid: true };
      if (result?.valid !== false && !args.replace) Object.assign(elements[args.elementId], args.data);
      return result;
    },
  };
  const p = createElementPersistence({
    projectService,
    state: {
      getPending: () => store.pending, setPending: (v) => { store = { ...store, pending: v }; },
      getLastErrorAt: () => store.lastErrorAt, setLastErrorAt: (t) => { store = { ...store, lastErrorAt: t }; },
    },
    readRoute: () => ({ ownerId: 'L', resourceType: 'layouts' }),
    resync: () => {},
    keepNewerEdit: (pending) => kept.push(pending.updatedItem),
    showAlert: (a) => alerts.push(a),
    generateId: () => `r${(n += 1)}`,
    now: () => Date.now(),
    logger: { error() {} },
  });
  const edit = (elementId, fields) => ({ ownerId: 'L', resourceType: 'layouts', elementId, updatedItem: { id: elementId, ...elements[elementId], ...fields } });
  return { p, calls, alerts, edit, pending: () => store.pending };
}

// lets queued promise chains run between timer steps
const settle = async () => { for (let i = 0; i < 20; i += 1) await Promise.resolve(); };

test('a burst through the bus gives one write 500 ms after the last edit; two elements are both written', async () => {
  mock.timers.enable({ apis: ['setTimeout', 'Date'] });
  try {
    const { p, calls, edit } = setup();
    const bus = new ActionBus();
    const sub = subscribeDebouncedPersistence(bus, p.persistLayoutElementUpdate);
    for (const x of [1, 2, 3]) {
      bus.dispatch(UPDATE_ELEMENT_ACTION, p.stageEdit(edit('a', { x })));
      mock.timers.tick(200);
      await settle();
    }
    assert.equal(calls.length, 0);
    mock.timers.tick(299);
    await settle();
    assert.equal(calls.length, 0, 'nothing before 500 ms after the last');
    mock.timers.tick(1);
    await settle();
    assert.deepEqual(calls, [{ layoutId: 'L', elementId: 'a', data: { x: 3 }, replace: false }]);

    // a then b within 500 ms: a is handed over when b's edit replaces it
    bus.dispatch(UPDATE_ELEMENT_ACTION, p.stageEdit(edit('a', { y: 5 })));
    mock.timers.tick(100);
    bus.dispatch(UPDATE_ELEMENT_ACTION, p.stageEdit(edit('b', { y: 7 })));
    await settle();
    mock.timers.tick(500);
    await settle();
    assert.deepEqual(calls.slice(1).map((c) => [c.elementId, c.data]), [['a', { y: 5 }], ['b', { y: 7 }]]);
    sub.unsubscribe();
  } finally {
    mock.timers.reset();
  }
});

test('an immediate edit on one element first writes the other element\'s waiting edit, and keeps nothing of its own pending', async () => {
  const { p, calls, edit, pending } = setup();
  p.stageEdit(edit('a', { x: 9 }));
  const result = await p.persistNow({ ...edit('b', { click: { payload: { actions: { nextLine: {} } } } }) });
  assert.deepEqual(result, { ok: true, didPersist: true });
  assert.deepEqual(calls.map((c) => c.elementId), ['a', 'b']);
  assert.equal(pending(), undefined, 'a was written, so nothing is left');

  // A's newer edit staged while B's immediate write waits on the queue stays pending
  const done = p.persistNow(edit('b', { x: 3 }));
  const newer = p.stageEdit(edit('a', { x: 11 }));
  await done;
  assert.equal(pending(), newer);
});

test('a superseded request is skipped; unchanged edits write nothing and clear the payload', async () => {
  const { p, calls, edit, pending } = setup();
  const first = p.stageEdit(edit('a', { x: 1 }));
  p.stageEdit(edit('a', { x: 2 }));
  assert.deepEqual(await p.persistLayoutElementUpdate(first), { ok: true, skipped: true });
  assert.equal(calls.length, 0);
  const same = p.stageEdit(edit('a', {}));
  assert.deepEqual(await p.persistLayoutElementUpdate(same), { ok: true, didPersist: false });
  assert.equal(pending(), undefined);
});

test('failures keep the edit, alert once per 1.5 s with the right wording, and fail the flush', async () => {
  mock.timers.enable({ apis: ['Date'], now: 10_000 });
  try {
    let mode = 'refuse';
    const { p, alerts, edit, pending } = setup({
      update: async () => {
        if (mode === 'refuse') return { valid: false, error: { creatorModelError: { message: 'x must be a number' } } };
        if (mode === 'busy') throw Object.assign(new Error('database is locked'), { code: 'SQLITE_BUSY' });
        return { valid: true };
      },
    });
    p.stageEdit(edit('a', { x: 4 }));
    assert.deepEqual(await p.flushLayoutElementPersistence(), { ok: false });
    assert.deepEqual(await p.flushLayoutElementPersistence(), { ok: false });
    assert.deepEqual(alerts, [{ message: 'x must be a number', title: 'Error' }], 'the second within 1.5 s is not shown');
    assert.ok(pending(), 'the edit stays for the next flush');
    mock.timers.tick(1500);
    mode = 'busy';
    assert.deepEqual(await p.flushLayoutElementPersistence(), { ok: false });
    assert.equal(alerts[1].message, PERSIST_BUSY);
    mode = 'ok';
    assert.deepEqual(await p.flushLayoutElementPersistence(), { ok: true, didPersist: true });
    assert.equal(pending(), undefined);
  } finally {
    mock.timers.reset();
  }
});

test('an edit made while an older one is written stays what the editor shows after that write', async () => {
  const kept = [];
  let release;
  const { p, calls, edit, pending } = setup({ kept, update: () => new Promise((resolve) => { release = () => resolve({ valid: true }); }) });
  const first = p.persistLayoutElementUpdate(p.stageEdit(edit('a', { x: 1 })));
  await settle();
  assert.equal(calls.length, 1);
  // two more keys while the first write waits on the project
  p.stageEdit(edit('a', { x: 2 }));
  const newest = p.stageEdit(edit('a', { x: 3, y: 10 }));
  release();
  await first;
  assert.deepEqual(kept.map(({ x, y }) => [x, y]), [[3, 10]], 'the newer edit is shown again after the resync');
  assert.equal(pending(), newest, 'and it is still to be written');
  const last = p.flushLayoutElementPersistence();
  await settle();
  release();
  assert.equal((await last).ok, true);
  assert.deepEqual(calls.map((c) => c.data.x), [1, 3]);
  assert.equal(kept.length, 1, 'nothing newer after the last write');
});
