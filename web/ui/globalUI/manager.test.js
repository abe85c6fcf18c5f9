import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createGlobalUIManager, createEventChannel, MISSING_ELEMENT_MESSAGE } from './manager.js';

const stubElement = () => {
  const calls = [];
  const handler = (name) => (payload) => {
    calls.push([name, payload]);
    if (payload?.fail) throw new Error(`${name} failed`);
    return `${name} answer`;
  };
  const names = ['handleShowAlert', 'handleShowConfirm', 'handleShowFormDialog', 'handleShowComponentDialog',
    'handleShowDropdownMenu', 'handleShowToast', 'handleCloseAll'];
  return { calls, transformedHandlers: Object.fromEntries(names.map((n) => [n, handler(n)])) };
};

test('operations forward to the element\'s handlers; toasts synchronously', async () => {
  const el = stubElement();
  const m = createGlobalUIManager(el);
  const cases = [
    ['showAlert', 'handleShowAlert'], ['showConfirm', 'handleShowConfirm'], ['showFormDialog', 'handleShowFormDialog'],
    ['showComponentDialog', 'handleShowComponentDialog'], ['showDropdownMenu', 'handleShowDropdownMenu'],
  ];
  for (const [op, name] of cases) {
    const options = { message: op };
    const p = m[op](options);
    assert.ok(p instanceof Promise, op);
    assert.equal(await p, `${name} answer`);
    assert.deepEqual(el.calls.at(-1), [name, options]);
    await assert.rejects(m[op]({ fail: true }), { message: `${name} failed` });
  }
  assert.equal(await m.closeAll(), undefined);
  assert.equal(el.calls.at(-1)[0], 'handleCloseAll');
  el.calls.length = 0;
  assert.equal(m.showToast({ message: 'now' }), undefined);
  assert.deepEqual(el.calls, [['handleShowToast', { message: 'now' }]], 'called before showToast returned');
  assert.throws(() => m.showToast({ fail: true }), { message: 'handleShowToast failed' });
});

test('a manager without an element fails every operation but once and emit', async () => {
  for (const el of [undefined, null]) {
    const m = createGlobalUIManager(el);
    for (const op of ['showAlert', 'showConfirm', 'showFormDialog', 'showComponentDialog', 'showDropdownMenu', 'closeAll']) {
      await assert.rejects(m[op]({ message: 'x' }), { message: MISSING_ELEMENT_MESSAGE }, op);
    }
    assert.throws(() => m.showToast({ message: 'x' }), { message: MISSING_ELEMENT_MESSAGE });
    const seen = [];
    m.once('ping', (...a) => seen.push(a));
    m.emit('ping', 1, 2);
    assert.deepEqual(seen, [[1, 2]]);
  }
});

test('once and emit: one-shot listeners per name, removable, registered-at-emit only', () => {
  for (const make of [() => createGlobalUIManager(stubElement()), createEventChannel]) {
    const ch = make();
    const seen = [];
    ch.once('a', (x) => seen.push(['a1', x]));
    const off = ch.once('a', (x) => seen.push(['a2', x]));
    ch.once('b', (x) => seen.push(['b', x]));
    ch.once('a', (x) => {
      seen.push(['a3', x]);
      ch.once('a', (y) => seen.push(['late', y]));
    });
    off();
    ch.emit('a', 1);
    ch.emit('a', 2);
    ch.emit('a', 3);
    ch.emit('c', 0);
    assert.deepEqual(seen, [['a1', 1], ['a3', 1], ['late', 2]]);
  }
  // Each manager has its own registry, apart from the library's channel.
  const one = createGlobalUIManager(stubElement());
  const two = createGlobalUIManager(stubElement());
  let hits = 0;
  one.once('x', () => { hits += 1; });
  two.emit('x');
  assert.equal(hits, 0);
});

test('the manager bundles alone: the editor\'s script may import it without pulling in the library', async () => {
  const esbuild = await import('esbuild');
  const { fileURLToPath } = await import('node:url');
  const r = await esbuild.build({
    entryPoints: [fileURLToPath(new URL('./manager.js', import.meta.url))], bundle: true, write: false, metafile: true, format: 'esm', logLevel: 'silent',
  });
  assert.deepEqual(Object.keys(r.metafile.inputs).map((p) => p.split('/').slice(-2).join('/')), ['globalUI/manager.js']);
});
