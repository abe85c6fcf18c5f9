// Font file types: normalising declared MIME types and extensions, telling the
// type from a file's first bytes, and loading a font face into the document.

import fontTypes from './fontTypes.json' with { type: 'json' };

// The one table of font types, aliases and extensions; the host's export
// generates its own copy from it.
export const FONT_MIME_TYPES = Object.freeze([...fontTypes.types]);
const EXTENSION_TYPES = new Map(Object.entries(fontTypes.extensions));
const ALIASES = new Map(Object.entries(fontTypes.aliases));

function extensionOf(name) {
  const text = typeof name === 'string' ? name.trim().toLowerCase() : '';
  const dot = text.lastIndexOf('.');
  return dot < 0 ? '' : text.slice(dot + 1);
}

/**
 * A canonical font type from a declared type or the file name, else "".
 * Takes ({ fileType, fileName }) or (fileType, fileName).
 */
export function normalizeFontMimeType(input, maybeName) {
  const { fileType, fileName } = input !== null && typeof input === 'object' ? input : { fileType: input, fileName: maybeName };
  const type = typeof fileType === 'string' ? fileType.trim().toLowerCase() : '';
  if (FONT_MIME_TYPES.includes(type)) return type;
  if (ALIASES.has(type)) return ALIASES.get(type);
  if (EXTENSION_TYPES.has(type)) return EXTENSION_TYPES.get(type);
  return EXTENSION_TYPES.get(extensionOf(fileName)) ?? '';
}

/** The font type as a label, "Unknown" when none is known. */
export const fontTypeLabel = (input, maybeName) => normalizeFontMimeType(input, maybeName) || 'Unknown';

const SIGNATURES = [
  [[0x00, 0x01, 0x00, 0x00], 'font/ttf'],
  [[0x74, 0x72, 0x75, 0x65], 'font/ttf'], // "true"
  [[0x4f, 0x54, 0x54, 0x4f], 'font/otf'], // "OTTO"
  [[0x77, 0x4f, 0x46, 0x46], 'font/woff'], // "wOFF"
  [[0x77, 0x4f, 0x46, 0x32], 'font/woff2'], // "wOF2"
  [[0x74, 0x74, 0x63, 0x66], 'font/ttc'], // "ttcf"
  [[0x02, 0x00, 0x01, 0x00], 'font/eot'],
  [[0x01, 0x00, 0x02, 0x00], 'font/eot'],
  [[0x00, 0x01, 0x00, 0x02], 'font/eot'],
];

/** The font type told by the first four bytes, or "". */
export function fontMimeTypeFromBytes(bytes) {
  const head = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes ?? new ArrayBuffer(0));
  if (head.length < 4) return '';
  const hit = SIGNATURES.find(([sig]) => sig.every((b, i) => head[i] === b));
  return hit ? hit[1] : '';
}

/**
 * The font type of a file: its first bytes, else its declared type and name.
 * @param {{ file?: { type?: string, name?: string, slice?: Function, arrayBuffer?: Function }, arrayBuffer?: ArrayBuffer | Uint8Array }} input
 * @returns {Promise<string>} rejects with "Unknown file type"
 */
export async function detectFontMimeType({ file, arrayBuffer } = {}) {
  let bytes = arrayBuffer;
  if (bytes === undefined && file) {
    const part = typeof file.slice === 'function' ? file.slice(0, 4) : file;
    if (typeof part?.arrayBuffer === 'function') bytes = await part.arrayBuffer();
  }
  const type = fontMimeTypeFromBytes(bytes) || normalizeFontMimeType({ fileType: file?.type, fileName: file?.name });
  if (!type) throw Object.assign(new Error('Unknown file type'), { code: 'unknown_file_type' });
  return type;
}

/**
 * The document's loaded face of that family, else a new face from the URL,
 * loaded and added to the document's fonts.
 * @param {string} family
 * @param {string} url
 * @param {{ fonts?: any, FontFace?: any }} [env]  defaults to the page's document.fonts and FontFace
 */
export async function loadFontFace(family, url, env = {}) {
  const fonts = env.fonts ?? globalThis.document?.fonts;
  const Face = env.FontFace ?? globalThis.FontFace;
  if (!fonts || !Face) throw Object.assign(new Error('Font faces are not available here'), { code: 'font_faces_unavailable' });
  for (const face of fonts) {
    if (face.family === family && face.status === 'loaded') return face;
  }
  const face = new Face(family, `url(${JSON.stringify(String(url))})`);
  await face.load();
  fonts.add(face);
  return face;
}
