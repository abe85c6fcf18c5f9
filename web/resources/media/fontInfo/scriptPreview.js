// From coverage ranges to what the fonts page shows: supported scripts,
// sample rows and a spread of glyphs. Sampling stops after 96 code points
// per target, so a font of tens of thousands of glyphs costs the same as a
// small one.
import { countCodePoints, intersectRanges, rangesContain } from './cmap.js';
import { COVERAGE_SCRIPTS, FALLBACK_GLYPH_CHARACTERS, FALLBACK_PREVIEW_TEXT, PREVIEW_SCRIPTS } from './scripts.js';

const SAMPLE_CAP = 96;
const GLYPH_TOTAL = 36;

const NOT_DISPLAYABLE = [
  [0, 31], [127, 159], [0x200b, 0x200f], [0x202a, 0x202e], [0x2060, 0x206f],
  [0x0300, 0x036f], [0x1ab0, 0x1aff], [0x1dc0, 0x1dff], [0x20d0, 0x20ff], [0xfe20, 0xfe2f],
  [0xfe00, 0xfe0f], [0xe0100, 0xe01ef],
  [0xe000, 0xf8ff], [0xf0000, 0xffffd], [0x100000, 0x10fffd],
  [0xd800, 0xdfff],
];

const isSpace = (ch) => /^\s$/u.test(ch);

export function isDisplayable(cp) {
  if (NOT_DISPLAYABLE.some(([s, e]) => cp >= s && cp <= e)) return false;
  return !(cp <= 0x10ffff && isSpace(String.fromCodePoint(cp)));
}

export function glyphEntry(cp) {
  return { char: String.fromCodePoint(cp), unicode: `U+${cp.toString(16).toUpperCase().padStart(4, '0')}` };
}

export function detailFontSize(text) {
  const n = [...text].length;
  if (n <= 5) return 60;
  if (n <= 10) return 48;
  if (n <= 16) return 38;
  return 30;
}

/** Up to `limit` displayable code points spread evenly over the first 96 the coverage shares with the target. */
export function pickCodePoints(coverage, targetRanges, limit) {
  const found = [];
  for (const [s, e] of intersectRanges(coverage, targetRanges)) {
    for (let cp = s; cp <= e && found.length < SAMPLE_CAP; cp++) if (isDisplayable(cp)) found.push(cp);
    if (found.length >= SAMPLE_CAP) break;
  }
  if (found.length <= limit) return found;
  const taken = new Set();
  const picks = [];
  for (let i = 0; i < limit; i++) {
    const index = Math.min(Math.floor((i * found.length) / limit), found.length - 1);
    if (taken.has(index)) continue;
    taken.add(index);
    picks.push(found[index]);
  }
  return picks;
}

const chars = (text) => [...text].filter((ch) => !isSpace(ch));

function reduceToCovered(coverage, text) {
  return [...text].filter((ch) => isSpace(ch) || rangesContain(coverage, ch.codePointAt(0))).join('').trim();
}

/** Scripts sharing code points with the coverage, most shared first, table order on ties. */
export function rankScripts(coverage, scripts) {
  return scripts
    .map((script, order) => ({ script, order, count: countCodePoints(intersectRanges(coverage, script.ranges)) }))
    .filter((s) => s.count > 0)
    .sort((a, b) => b.count - a.count || a.order - b.order);
}

function supportedPreviewScripts(coverage) {
  return rankScripts(coverage, PREVIEW_SCRIPTS)
    .map(({ script }) => ({ script, sample: reduceToCovered(coverage, script.sampleText), detail: reduceToCovered(coverage, script.detailText) }))
    .filter(({ script, sample }) => chars(sample).length >= 4
      && (!script.requiredText || chars(script.requiredText).every((ch) => rangesContain(coverage, ch.codePointAt(0)))));
}

function fallbackPreview(rowGlyphs) {
  return {
    previewMode: 'fallback',
    primaryPreviewText: FALLBACK_PREVIEW_TEXT,
    detailPreviewFontSize: detailFontSize(FALLBACK_PREVIEW_TEXT),
    previewRows: [{ label: '', text: FALLBACK_PREVIEW_TEXT, glyphs: rowGlyphs }],
    glyphs: FALLBACK_GLYPH_CHARACTERS.map((ch) => glyphEntry(ch.codePointAt(0))),
    supportedScripts: [],
    languageSupport: 'Unknown',
  };
}

export const fallbackRowGlyphs = () => chars(FALLBACK_PREVIEW_TEXT).map((ch) => glyphEntry(ch.codePointAt(0)));

const withScripts = (preview, labels) => ({ ...preview, supportedScripts: labels, languageSupport: labels.join(', ') || 'Unknown' });

export function buildScriptPreview(coverage) {
  if (coverage.length === 0) return fallbackPreview([]);
  const supported = supportedPreviewScripts(coverage);
  if (supported.length > 0) return scriptSamples(coverage, supported);
  const ranked = rankScripts(coverage, COVERAGE_SCRIPTS);
  const script = ranked.find(({ script: s }) => !s.isSymbol);
  if (script) {
    const picks = pickCodePoints(coverage, script.script.ranges, 12);
    const sample = String.fromCodePoint(...picks);
    return withScripts({
      previewMode: 'range-sample',
      primaryPreviewText: sample || FALLBACK_PREVIEW_TEXT,
      detailPreviewFontSize: detailFontSize(sample),
      previewRows: sample ? [{ label: script.script.label, text: sample, glyphs: picks.map(glyphEntry) }] : [],
      glyphs: picks.map(glyphEntry),
    }, [script.script.label]);
  }
  if (ranked.length > 0) {
    const block = ranked[0].script;
    const picks = pickCodePoints(coverage, block.ranges, GLYPH_TOTAL);
    return withScripts({
      previewMode: 'symbol-grid',
      primaryPreviewText: String.fromCodePoint(...picks.slice(0, 6)) || FALLBACK_PREVIEW_TEXT,
      detailPreviewFontSize: detailFontSize(String.fromCodePoint(...picks)),
      previewRows: [],
      glyphs: picks.map(glyphEntry),
    }, [block.label]);
  }
  return fallbackPreview(fallbackRowGlyphs());
}

function scriptSamples(coverage, supported) {
  const rows = supported.slice(0, 4).map(({ script, sample }) => ({
    label: script.label, text: sample, glyphs: chars(sample).map((ch) => glyphEntry(ch.codePointAt(0))),
  }));
  const primary = supported[0].detail || rows[0].text || FALLBACK_PREVIEW_TEXT;
  const sources = supported.slice(0, 3);
  const taken = [];
  const seen = new Set();
  for (const { script } of sources) {
    const remaining = GLYPH_TOTAL - taken.length;
    if (remaining <= 0) break;
    const limit = Math.max(8, Math.min(remaining, Math.ceil(GLYPH_TOTAL / sources.length)));
    for (const cp of pickCodePoints(coverage, script.ranges, limit)) {
      if (taken.length >= GLYPH_TOTAL) break;
      if (seen.has(cp)) continue;
      seen.add(cp);
      taken.push(cp);
    }
  }
  return withScripts({
    previewMode: 'script-samples',
    primaryPreviewText: primary,
    detailPreviewFontSize: detailFontSize(primary),
    previewRows: rows,
    glyphs: taken.map(glyphEntry),
  }, supported.map(({ script }) => script.label));
}
