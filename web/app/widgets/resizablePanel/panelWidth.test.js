import { test } from 'node:test';
import assert from 'node:assert/strict';
import { widthConfigKey, limitPixels, cssLength, initialWidth, draggedWidth } from './panelWidth.js';

test('the stored width key per panel type', () => {
  assert.equal(widthConfigKey('file-explorer'), 'resizablePanel.fileExplorerWidth');
  assert.equal(widthConfigKey('detail-panel'), 'resizablePanel.detailPanelWidth');
});

test('limits in px, % of the parent and vw of the window; garbage falls back', () => {
  const at = { parentWidth: 900, windowWidth: 1200, fallback: 600 };
  const cases = [
    ['450', 450], [450, 450], ['320px', 320], [' 50% ', 450], ['25vw', 300], ['12.5%', 112.5],
    ['wide', 600], ['', 600], [null, 600], [undefined, 600], ['50em', 600], ['-5px', 600], [Number.NaN, 600], ['50%', 450],
  ];
  for (const [v, want] of cases) assert.equal(limitPixels(v, at), want, String(v));
  assert.equal(limitPixels('50%', { parentWidth: undefined, windowWidth: 1200, fallback: 200 }), 200);
  assert.deepEqual(['200', 200, '50%', '30vw', '', 'x y'].map((v) => cssLength(v, 600)), ['200px', '200px', '50%', '30vw', '600px', 'x y']);
});

test('start width: the stored value for a plain w, clamped to pixel limits', () => {
  const cases = [
    [{ w: '280', stored: 340 }, '340px'],
    [{ w: '280px', stored: 340 }, '340px'],
    [{ w: '280', stored: 9999, maxW: '600' }, '600px'],
    [{ w: '280', stored: 10, minW: '200' }, '200px'],
    [{ w: '280', stored: 'wide' }, '280px'],
    [{ w: '280', stored: Number.POSITIVE_INFINITY }, '280px'],
    [{ w: '280' }, '280px'],
    [{ w: '30%', stored: 340 }, '30%'],
    [{ w: '280', stored: 700, maxW: '50%' }, '700px'], // a relative limit is left to the CSS maximum
  ];
  for (const [o, want] of cases) assert.equal(initialWidth(o), want, JSON.stringify(o));
});

test('dragging the handle: right grows with the pointer, left against it, within the limits', () => {
  const cases = [
    [{ startWidth: 300, dx: 40, side: 'right', min: 200, max: 450 }, 340],
    [{ startWidth: 300, dx: 40, side: 'left', min: 200, max: 450 }, 260],
    [{ startWidth: 300, dx: 400, side: 'right', min: 200, max: 450 }, 450],
    [{ startWidth: 300, dx: -400, side: 'right', min: 200, max: 450 }, 200],
  ];
  for (const [o, want] of cases) assert.equal(draggedWidth(o), want, JSON.stringify(o));
});
