// The OpenType structure the fonts page needs: the format from the first
// four bytes, the table directory of the (first) face, and the metrics of
// its OS/2, maxp and fvar tables. All pure, over a byte reader.
import { readCmapCoverage } from './cmap.js';

const FORMAT_BY_TAG = { wOF2: 'WOFF2', wOFF: 'WOFF', OTTO: 'OTF', ttcf: 'TTC', true: 'TTF', typ1: 'TTF', '\0\x01\0\0': 'TTF' };

export const FORMAT_NOTES = {
  TTC: 'Preview samples use the first face in this TTC collection.',
  WOFF: 'Script-aware preview is unavailable for WOFF files yet.',
  WOFF2: 'Script-aware preview is unavailable for WOFF2 files yet.',
  Unknown: 'Script-aware preview is unavailable for this font format.',
};

export function detectFormat(reader) {
  return Object.hasOwn(FORMAT_BY_TAG, reader.tag(0)) ? FORMAT_BY_TAG[reader.tag(0)] : 'Unknown';
}

/** Tag to table bytes; a later record with the same tag replaces an earlier one. */
export function readTableDirectory(reader, start) {
  const tables = new Map();
  const count = Math.max(0, Math.min(reader.u16(start + 4), Math.floor((reader.length - start - 12) / 16)));
  for (let i = 0; i < count; i++) {
    const at = start + 12 + 16 * i;
    tables.set(reader.tag(at), reader.range(reader.u32(at + 8), reader.u32(at + 12)));
  }
  return tables;
}

const WEIGHT_NAMES = {
  100: 'Thin', 200: 'Extra Light', 300: 'Light', 400: 'Normal', 500: 'Medium',
  600: 'Semi Bold', 700: 'Bold', 800: 'Extra Bold', 900: 'Black',
};

export function readMetrics(tables) {
  const metrics = { weightClass: 'Normal', isVariable: tables.has('fvar'), hasItalics: false, glyphCount: undefined };
  const os2 = tables.get('OS/2');
  if (os2 && os2.length >= 6) {
    const weight = os2.u16(4);
    metrics.weightClass = WEIGHT_NAMES[weight] ?? String(weight);
  }
  if (os2 && os2.length >= 64) metrics.hasItalics = (os2.u16(62) & 1) === 1;
  const maxp = tables.get('maxp');
  if (maxp && maxp.length >= 6) metrics.glyphCount = maxp.u16(4);
  return metrics;
}

export class FontFileError extends Error {}

/**
 * Everything the bytes alone tell: format, note, metrics and coverage.
 * Throws FontFileError for a TTC too short to hold its first face's offset.
 */
export function readFontFile(reader) {
  const format = detectFormat(reader);
  let tables = new Map();
  if (format === 'TTF' || format === 'OTF') tables = readTableDirectory(reader, 0);
  else if (format === 'TTC') {
    if (reader.length < 16) throw new FontFileError('Invalid TTC header.');
    tables = readTableDirectory(reader, reader.u32(12));
  }
  const cmap = tables.get('cmap');
  return {
    format,
    note: FORMAT_NOTES[format],
    metrics: readMetrics(tables),
    coverage: cmap ? readCmapCoverage(cmap) : [],
  };
}
