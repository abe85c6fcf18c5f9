// The asset map of a render pass: each distinct file of the drawn elements
// that the graphics service does not hold yet, with its content URL (cached
// per canvas, except "blob:" URLs, which may have been revoked) and type.
import { collectAssetsFromResources } from '../../project/model/preload.js';
import { isPlainObject } from '../../project/model/plainValues.js';

const FONT_TYPES = Object.freeze({ '.woff2': 'font/woff2', '.woff': 'font/woff', '.ttf': 'font/ttf', '.otf': 'font/otf' });
const isBlob = (url) => typeof url === 'string' && url.startsWith('blob:');

/** The media type of a font file by its name's ending ("font/ttf" when unknown). */
export function fontTypeOf(fileName) {
  const name = typeof fileName === 'string' ? fileName.toLowerCase() : '';
  const ending = Object.keys(FONT_TYPES).find((e) => name.endsWith(e));
  return ending ? FONT_TYPES[ending] : 'font/ttf';
}

function fontFilesOf(repositoryState) {
  const byFile = new Map();
  const items = isPlainObject(repositoryState?.fonts?.items) ? repositoryState.fonts.items : {};
  for (const font of Object.values(items)) {
    if (!isPlainObject(font) || typeof font.fileId !== 'string') continue;
    const file = repositoryState?.files?.items?.[font.fileId];
    byFile.set(font.fileId, font.fileName ?? file?.name ?? font.name);
  }
  return byFile;
}

/**
 * @param {{ elements: object[], repositoryState: object, cache: Map<string, string>,
 *   hasLoadedAsset?: (url: string) => boolean, getFileContent: (fileId: string) => Promise<{url?: string}> }} o
 * @returns {Promise<Record<string, {url: string, type: string}>>}
 */
export async function loadLayoutFileAssets({ elements, repositoryState, cache, hasLoadedAsset, getFileContent }) {
  const fonts = fontFilesOf(repositoryState);
  const map = {};
  for (const { url: fileId, type } of collectAssetsFromResources(elements)) {
    if (Object.hasOwn(map, fileId) || hasLoadedAsset?.(fileId)) continue;
    let url = cache.get(fileId);
    if (isBlob(url)) {
      cache.delete(fileId);
      url = undefined;
    }
    if (url === undefined) {
      url = (await getFileContent(fileId))?.url;
      if (typeof url === 'string' && url !== '' && !isBlob(url)) cache.set(fileId, url);
    }
    if (typeof url !== 'string' || url === '') continue;
    map[fileId] = { url, type: fonts.has(fileId) ? fontTypeOf(fonts.get(fileId)) : (type || 'image/png') };
  }
  return map;
}
