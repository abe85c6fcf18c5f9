import { test } from 'node:test';
import assert from 'node:assert/strict';
import { offsetsAfterResize, panelWidth, soundDetailFields } from './soundRules.js';
import { soundDurationText, videoDurationText } from '../../views/shared/mediaHelpers.js';

test('duration texts of sounds and videos', () => {
  const cases = [
    // value, sound, video
    [125.4, '2:05', '2:05'],
    [59.9, '0:59', '0:59'],
    [3725, '62:05', '1:02:05'],
    [0, '0:00', '0:00'],
    [undefined, 'Unknown', 'Unknown'],
    [null, 'Unknown', 'Unknown'],
    ['', 'Unknown', 'Unknown'],
    [Number.NaN, 'Unknown', 'Unknown'],
    [Infinity, 'Unknown', 'Unknown'],
    [-1, 'Unknown', 'Unknown'],
  ];
  for (const [value, sound, video] of cases) {
    assert.equal(soundDurationText(value), sound, `sound ${value}`);
    assert.equal(videoDurationText(value), video, `video ${value}`);
  }
  assert.equal(soundDetailFields({ duration: 125.4 }).at(-1).value, '2:05');
});

test('the audio bar follows the side panels: the explorer plus the sidebar on the left, the detail panel on the right', () => {
  const start = { left: panelWidth(undefined) + 64, right: panelWidth('x') };
  assert.deepEqual(start, { left: 64, right: 0 });
  assert.deepEqual(offsetsAfterResize(start, { panelType: 'file-explorer', width: 320 }), { left: 384, right: 0 });
  assert.deepEqual(offsetsAfterResize(start, { panelType: 'detail-panel', width: 270.4 }), { left: 64, right: 270 });
  assert.deepEqual(offsetsAfterResize(start, { panelType: 'file-explorer', width: 'wide' }), { left: 64, right: 0 });
  assert.equal(offsetsAfterResize(start, { panelType: 'timeline', width: 10 }), undefined);
});
