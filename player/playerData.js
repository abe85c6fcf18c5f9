// The player's decisions that need no browser: where its saves live, the
// stage size it accepts, which saved thumbnails it preloads, and the renderer
// facade that remembers what it loaded (the renderer itself keeps no list).
import { isPlainObject as isObject } from '../web/values/values.js';

/**
 * The namespace all saved data of the release lives under: the exported
 * project's namespace, else "bundle:" and the page's path, so two copies of
 * one release at different paths keep separate saves.
 * @param {object} [bundleMetadata]
 * @param {{ pathname?: string }} [location]
 */
export function resolvePlayerNamespace(bundleMetadata, location = globalThis.location) {
  const namespace = bundleMetadata?.project?.namespace;
  if (typeof namespace === 'string' && namespace !== '') return namespace;
  let pathname = '';
  try {
    pathname = typeof location?.pathname === 'string' ? location.pathname : '';
  } catch { /* no location */ }
  return `bundle:${pathname || '/'}`;
}

/**
 * The stage size of the project data; each side must be a finite number above 0.
 * @param {object} [screen]
 * @returns {{ width: number, height: number }}
 */
export function requireStageSize(screen) {
  const width = Number(screen?.width);
  const height = Number(screen?.height);
  if (!Number.isFinite(width) || width <= 0) throw new Error('Bundle projectData.screen.width is required and must be a positive number.');
  if (!Number.isFinite(height) || height <= 0) throw new Error('Bundle projectData.screen.height is required and must be a positive number.');
  return { width, height };
}

/** The media type a data URL names, "image/jpeg" when it names none. */
export function dataUrlMediaType(url) {
  const match = /^data:([^;,]+)[;,]/i.exec(url);
  return match ? match[1] : 'image/jpeg';
}

/**
 * The renderer as the player's save preparation sees it: `loadAssets` records
 * the keys of every map that loaded, and `hasLoadedAsset` answers from them.
 * @param {{ loadAssets: Function, canvas?: any }} renderer
 */
export function createLoadedAssetFacade(renderer) {
  const loaded = new Set();
  return {
    get canvas() { return renderer.canvas; },
    render: (state) => renderer.render(state),
    extractBase64: (label) => renderer.extractBase64(label),
    extractThumbnail: (label, options) => renderer.extractThumbnail(label, options),
    findElementByLabel: (label) => renderer.findElementByLabel(label),
    async loadAssets(map) {
      const result = await renderer.loadAssets(map);
      for (const key of Object.keys(map ?? {})) loaded.add(key);
      return result;
    },
    hasLoadedAsset: (key) => loaded.has(key),
  };
}

/**
 * Loads the "data:" thumbnails of saved slots into the renderer under their own
 * URL, so slot layouts can show them at once; failures are counted, not thrown.
 * @param {{ loadAssets: Function, hasLoadedAsset?: Function }} renderer
 * @param {Record<string, object> | object[]} [saveSlots]
 * @returns {Promise<{ attempted: number, failed: number }>}
 */
export async function preloadSavedThumbnails(renderer, saveSlots) {
  const slots = isObject(saveSlots) || Array.isArray(saveSlots) ? Object.values(saveSlots) : [];
  const urls = new Set();
  for (const slot of slots) {
    if (!isObject(slot)) continue;
    const image = slot.image !== undefined ? slot.image : slot.thumbnailImage;
    if (typeof image === 'string' && image.startsWith('data:')) urls.add(image);
  }
  const fresh = [...urls].filter((url) => !renderer.hasLoadedAsset?.(url));
  // side by side: each is small, and a failure of one leaves the others
  const results = await Promise.allSettled(fresh.map((url) => renderer.loadAssets({ [url]: { source: 'url', url, type: dataUrlMediaType(url) } })));
  return { attempted: fresh.length, failed: results.filter((r) => r.status === 'rejected').length };
}
