// The kind of an uploaded file, from its MIME type first and its name's
// extension second, as the upload road decides what to derive from it.

const IMAGE_TYPES = new Set(['image/jpeg', 'image/png', 'image/webp']);
const IMAGE_EXTENSIONS = new Set(['jpg', 'jpeg', 'png', 'webp']);
const AUDIO_TYPES = new Set(['audio/mpeg', 'audio/x-mpeg', 'audio/mp3', 'audio/wav', 'audio/x-wav', 'audio/wave', 'audio/ogg']);
const AUDIO_EXTENSIONS = new Set(['mp3', 'wav', 'ogg']);
const FONT_EXTENSIONS = new Set(['ttf', 'otf', 'woff', 'woff2', 'ttc']);

/** The lower-cased text after the name's last "." (the whole name without a dot); undefined without a name. */
export function uploadExtension(name) {
  if (typeof name !== 'string' || name === '') return undefined;
  return name.slice(name.lastIndexOf('.') + 1).toLowerCase();
}

/**
 * @param {{ type?: string, name?: string }} file
 * @returns {'image' | 'audio' | 'video' | 'font' | 'generic'}
 */
export function detectUploadKind(file) {
  const type = typeof file?.type === 'string' ? file.type.trim().toLowerCase() : '';
  const ext = uploadExtension(file?.name);
  if (type === 'video/mp4') return 'video';
  if (IMAGE_TYPES.has(type) || (type.startsWith('image/') && IMAGE_EXTENSIONS.has(ext))) return 'image';
  if (AUDIO_TYPES.has(type)) return 'audio';
  if (ext === undefined) return 'generic';
  if (FONT_EXTENSIONS.has(ext)) return 'font';
  if (IMAGE_EXTENSIONS.has(ext)) return 'image';
  if (AUDIO_EXTENSIONS.has(ext)) return 'audio';
  if (ext === 'mp4') return 'video';
  return 'generic';
}
