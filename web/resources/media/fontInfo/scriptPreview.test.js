import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mergeRanges } from './cmap.js';
import { buildScriptPreview, detailFontSize, isDisplayable, pickCodePoints, rankScripts } from './scriptPreview.js';
import { COVERAGE_SCRIPTS, PREVIEW_SCRIPTS } from './scripts.js';

const chars = (text) => [...text].map((c) => c.codePointAt(0));
const coverageOf = (...parts) => mergeRanges(parts.flatMap((p) => (typeof p === 'string' ? chars(p).map((c) => [c, c]) : [p])));
const labels = (preview) => preview.previewRows.map((r) => r.label);

test('a Latin-only font: Latin rows, detail text at 38', () => {
  const p = buildScriptPreview(coverageOf([0x20, 0x7e]));
  assert.equal(p.previewMode, 'script-samples');
  assert.deepEqual(labels(p), ['Latin']);
  assert.equal(p.languageSupport, 'Latin');
  assert.equal(p.primaryPreviewText, 'ABCDEFGHIJKLM');
  assert.equal(p.detailPreviewFontSize, 38);
  assert.equal(p.previewRows[0].glyphs.length, 83);
  assert.equal(p.glyphs.length, 36);
  assert.equal(p.glyphs[0].unicode, 'U+0021'); // the space is not displayable
});

test('Japanese needs every character of its required text; the rest rank by shared code points', () => {
  const hanWithoutNen = [[0x4e00, 0x5e73], [0x5e75, 0x9fff]];
  const p = buildScriptPreview(mergeRanges([[0x3040, 0x309f], ...hanWithoutNen, [0x30a2, 0x30a2], [0x41, 0x5a]]));
  assert.deepEqual(p.supportedScripts, ['Han', 'Hiragana', 'Latin']);
  assert.equal(p.languageSupport, 'Han, Hiragana, Latin');
  assert.equal(p.primaryPreviewText, '一二三四五六七八九十');
  assert.equal(p.detailPreviewFontSize, 48);
  assert.equal(p.glyphs.length, 36);
  assert.deepEqual(buildScriptPreview(mergeRanges([[0x3040, 0x309f], [0x4e00, 0x9fff]])).supportedScripts, ['Japanese', 'Han', 'Hiragana']);
});

test('ranking: most shared code points first, table order on ties', () => {
  const armenian = [0x531, 0x556]; // 38 code points
  const greek38 = coverageOf([0x391, 0x3a9], [0x3b1, 0x3bd]);
  assert.deepEqual(rankScripts(mergeRanges([armenian, ...greek38]), PREVIEW_SCRIPTS).map((s) => s.script.id), ['armenian', 'greek']);
  assert.deepEqual(rankScripts(mergeRanges([armenian, ...greek38, [0x3be, 0x3be]]), PREVIEW_SCRIPTS).map((s) => s.script.id), ['greek', 'armenian']);
  // Four supported scripts make four rows; glyphs come from the first three only.
  const p = buildScriptPreview(mergeRanges([armenian, [0x391, 0x3c9], [0x5d0, 0x5ea], [0x20, 0x7e], [0x410, 0x44f]]));
  assert.deepEqual(labels(p), ['Latin', 'Cyrillic', 'Greek', 'Armenian']);
  assert.ok(p.glyphs.every((g) => !/[\u0531-\u0556\u05d0-\u05ea]/u.test(g.char)));
  assert.equal(new Set(p.glyphs.map((g) => g.char)).size, p.glyphs.length);
  assert.equal(p.glyphs.length, 36);
});

test('without a supported preview script: range sample, symbol grid, fallback', () => {
  const gujarati = buildScriptPreview([[0x0a80, 0x0aff]]);
  assert.equal(gujarati.previewMode, 'range-sample');
  assert.deepEqual(gujarati.supportedScripts, ['Gujarati']);
  assert.equal(gujarati.glyphs.length, 12);
  assert.equal(gujarati.previewRows[0].text, gujarati.glyphs.map((g) => g.char).join(''));
  assert.equal(gujarati.detailPreviewFontSize, 38);

  const abc = buildScriptPreview(coverageOf('ABC', [0x2190, 0x21ff]));
  assert.equal(abc.previewMode, 'range-sample', 'a script with too few letters beats a larger symbol block');
  assert.deepEqual([abc.primaryPreviewText, abc.languageSupport, abc.detailPreviewFontSize], ['ABC', 'Latin', 60]);

  const arrows = buildScriptPreview([[0x2190, 0x21ff]]);
  assert.equal(arrows.previewMode, 'symbol-grid');
  assert.deepEqual(arrows.supportedScripts, ['Arrows']);
  assert.deepEqual(arrows.glyphs.map((g) => g.char.codePointAt(0)), new Array(36).fill(0).map((_, i) => 0x2190 + Math.floor((i * 96) / 36)));
  assert.equal(arrows.primaryPreviewText, arrows.glyphs.slice(0, 6).map((g) => g.char).join(''));
  assert.deepEqual(arrows.previewRows, []);
  assert.equal(arrows.detailPreviewFontSize, 30);

  const none = buildScriptPreview([]);
  const privateUse = buildScriptPreview([[0xe000, 0xe0ff]]);
  for (const p of [none, privateUse]) {
    assert.deepEqual([p.previewMode, p.primaryPreviewText, p.languageSupport, p.detailPreviewFontSize], ['fallback', 'Aa 123', 'Unknown', 48]);
    assert.equal(p.glyphs.map((g) => g.char).join(''), 'AaBb123&@#!?');
  }
  assert.deepEqual(none.previewRows, [{ label: '', text: 'Aa 123', glyphs: [] }]);
  assert.deepEqual(privateUse.previewRows[0].glyphs.map((g) => g.char), ['A', 'a', '1', '2', '3']);
});

test('picking: displayable code points only, spread without repeats', () => {
  assert.deepEqual(pickCodePoints([[0x1f, 0x23]], [[0, 0x7f]], 8), [0x21, 0x22, 0x23]);
  assert.deepEqual(pickCodePoints([[0x41, 0x43]], [[0x42, 0x50]], 1), [0x42]);
  const spread = pickCodePoints([[0x410, 0x44f]], [[0x400, 0x52f]], 10);
  assert.deepEqual(spread, new Array(10).fill(0).map((_, i) => 0x410 + Math.floor((i * 64) / 10)));
  const cases = [[0x41, true], [0x20, false], [0xa0, false], [0x301, false], [0x200d, false], [0xfe0f, false], [0xe000, false], [0xd800, false], [0x10fffd, false], [0x1f600, true], [0x3000, false]];
  for (const [cp, want] of cases) assert.equal(isDisplayable(cp), want, cp.toString(16));
  assert.deepEqual([1, 5, 6, 10, 11, 16, 17].map((n) => detailFontSize('x'.repeat(n))), [60, 60, 48, 48, 38, 38, 30]);
});

test('script tables', () => {
  assert.equal(COVERAGE_SCRIPTS.length, 32);
  assert.deepEqual(COVERAGE_SCRIPTS.slice(0, 18), PREVIEW_SCRIPTS);
  assert.equal(PREVIEW_SCRIPTS.at(-1).sampleText, 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.,:;!?-_()[]{}@#&%+*/');
});
