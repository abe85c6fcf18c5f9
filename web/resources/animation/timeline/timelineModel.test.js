import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  easingLabel, formatDuration, hoverTargetAt, indicatorOf, keyframeClickAction, keyframeValueText, propertyLength, rulerHover, rulerTicks,
  timelineDuration, trackRows,
} from './timelineModel.js';

const labels = (d) => rulerTicks(d).filter((t) => t.major).map((t) => t.label);

test('ruler ticks: one tick at 0 without a duration, nice steps, a labelled tick at the end, merged times', () => {
  assert.deepEqual(rulerTicks(0), [{ key: 'tick-0', time: 0, major: true, label: '0ms', leftPercent: 0 }]);
  assert.deepEqual(rulerTicks(-5).map((t) => t.key), ['tick-0']);
  const cases = [
    [4000, ['0ms', '1s', '2s', '3s', '4s'], 200],
    [900, ['0ms', '200ms', '400ms', '600ms', '800ms', '900ms'], 40],
    [1500, ['0ms', '250ms', '500ms', '750ms', '1s', '1.3s', '1.5s'], 50],
    [3600000, ['0ms', '1000s', '2000s', '3000s', '3600s'], 200000],
    [3, ['0ms', '3ms'], 1],
  ];
  for (const [d, major, minor] of cases) {
    const ticks = rulerTicks(d);
    assert.deepEqual(labels(d), major, `D ${d}`);
    assert.equal(ticks[1].time, minor, `minor step of ${d}`);
    assert.equal(new Set(ticks.map((t) => t.key)).size, ticks.length, `keys of ${d} are unique`);
    assert.equal(ticks.at(-1).leftPercent, 100);
    assert.ok(ticks.every((t, i) => i === 0 || t.time > ticks[i - 1].time));
  }
  // 4000 lies on the minor grid: the end tick merges with it
  assert.equal(rulerTicks(4000).filter((t) => t.time === 4000).length, 1);
});

test('duration text and easing labels', () => {
  const durations = [[0, '0ms'], [999, '999ms'], [1000, '1s'], [1500, '1.5s'], [2000, '2s'], [9950, '9.9s'], [12250, '12.25s'], [12300, '12.3s'], [60000, '60s']];
  for (const [ms, text] of durations) assert.equal(formatDuration(ms), text, String(ms));
  const easings = [['linear', 'Linear'], ['easeInOutQuad', 'Ease In Out Quad'], ['easeOutBack', 'Ease Out Back'], ['', ''], [undefined, '']];
  for (const [e, label] of easings) assert.equal(easingLabel(e), label, String(e));
});

test('lengths: a keyframe of 0 or no number lasts 1000 ms; auto tweens their own duration; D from the longest', () => {
  assert.equal(propertyLength({ keyframes: [{ duration: 0 }, { duration: 'x' }, { duration: '250' }] }), 2250);
  assert.equal(propertyLength({ auto: { duration: 'soon', easing: 'linear' } }), 0);
  const properties = { x: { keyframes: [{ duration: 500 }] }, alpha: { auto: { duration: 1200, easing: 'easeInQuad' } } };
  assert.equal(timelineDuration(properties, 0), 1200);
  assert.equal(timelineDuration(properties, 3000), 3000);
  assert.equal(timelineDuration({}, undefined), 0);
});

test('track rows: widths, relative labels, the auto bar, empty tracks and initial values', () => {
  const rows = trackRows({
    properties: {
      x: { initialValue: 10, keyframes: [{ duration: 500, value: 3, relative: true }, { duration: 500, value: -5, relative: true }, { duration: 0, value: 'abc', relative: true }] },
      alpha: { auto: { duration: 1000, easing: 'easeInOutQuad' } },
      y: { keyframes: [] },
    },
    duration: 4000, editable: true,
  });
  assert.deepEqual(rows[0].keyframes.map((k) => [k.width, k.value]), [['12.50', 'Δ+3'], ['12.50', 'Δ-5'], ['25.00', 'abc']]);
  assert.deepEqual([rows[0].fillerWidth, rows[0].initialValue, rows[0].initialInteractive], ['50.00', '10', true]);
  assert.deepEqual([rows[1].autoWidth, rows[1].fillerWidth, rows[1].autoLabel, rows[1].cursor, rows[1].initialValue], ['25.00', '75.00', 'Auto 1000ms Ease In Out Quad', 'pointer', '']);
  assert.deepEqual([rows[2].empty, rows[2].initialValue], [true, 'D']);
  assert.equal(keyframeValueText({ value: 0, relative: true }), 'Δ+0');
  assert.equal(keyframeValueText({ value: 3, relative: false }), '3');
  // an empty track under an "empty" hover target shows its chip instead of "No keyframes"
  const hovered = trackRows({ properties: { y: { keyframes: [] } }, duration: 0, editable: true, hoverTarget: { property: 'y', mode: 'empty' } });
  assert.deepEqual([hovered[0].empty, hovered[0].cursor], [false, 'pointer']);
  assert.equal(trackRows({ properties: { a: { auto: { duration: 5 } } }, duration: 0, editable: false })[0].autoWidth, '100.00');
});

test('hover targets at each zone edge', () => {
  const boxes = [{ left: 0, right: 100 }, { left: 100, right: 200 }];
  const at = (x, w = 400, b = boxes) => {
    const t = hoverTargetAt({ property: 'x', x, width: w, boxes: b });
    return t && [t.mode, t.index, t.indicatorLeft, t.zoneLeft, t.zoneWidth, t.chipLeft];
  };
  const cases = [
    [0, ['left', 0, 0, 0, 36, 10]],
    [18, ['left', 0, 0, 0, 36, 10]],
    [19, undefined],
    [87, undefined],
    [88, ['between', 1, 100, 88, 24, 100]],
    [112, ['between', 1, 100, 88, 24, 100]],
    [113, undefined],
    [199, undefined],
    [200, ['right', 2, 200, 200, 36, 200]],
    [236, ['right', 2, 200, 200, 36, 200]],
    // anything right of the last keyframe's zone start is still "right"
    [399, ['right', 2, 200, 200, 36, 200]],
    [-50, ['left', 0, 0, 0, 36, 10]],
  ];
  for (const [x, want] of cases) assert.deepEqual(at(x), want, `x ${x}`);
  assert.deepEqual(at(150, 400, []), ['empty', 0, 150, 0, 400, 150]);
  // a track filled to its end: the right zone is the last 36 px and the chip stays inside
  assert.deepEqual(at(390, 400, [{ left: 0, right: 400 }]), ['right', 1, 400, 364, 36, 390]);
  assert.deepEqual(keyframeClickAction({ property: 'x', mode: 'left', index: 0 }, 'x', 0, 2), { kind: 'add', index: 0 });
  assert.deepEqual(keyframeClickAction({ property: 'x', mode: 'left', index: 0 }, 'x', 1, 2), { kind: 'edit', index: 1 });
  assert.deepEqual(keyframeClickAction({ property: 'x', mode: 'right', index: 2 }, 'x', 1, 2), { kind: 'add', index: 2 });
  assert.deepEqual(keyframeClickAction(undefined, 'x', 0, 2), { kind: 'edit', index: 0 });
});

test('ruler hover and the indicator: the hover wins, the label is anchored at the edges', () => {
  assert.deepEqual(rulerHover({ pointerX: 150, left: 100, width: 200, duration: 4000 }), { leftPercent: 25, timeMs: 1000 });
  assert.deepEqual(rulerHover({ pointerX: 900, left: 100, width: 200, duration: 4000 }), { leftPercent: 100, timeMs: 4000 });
  assert.equal(rulerHover({ pointerX: 1, left: 0, width: 0, duration: 10 }), undefined);
  assert.deepEqual(indicatorOf({ hoverLeftPercent: 50, indicatorVisible: true, indicatorTimeMs: 100, duration: 2000 }), { leftPercent: 50, label: '1000 ms', anchor: 'center' });
  assert.deepEqual(indicatorOf({ indicatorVisible: true, indicatorTimeMs: 2500.4, duration: 2000 }), { leftPercent: 100, label: '2500 ms', anchor: 'right' });
  assert.deepEqual(indicatorOf({ indicatorVisible: true, indicatorTimeMs: -3, duration: 2000 }).anchor, 'left');
  assert.equal(indicatorOf({ indicatorVisible: 'true', indicatorTimeMs: 3, duration: 2000 }), undefined);
  assert.equal(indicatorOf({ indicatorVisible: true, indicatorTimeMs: 3, duration: 0 }), undefined);
});
