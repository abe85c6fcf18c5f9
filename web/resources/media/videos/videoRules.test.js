import { test } from 'node:test';
import assert from 'node:assert/strict';
import { posterTime, readyWithoutSeek, videoDetailFields, videoDimensionsText } from './videoRules.js';

test('the poster time of a visual-test preview and when no seek is needed', () => {
  for (const [duration, time] of [[10, 0.75], [0.5, 0.4], [0.05, 0], [0, 0], [undefined, 0], [Number.NaN, 0], [-3, 0]]) {
    assert.ok(Math.abs(posterTime(duration) - time) < 1e-9, `${duration} gives ${posterTime(duration)}`);
  }
  assert.equal(readyWithoutSeek(0, 3), true);
  assert.equal(readyWithoutSeek(0.75, 0.72), true);
  assert.equal(readyWithoutSeek(0.75, 0), false);
});

test('the detail fields of a video: dimensions empty when one side is missing or 0, duration as h:mm:ss', () => {
  assert.equal(videoDimensionsText(160, 90), '160 × 90');
  for (const [w, h] of [[160, 0], [undefined, 90], [0, 0], ['', 90]]) assert.equal(videoDimensionsText(w, h), '', `${w} ${h}`);
  const fields = videoDetailFields({ width: 160, height: 90, duration: 3725, fileSize: 2048, fileType: 'video/mp4' });
  assert.deepEqual(fields.filter((f) => f.type === 'text').map((f) => [f.label, f.value]),
    [['File Type', 'video/mp4'], ['File Size', '2 KB'], ['Dimensions', '160 × 90'], ['Duration', '1:02:05']]);
});
