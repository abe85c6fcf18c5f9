import { test } from 'node:test';
import assert from 'node:assert/strict';
import { charactersPerSecond, furiganaShown, normalizeSoftWipe, softWipeSchedule, typewriterDelays, wipeFrame } from './revealTiming.js';

test('speed to characters per second and typewriter pauses', () => {
  const table = [
    [0, 10, 100, 400], [25, 20.55, 48, 194], [50, 38.33, 26, 104], [75, 69.27, 14, 57], [99, 120, 8, 33],
    [100, 120, 8, 33], [250, 120, 8, 33], [-5, 10, 100, 400], ['fast', 38.33, 26, 104], [NaN, 38.33, 26, 104],
  ];
  for (const [speed, cps, perCharacter, perLine] of table) {
    assert.ok(Math.abs(charactersPerSecond(speed) - cps) < 0.01, `${speed}: ${charactersPerSecond(speed)}`);
    assert.deepEqual(typewriterDelays(speed), { perCharacter, perLine }, String(speed));
  }
});

test('soft-wipe settings are normalised', () => {
  assert.deepEqual(normalizeSoftWipe(undefined), { softness: 1.25, easing: 'linear', lineOverlap: 0, lineDelay: 0 });
  assert.deepEqual(normalizeSoftWipe({ softness: -1, easing: 'bounce', lineOverlap: 2, lineDelay: -3 }), { softness: 0, easing: 'linear', lineOverlap: 0.95, lineDelay: 0 });
  assert.deepEqual(normalizeSoftWipe({ softness: Infinity, easing: 'easeOutCubic', lineOverlap: 0.5, lineDelay: 40 }), { softness: 1.25, easing: 'easeOutCubic', lineOverlap: 0.5, lineDelay: 40 });
});

test('soft-wipe line timing: weights, overlap, delay, initial characters', () => {
  // two lines of 10 and 30 characters, 20 px tall: edge = 25; 40 characters at 40 cps = 1000 ms
  const lines = [{ characters: 10, width: 100, height: 20 }, { characters: 30, width: 300, height: 20 }];
  const base = { cps: 40, softness: 1.25, easing: 'linear', lineOverlap: 0, lineDelay: 0 };
  const w1 = 10 * (1 + 25 / 100);
  const w2 = 30 * (1 + 25 / 300);
  const d1 = (1000 * w1) / (w1 + w2);
  const d2 = (1000 * w2) / (w1 + w2);
  const near = (actual, expected, name) => actual.forEach((v, i) => assert.ok(Math.abs(v - expected[i]) < 1e-9, `${name}: ${actual} vs ${expected}`));
  const cases = [
    ['one after the other', {}, [[0, d1], [d1, d1 + d2]]],
    ['overlap 0.5 starts a line when the previous one is half done', { lineOverlap: 0.5 }, [[0, d1], [d1 / 2, d1 / 2 + d2]]],
    ['a delay between lines', { lineDelay: 100 }, [[0, d1], [d1 + 100, d1 + 100 + d2]]],
    ['initial characters inside the first line (linear)', { initial: 5 }, [[-d1 / 2, d1 / 2], [d1 / 2, d1 / 2 + d2]]],
    ['initial characters inside the first line (easeOutCubic)', { initial: 5, easing: 'easeOutCubic' }, [[-(1 - Math.cbrt(0.5)) * d1, d1 - (1 - Math.cbrt(0.5)) * d1], [d1 - (1 - Math.cbrt(0.5)) * d1, d1 - (1 - Math.cbrt(0.5)) * d1 + d2]]],
    ['the first line covered, the second partly', { initial: 25 }, [[-d1, 0], [-d2 / 2, d2 / 2]]],
    ['the first line exactly covered', { initial: 10 }, [[-d1, 0], [0, d2]]],
  ];
  for (const [name, over, expected] of cases) {
    const schedule = softWipeSchedule(lines, { ...base, ...over });
    assert.equal(schedule.edge, 25, name);
    near(schedule.lines.flatMap((l) => [l.start, l.end]), expected.flat(), name);
    assert.equal(schedule.duration, Math.max(1, Math.ceil(Math.max(...expected.map((e) => e[1])))), name);
  }
  assert.equal(softWipeSchedule([{ characters: 2, width: 10, height: 4 }], { ...base, softness: 0 }).edge, 18, 'the edge is at least 18');
  assert.equal(softWipeSchedule([{ characters: 2, width: 10, height: 100 }], base).edge, 64, 'and at most 64');
});

test('wipe frames and furigana in step with the base text', () => {
  const line = { width: 100 };
  const timing = { start: 0, duration: 1000 };
  assert.deepEqual(wipeFrame(line, timing, 20, 0, 'linear'), { u: 0, front: 20, solid: null, fade: null });
  assert.deepEqual(wipeFrame(line, timing, 20, 500, 'linear'), { u: 0.5, front: 80, solid: [20, 60], fade: [60, 80] });
  assert.deepEqual(wipeFrame(line, timing, 20, 1000, 'linear'), { u: 1, front: 140, solid: [20, 120], fade: null });
  assert.equal(wipeFrame(line, timing, 20, 500, 'easeOutCubic').u, 0.875);
  // a 4-character part with 2 furigana characters: the first with the first base character, the second with the third
  assert.deepEqual([0, 1, 2, 3, 4].map((n) => furiganaShown(n, 4, 2)), [0, 1, 1, 2, 2]);
  assert.deepEqual([1, 2, 3].map((n) => furiganaShown(n, 3, 5)), [2, 3, 5]);
});
