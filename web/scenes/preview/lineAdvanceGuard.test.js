import { test } from 'node:test';
import assert from 'node:assert/strict';
import { GUARD_WINDOW_MS, armGuard, checkGuard } from './lineAdvanceGuard.js';

const lineIds = ['a', 'b', 'c'];

test('arming records the line the input leads to, or nothing when there is none', () => {
  const cases = [
    ['next', 'a', 'b'], ['next', 'b', 'c'], ['previous', 'c', 'b'],
    ['next', 'c', null], ['previous', 'a', null], ['next', undefined, null], ['next', 'unknown', null], ['sideways', 'b', null],
  ];
  for (const [direction, lineId, expected] of cases) {
    const guard = armGuard(direction, { lineIds, sectionId: 's1', lineId, now: 1000 });
    assert.equal(guard?.expectedLineId ?? null, expected, `${direction} from ${lineId}`);
    if (guard) assert.deepEqual(guard, { expectedLineId: expected, expiresAt: 1000 + GUARD_WINDOW_MS, lineIdAtInput: lineId, sectionIdAtInput: 's1' });
  }
});

test('an engine report moves the selection only right after an input towards it', () => {
  const guard = armGuard('next', { lineIds, sectionId: 's1', lineId: 'a', now: 1000 });
  const at = (o = {}) => ({ sectionId: 's1', lineId: 'a', lineIds, now: 1500, ...o });
  const cases = [
    ['the expected line', guard, { sectionId: 's1', lineId: 'b' }, at(), true, 'cleared'],
    ['without a section', guard, { lineId: 'b' }, at(), true, 'cleared'],
    ['no input before', null, { sectionId: 's1', lineId: 'b' }, at(), false, 'cleared'],
    ['after the window', guard, { sectionId: 's1', lineId: 'b' }, at({ now: 1000 + GUARD_WINDOW_MS + 1 }), false, 'cleared'],
    ['the selection moved since', guard, { sectionId: 's1', lineId: 'b' }, at({ lineId: 'c' }), false, 'cleared'],
    ['the section changed since', guard, { sectionId: 's1', lineId: 'b' }, at({ sectionId: 's2' }), false, 'cleared'],
    ['another line', guard, { sectionId: 's1', lineId: 'c' }, at(), false, 'kept'],
    ['another section', guard, { sectionId: 's2', lineId: 'b' }, at(), false, 'kept'],
    ['the line is gone from the section', guard, { sectionId: 's1', lineId: 'b' }, at({ lineIds: ['a', 'c'] }), false, 'kept'],
  ];
  for (const [name, g, payload, current, allowed, after] of cases) {
    const verdict = checkGuard(g, payload, current);
    assert.equal(verdict.allowed, allowed, name);
    assert.equal(verdict.guard === null ? 'cleared' : 'kept', after, name);
  }
});
