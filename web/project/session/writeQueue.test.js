// The write queue: the serial chain per owner and the coalescing slots.
import { test, mock, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { runCoalescedForOwner, runSerializedForOwner } from './writeQueue.js';

const T0 = 1_000_000;
const settle = async () => {
  for (let i = 0; i < 20; i += 1) await new Promise((resolve) => setImmediate(resolve));
};

beforeEach(() => mock.timers.enable({ apis: ['setTimeout', 'Date'], now: T0 }));
afterEach(() => mock.timers.reset());

test('serial chain per owner: call order, failures isolated', async () => {
  const owner = {};
  const log = [];
  const deferred = () => {
    let resolve;
    let reject;
    const promise = new Promise((yes, no) => { resolve = yes; reject = no; });
    return { promise, resolve, reject };
  };
  const gates = { a: deferred(), b: deferred(), c: deferred(), other: deferred() };
  const step = (name) => () => {
    log.push(`start ${name}`);
    return gates[name].promise.then((value) => { log.push(`end ${name}`); return value; });
  };
  const a = runSerializedForOwner({ owner, task: step('a') });
  const b = runSerializedForOwner({ owner, task: step('b') });
  const c = runSerializedForOwner({ owner, task: step('c') });
  const other = runSerializedForOwner({ owner: {}, task: step('other') });
  await settle();
  assert.deepEqual(log, ['start a', 'start other']);
  gates.other.resolve('o');
  gates.c.resolve('c');
  await settle();
  assert.deepEqual(log, ['start a', 'start other', 'end other'], 'c waits for a and b');
  gates.a.resolve('a');
  await settle();
  gates.b.reject(new Error('b failed'));
  const outcomes = await Promise.allSettled([a, b, c, other]);
  assert.deepEqual(outcomes.map((outcome) => outcome.value ?? outcome.reason.message), ['a', 'b failed', 'c', 'o']);
  assert.deepEqual(log, ['start a', 'start other', 'end other', 'end a', 'start b', 'start c', 'end c']);
  // without an owner the task is simply called
  assert.equal(await runSerializedForOwner({ task: () => 7 }), 7);
  await assert.rejects(runSerializedForOwner({ owner: 'not an object', task: () => { throw new Error('sync'); } }), /sync/);
  assert.equal(await runSerializedForOwner({ owner }), undefined);
});

test('coalescing: only the newest waiting task runs and every waiter settles with the run', async () => {
  const owner = {};
  const ran = [];
  let release;
  const slow = () => new Promise((resolve) => { ran.push('slow'); release = resolve; });
  const first = runCoalescedForOwner({ owner, key: 'k', task: slow });
  await settle();
  const second = runCoalescedForOwner({ owner, key: 'k', task: () => ran.push('skipped') });
  const third = runCoalescedForOwner({ owner, key: 'k', task: () => ran.push('newest') });
  release();
  await Promise.all([first, second, third]);
  assert.deepEqual(ran, ['slow', 'newest']);

  const failing = [];
  let fail;
  failing.push(runCoalescedForOwner({ owner, key: 'k', task: () => new Promise((_, reject) => { fail = reject; }) }));
  await settle();
  failing.push(runCoalescedForOwner({ owner, key: 'k', task: () => 'fine' }));
  fail(new Error('boom'));
  const outcomes = await Promise.allSettled(failing);
  assert.deepEqual(outcomes.map((outcome) => outcome.reason?.message), ['boom', 'boom']);
  // the slot is gone once idle: a new call runs on its own
  assert.equal(await runCoalescedForOwner({ owner, key: 'k', task: () => 'alone' }), 'alone');
});
