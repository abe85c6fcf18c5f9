import { test } from 'node:test';
import assert from 'node:assert/strict';
import { numberEvent, textForValue, bound } from './numberText.js';

test('number text rules while typing and on commit, the typing mend included', () => {
  const ev = (text, min, max, committing = false, badInput = false) => numberEvent({ text, badInput, min: bound(min), max: bound(max), committing });
  const cases = [
    // text, min, max, committing, badInput -> result
    ['', '0', '10', false, false, { report: true, value: null }],
    ['  ', null, null, true, false, { report: true, value: null }],
    ['', null, null, false, true, { report: false }],
    ['25', '0', '10', false, false, { report: true, value: 10, write: '10' }],
    ['7', '0', '10', false, false, { report: true, value: 7, write: '7' }],
    ['1', '10', null, false, false, { report: false }],
    ['15', '10', null, false, false, { report: true, value: 15, write: '15' }],
    ['1', '10', null, true, false, { report: true, value: 10, write: '10' }],
    ['0', '10', null, false, false, { report: false }],
    ['-5', '10', null, false, false, { report: true, value: 10, write: '10' }],
    ['-1', null, '-10', false, false, { report: false }],
    ['-15', null, '-10', false, false, { report: true, value: -15, write: '-15' }],
    ['5', null, '-10', false, false, { report: true, value: -10, write: '-10' }],
    ['-1', null, '-10', true, false, { report: true, value: -10, write: '-10' }],
    ['1.5', 'abc', '2', false, false, { report: true, value: 1.5, write: '1.5' }],
    ['1e400', null, null, false, false, { report: false }],
  ];
  for (const [text, min, max, committing, badInput, want] of cases) {
    assert.deepEqual(ev(text, min, max, committing, badInput), want, `${JSON.stringify(text)} min ${min} max ${max}${committing ? ' commit' : ''}`);
  }
  for (const [text, min, max] of cases) {
    const r = ev(text, min, max);
    if (r.report && r.value !== null) {
      assert.ok((bound(min) === null || r.value >= bound(min)) && (bound(max) === null || r.value <= bound(max)), `in bounds: ${text}`);
    }
  }
});

test('the control text for a value attribute', () => {
  const cases = [[null, ''], ['', ''], ['abc', ''], ['25', '10'], ['-3', '0'], ['4', '4']];
  for (const [raw, want] of cases) assert.equal(textForValue(raw, 0, 10), want, String(raw));
});
