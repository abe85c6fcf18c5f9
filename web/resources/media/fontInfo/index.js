export { createFontInfoReader, hasCurrentFontInfo, failureRecord, fontInfoRecord } from './fontInfoReader.js';
export { createByteReader } from './byteReader.js';
export { readFontFile, detectFormat, readTableDirectory, readMetrics } from './fontFile.js';
export { readCmapCoverage, mergeRanges, intersectRanges } from './cmap.js';
export { buildScriptPreview, pickCodePoints, isDisplayable, detailFontSize } from './scriptPreview.js';
export { PREVIEW_SCRIPTS, COVERAGE_SCRIPTS, FALLBACK_PREVIEW_TEXT, FALLBACK_GLYPH_CHARACTERS } from './scripts.js';
