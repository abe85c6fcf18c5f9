// Plain rules of the fonts page: the accepted endings and messages, the
// cards and detail fields of a font (with the metadata its record gives),
// the data written from an upload, and the glyph dialog's boxes.
import { fontTypeLabel } from '../../../project/media/fontFiles.js';
import { formatFileSize } from '../../views/shared/mediaHelpers.js';

export const FONT_ENDINGS = Object.freeze(['.ttf', '.otf', '.woff', '.woff2', '.ttc', '.eot']);
export const MESSAGES = Object.freeze({
  unsupported: 'Invalid file format. Please upload a font file (.ttf, .otf, .woff, .woff2, .ttc, or .eot)',
  selectFiles: 'Failed to select files.',
  selectFile: 'Failed to select file.',
  create: 'Failed to create font.',
  update: 'Failed to update font.',
  upload: 'Failed to upload font.',
  nameRequired: 'Font name is required.',
  updateTags: 'Failed to update font tags.',
  emptyRun: 'Failed to upload font.',
  inUse: 'Cannot delete resource, it is currently in use.',
  deleteFailed: 'Failed to delete resource.',
});

export const CARD_PREVIEW_TEXT = 'Aa';
const FORMAT_TYPES = Object.freeze({ TTF: 'font/ttf', OTF: 'font/otf', TTC: 'font/ttc', WOFF: 'font/woff', WOFF2: 'font/woff2' });

/** The grid card of a font. */
export const fontCard = (item) => ({
  id: item.id, name: item.name ?? '', cardKind: 'font', fontFamily: item.fontFamily, fontFileId: item.fileId, previewText: CARD_PREVIEW_TEXT,
  tagIds: item.tagIds, description: item.description,
});

/** The placeholder card of a pending upload. */
export const pendingFontCard = (p) => ({ id: p.id, name: p.name ?? '', cardKind: 'font', isProcessing: true, isInteractive: false });

/** The font type from the item's file type or name; else, once read, the type of the record's format. */
export function fontFileType(item, record) {
  const label = fontTypeLabel(item?.fileType, item?.name);
  if (label !== 'Unknown' || !record) return label;
  return Object.hasOwn(FORMAT_TYPES, record.format) ? FORMAT_TYPES[record.format] : label;
}

/** The detail fields of a font, with the "Metadata" section once its record is read. */
export function fontDetailFields(item, record) {
  const known = item?.fileSize !== undefined && item?.fileSize !== null && item?.fileSize !== '';
  const fields = [
    { type: 'description', value: item?.description ?? '' },
    { type: 'slot', slot: 'font-tags', label: 'Tags' },
    { type: 'text', label: 'File Type', value: fontFileType(item, record) },
    { type: 'text', label: 'File Size', value: known ? formatFileSize(item.fileSize) : '' },
  ];
  if (!record) return fields;
  fields.push({
    type: 'section',
    label: 'Metadata',
    fields: [
      { type: 'text', label: 'Weight', value: record.weightClass },
      { type: 'text', label: 'Variable Font', value: record.isVariableFont },
      { type: 'text', label: 'Supports Italics', value: record.supportsItalics },
      { type: 'text', label: 'Glyph Count', value: record.glyphCount ?? '' },
      { type: 'text', label: 'Supported Scripts', value: record.languageSupport },
    ],
  });
  if (record.previewNote) fields.push({ type: 'text', label: 'Preview Note', value: record.previewNote });
  if (record.error) fields.push({ type: 'text', label: 'Metadata Error', value: record.error });
  return fields;
}

export const fontCreateData = (upload) => ({ type: 'font', fileId: upload.fileId, name: upload.displayName, description: '', fontFamily: upload.fontName });
export const fontReplacementData = (upload) => ({ fileId: upload.fileId, fontFamily: upload.fontName });

/** The glyph dialog's boxes: one per preview row, then one of every glyph. */
export function glyphBoxes(record) {
  if (!record) return [];
  const tiles = (glyphs) => (Array.isArray(glyphs) ? glyphs : []).map((g) => ({ char: String(g?.char ?? ''), unicode: String(g?.unicode ?? '') }));
  const rows = (Array.isArray(record.previewRows) ? record.previewRows : []).map((row) => ({ label: String(row?.label ?? ''), tiles: tiles(row?.glyphs) }));
  return [...rows, { label: '', tiles: tiles(record.glyphs) }].map((box, i) => ({ ...box, n: String(i), hasLabel: box.label !== '' }));
}
