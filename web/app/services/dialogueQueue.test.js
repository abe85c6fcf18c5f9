// The debounced dialogue write queue under a fake clock: the latest value per
// key after the quiet time, no overlapping writes of one key, and a flush that
// keeps what failed.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createDialogueQueueService } from './dialogueQueue.js';

function fakeTimers() {
  let now = 0;
  let next = 1;
  const due = new Map();
  return {
    setTimer: (fn, ms) => (due.set(next, [now + ms, fn]), next++),
    clearTimer: (id) => due.delete(id),
    async advance(ms) {
      now += ms;
      for (const [id, [at, fn]] of [...due].sort((a, b) => a[1][0] - b[1][0])) {
        if (at <= now) {
          due.delete(id);
          fn();
        }
      }
      for (let i = 0; i < 10; i++) await Promise.resolve();
    },
  };
}

const quiet = { error() {} };

test('each key is written once with its latest value, after its own quiet time', async () => {
  const clock = fakeTimers();
  const queue = createDialogueQueueService({ debounceMs: 2000, ...clock, logger: quiet });
  const written = [];
  queue.onWrite(async (key, value) => written.push([key, value]));
  queue.setAndSchedule('line1', 'a');
  await clock.advance(1500);
  queue.setAndSchedule('line1', 'ab');
  queue.setAndSchedule('line2', 'x');
  await clock.advance(1500);
  assert.deepEqual(written, [], 'a change restarts its key\'s wait');
  assert.deepEqual(queue.entries(), [['line1', 'ab'], ['line2', 'x']]);
  await clock.advance(500);
  assert.deepEqual(written, [['line1', 'ab'], ['line2', 'x']]);
  assert.equal(queue.size(), 0);
  await queue.waitForIdle();
});

test('a value set while its key is being written is written after, never alongside', async () => {
  const clock = fakeTimers();
  const queue = createDialogueQueueService({ debounceMs: 10, ...clock, logger: quiet });
  const log = [];
  let release;
  queue.onWrite(async (key, value) => {
    log.push(`start ${value}`);
    if (value === 'first') await new Promise((r) => { release = r; });
    log.push(`end ${value}`);
  });
  queue.setAndSchedule('k', 'first');
  await clock.advance(10);
  queue.setAndSchedule('k', 'second');
  await clock.advance(10);
  assert.deepEqual(log, ['start first']);
  assert.equal(queue.get('k'), 'second');
  release();
  await queue.waitForIdle('k');
  assert.deepEqual(log, ['start first', 'end first', 'start second', 'end second']);
  assert.equal(queue.has('k'), false);
});

test('flush cancels the wait, writes everything pending and keeps the keys that failed', async () => {
  const clock = fakeTimers();
  const queue = createDialogueQueueService({ ...clock, logger: quiet });
  const scheduled = [];
  queue.onWrite(async (key) => scheduled.push(key));
  queue.setAndSchedule('ok', 1);
  queue.setAndSchedule('bad', 2);
  const flushed = [];
  await queue.flush(async (key, value) => {
    if (key === 'bad') throw new Error('disk full');
    flushed.push([key, value]);
  });
  assert.deepEqual(flushed, [['ok', 1]]);
  assert.deepEqual(queue.entries(), [['bad', 2]]);
  await clock.advance(5000);
  assert.deepEqual(scheduled, [], 'the cancelled timers never fire');
  await queue.flush();
  assert.deepEqual(scheduled, ['bad']);
  assert.equal(queue.size(), 0);
});
