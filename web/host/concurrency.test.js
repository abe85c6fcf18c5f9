// The bounded worker pool.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { runWithConcurrency } from './concurrency.js';

test('runWithConcurrency bounds the running workers, keeps order and throws only after they settle', async () => {
  const tick = (ms) => new Promise((r) => setTimeout(r, ms));
  let running = 0;
  let peak = 0;
  const out = await runWithConcurrency([30, 5, 20, 1, 10], async (ms, i) => {
    running++;
    peak = Math.max(peak, running);
    await tick(ms);
    running--;
    return i * 10;
  }, { concurrency: 2 });
  assert.deepEqual(out, [0, 10, 20, 30, 40]);
  assert.equal(peak, 2);
  assert.deepEqual(await runWithConcurrency([], () => 1), []);

  for (const stopOnError of [true, false]) {
    const started = [];
    const finished = [];
    const run = runWithConcurrency([0, 1, 2, 3, 4], async (i) => {
      started.push(i);
      if (i === 1) throw new Error('first');
      if (i === 3) throw new Error('later');
      await tick(20);
      finished.push(i);
    }, { concurrency: 2, stopOnError });
    await assert.rejects(run, { message: 'first' });
    assert.ok(finished.includes(0), 'the error waits for the running worker');
    assert.deepEqual(started, stopOnError ? [0, 1] : [0, 1, 2, 3, 4]);
  }
});
