// Captured preview images (data URLs our own canvas made) turned into bytes
// and a File for projectService.storeFile. Only "data:" URLs are accepted:
// nothing here fetches, so a stray http: or blob: URL cannot reach storage.

export const THUMBNAIL_MISSING = 'Thumbnail image is missing';
export const THUMBNAIL_NOT_DATA_URL = 'Thumbnail image is not a valid data URL';

const DEFAULT_TYPE = 'application/octet-stream';
// "data:" with an optional media type (with parameters) and an optional ";base64"
const HEAD = /^data:([^,;]*(?:;(?!base64$)[^,;]*=[^,;]*)*)?(;base64)?$/i;
const ENDINGS = Object.freeze({ 'image/png': 'png', 'image/jpeg': 'jpg', 'image/webp': 'webp' });

const failure = (message, code) => Object.assign(new Error(message), { code });

/**
 * The bytes and media type of a data URL.
 * @param {unknown} dataUrl
 * @returns {{ bytes: Uint8Array, mimeType: string }}
 */
export function dataUrlToBytes(dataUrl) {
  if (typeof dataUrl !== 'string' || dataUrl === '') throw failure(THUMBNAIL_MISSING, 'thumbnail_missing');
  const comma = dataUrl.indexOf(',');
  const head = comma < 0 ? '' : dataUrl.slice(0, comma);
  const match = comma < 0 ? null : HEAD.exec(head);
  if (!match) throw failure(THUMBNAIL_NOT_DATA_URL, 'thumbnail_not_data_url');
  const mimeType = (match[1] ?? '').split(';')[0].trim().toLowerCase() || DEFAULT_TYPE;
  const body = dataUrl.slice(comma + 1);
  try {
    if (match[2]) {
      const text = atob(body.replace(/\s+/g, ''));
      const bytes = new Uint8Array(text.length);
      for (let i = 0; i < text.length; i += 1) bytes[i] = text.charCodeAt(i);
      return { bytes, mimeType };
    }
    return { bytes: new TextEncoder().encode(decodeURIComponent(body)), mimeType };
  } catch {
    throw failure(THUMBNAIL_NOT_DATA_URL, 'thumbnail_not_data_url');
  }
}

/**
 * A File of the data URL's bytes, named `baseName` with the ending of its type.
 * @param {unknown} dataUrl
 * @param {string} baseName
 */
export function dataUrlToFile(dataUrl, baseName) {
  const { bytes, mimeType } = dataUrlToBytes(dataUrl);
  const ending = Object.hasOwn(ENDINGS, mimeType) ? ENDINGS[mimeType] : 'bin';
  return { file: new File([bytes], `${baseName}.${ending}`, { type: mimeType }), bytes, mimeType };
}
