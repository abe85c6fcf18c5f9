// The fonts page's reader: loads a font item's face, reads its bytes and
// turns both into one font information record. It never rejects: every
// fault, from a missing URL to a malformed file, becomes the failure record.
import { createByteReader } from './byteReader.js';
import { readFontFile } from './fontFile.js';
import { buildScriptPreview, detailFontSize, fallbackRowGlyphs, glyphEntry } from './scriptPreview.js';
import { FALLBACK_GLYPH_CHARACTERS, FALLBACK_PREVIEW_TEXT } from './scripts.js';

function itemKeys(item) {
  return {
    itemId: item?.id,
    fontFamily: item?.fontFamily,
    fileId: item?.fileId,
    fileName: item?.name || `${item?.fontFamily ?? ''}.ttf`,
  };
}

export function failureRecord(item, message) {
  return {
    ...itemKeys(item),
    fileSize: '0 KB',
    format: 'Unknown',
    weightClass: 'Unknown',
    isVariableFont: 'Unknown',
    supportsItalics: 'Unknown',
    glyphCount: 0,
    languageSupport: 'Unknown',
    supportedScripts: [],
    previewMode: 'fallback',
    primaryPreviewText: FALLBACK_PREVIEW_TEXT,
    detailPreviewFontSize: detailFontSize(FALLBACK_PREVIEW_TEXT),
    previewRows: [{ label: '', text: FALLBACK_PREVIEW_TEXT, glyphs: fallbackRowGlyphs() }],
    glyphs: FALLBACK_GLYPH_CHARACTERS.map((ch) => glyphEntry(ch.codePointAt(0))),
    error: String(message || 'Could not read font file.'),
  };
}

const yesNo = (flag) => (flag ? 'Yes' : 'No');

/** The record for bytes already read and a loaded face (whose descriptors fill what the tables leave open). */
export function fontInfoRecord(item, bytes, face) {
  const reader = createByteReader(bytes);
  const { format, note, metrics, coverage } = readFontFile(reader);
  let { weightClass, hasItalics } = metrics;
  const style = typeof face?.style === 'string' ? face.style.toLowerCase() : '';
  if (!hasItalics && (style.includes('italic') || style.includes('oblique'))) hasItalics = true;
  if (weightClass === 'Normal' && face?.weight != null && face.weight !== '') weightClass = String(face.weight);
  const record = {
    ...itemKeys(item),
    fileSize: `${Math.round(reader.length / 1024)} KB`,
    format,
    weightClass,
    isVariableFont: yesNo(metrics.isVariable),
    supportsItalics: yesNo(hasItalics),
    ...(metrics.glyphCount === undefined ? {} : { glyphCount: metrics.glyphCount }),
    ...buildScriptPreview(coverage),
  };
  if (note) record.previewNote = note;
  return record;
}

/**
 * @param {{ getFileContent: (fileId: string) => Promise<{ url?: string }>,
 *           loadFont: (family: string, url: string) => Promise<FontFace>,
 *           fetch?: typeof fetch }} deps
 */
export function createFontInfoReader({ getFileContent, loadFont, fetch: fetchUrl = (url) => globalThis.fetch(url) }) {
  async function read(item) {
    const content = await getFileContent(item.fileId);
    const url = content?.url;
    if (!url) throw new Error('Could not get font file URL.');
    const face = await loadFont(item.fontFamily, url);
    const response = await fetchUrl(url);
    if (!response.ok) throw new Error(`Could not fetch font file (${response.status}).`);
    return fontInfoRecord(item, await response.arrayBuffer(), face);
  }
  return {
    async extractFontInfo(item) {
      try {
        return await read(item);
      } catch (err) {
        return failureRecord(item, err?.message);
      }
    },
  };
}

/** A stored record still describes the item only while the item keeps the file it was read from. */
export function hasCurrentFontInfo(fontInfoById, item) {
  const record = fontInfoById?.[item?.id];
  return Boolean(record) && record.fileId === item.fileId;
}
