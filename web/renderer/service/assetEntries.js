// Asset entries as the graphics service loads them: which kind a media type
// is, the rewriting of asset-protocol file URLs to media URLs of the local
// media server (or the "project-file" scheme), and data URLs decoded locally.
//
// A rewritten URL carries the file path only as one encoded query component,
// so a path can never add a parameter or change the host; which files are
// served is the media server's project-file rule, not this module's.

const AUDIO_TYPES = new Set([
  'audio/mpeg', 'audio/x-mpeg', 'audio/mp3', 'audio/wav', 'audio/x-wav', 'audio/wave', 'audio/vnd.wave', 'audio/ogg',
  'audio/x-ogg', 'application/ogg',
]);
const FONT_TYPES = new Set(['application/font-woff', 'application/font-woff2', 'application/x-font-ttf', 'application/x-font-otf']);
const MEDIA_EXTENSIONS = { 'image/png': 'png', 'image/jpeg': 'jpg', 'image/webp': 'webp', 'video/mp4': 'mp4' };

// The asset protocol's two URL forms, each with its "project-file" twin.
const ASSET_FORMS = [
  { prefix: 'asset://localhost/', projectFileOrigin: 'project-file://localhost' },
  { prefix: 'http://asset.localhost/', projectFileOrigin: 'http://project-file.localhost' },
];

/** "audio", "font", "video" or "texture" (everything else, a missing type included). */
export function assetKindOf(type) {
  if (typeof type !== 'string') return 'texture';
  // the preload lists name sounds of unknown format "audio/*": they are sounds all the same
  if (AUDIO_TYPES.has(type) || type.startsWith('audio/')) return 'audio';
  if (type.startsWith('font/') || FONT_TYPES.has(type)) return 'font';
  if (type === 'video/mp4') return 'video';
  return 'texture';
}

/**
 * The media URL for an image or video entry served by the asset protocol;
 * any other URL comes back unchanged.
 * @param {string} url
 * @param {string | undefined} type
 * @param {string | null | undefined} projectMediaOrigin
 */
export function rewriteAssetUrl(url, type, projectMediaOrigin) {
  const ext = typeof type === 'string' && Object.hasOwn(MEDIA_EXTENSIONS, type) ? MEDIA_EXTENSIONS[type] : undefined;
  if (!ext || typeof url !== 'string') return url;
  const form = ASSET_FORMS.find(({ prefix }) => url.startsWith(prefix));
  if (!form) return url;
  let path;
  try {
    path = decodeURIComponent(url.slice(form.prefix.length));
  } catch {
    return url;
  }
  if (/^\/[A-Za-z]:/.test(path)) path = path.slice(1);
  const base = typeof projectMediaOrigin === 'string' && projectMediaOrigin !== '' ? projectMediaOrigin : form.projectFileOrigin;
  return `${base}/pixi-asset.${ext}?path=${encodeURIComponent(path)}`;
}

export const isDataUrl = (url) => typeof url === 'string' && /^data:/i.test(url);
export const isBlobUrl = (url) => typeof url === 'string' && url.startsWith('blob:');

function failure(message, code) {
  return Object.assign(new Error(message), { code });
}

/**
 * The bytes and media type of a data URL: base64 payloads decoded, others
 * percent-decoded and encoded as UTF-8.
 * @returns {{bytes: Uint8Array, type: string | undefined}}
 */
export function decodeDataUrl(url) {
  if (!isDataUrl(url)) throw failure('Asset URL is not a data URL', 'asset_not_data_url');
  const comma = url.indexOf(',');
  if (comma < 0) throw failure('Asset data URL is invalid', 'asset_data_url_invalid');
  const header = url.slice(5, comma);
  const params = header.split(';').map((part) => part.trim());
  const mediaType = params[0] !== '' ? params[0].toLowerCase() : undefined;
  const body = url.slice(comma + 1);
  try {
    if (params.slice(1).some((p) => p.toLowerCase() === 'base64')) {
      const text = atob(decodeURIComponent(body).replace(/\s+/g, ''));
      const bytes = new Uint8Array(text.length);
      for (let i = 0; i < text.length; i += 1) bytes[i] = text.charCodeAt(i);
      return { bytes, type: mediaType };
    }
    return { bytes: new TextEncoder().encode(decodeURIComponent(body)), type: mediaType };
  } catch {
    throw failure('Asset data URL is invalid', 'asset_data_url_invalid');
  }
}
