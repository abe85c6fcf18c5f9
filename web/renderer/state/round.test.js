import { test } from 'node:test';
import assert from 'node:assert/strict';
import { roundHalfUp } from './round.js';

test('nearest integer, halves towards +infinity, never -0', () => {
  const cases = [[2.5, 3], [-2.5, -2], [2.4999, 2], [-2.5001, -3], [0.49999999999999994, 0], [-0.5, 0], [-0.2, 0], [-0, 0], [7, 7]];
  for (const [input, expected] of cases) assert.ok(Object.is(roundHalfUp(input), expected), `${input} -> ${roundHalfUp(input)}`);
});
