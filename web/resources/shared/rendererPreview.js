// Resource pages' live previews over the application's one graphics service
// (a second service would share PixiJS's global texture cache with it). The
// helper remembers which canvas container and size the runtime was made for
// and initialises again only when they change (or after `forget`); it loads
// project files as textures through getFileContent; and of overlapping draw
// requests only the newest runs: one still waiting is dropped, one running
// stops at its next step. When the page goes, `release` destroys the service's
// runtime the helper made.
import { assetKindOf } from '../../renderer/service/assetEntries.js';
import { THUMBNAIL_QUALITY, captureCanvasThumbnail, fittedThumbnailSize } from '../../renderer/saveSlots.js';

const hasText = (v) => typeof v === 'string' && v !== '';
const size = (v) => Math.max(1, Math.round(Number.isFinite(Number(v)) ? Number(v) : 1));

/** A JPEG data URL of an image fitted into 400 × 225 (never enlarged), as the thumbnail capture makes it. */
export async function thumbnailFromImage(url) {
  const image = new Image();
  image.src = url;
  await image.decode();
  const size = fittedThumbnailSize(image.naturalWidth, image.naturalHeight);
  if (!size) return undefined;
  const canvas = document.createElement('canvas');
  canvas.width = size.width;
  canvas.height = size.height;
  const context = canvas.getContext('2d');
  if (!context) return undefined;
  context.imageSmoothingQuality = 'high';
  context.drawImage(image, 0, 0, size.width, size.height);
  return canvas.toDataURL('image/jpeg', THUMBNAIL_QUALITY);
}

export const SUPERSEDED = Object.freeze({ superseded: true });

/** The type a file is loaded as: the asset's own, else the content's, else "image/png"; only textures. */
export function textureTypeOf(assetType, contentType) {
  const type = [assetType, contentType].find(hasText) ?? 'image/png';
  return assetKindOf(type) === 'texture' ? type : 'image/png';
}

/**
 * @param {{ graphicsService: object, projectService: object, logger?: Console }} deps
 */
export function createRendererPreview({ graphicsService, projectService, logger = console }) {
  let runtime = null; // { target, container, width, height }
  let left = false;
  let chain = Promise.resolve();
  let latest = 0;

  /** Inits the runtime on the container unless it already is there at that size. */
  async function prepare({ target, container, width, height, fresh = false }) {
    const w = size(width);
    const h = size(height);
    const same = runtime && runtime.target === target && runtime.container === container && runtime.width === w && runtime.height === h;
    if (!same || fresh) {
      runtime = null;
      await graphicsService.init({ canvas: container, width: w, height: h });
      runtime = { target, container, width: w, height: h };
    } else {
      graphicsService.attachCanvas(container);
    }
    return runtime;
  }

  /** Loads the files ([{url: fileId, type?}]) not loaded yet. */
  async function loadFiles(assets) {
    const entries = [];
    for (const asset of Array.isArray(assets) ? assets : []) {
      const fileId = asset?.url;
      if (!hasText(fileId) || graphicsService.hasLoadedAsset?.(fileId)) continue;
      const content = await projectService.getFileContent(fileId);
      if (!hasText(content?.url)) throw Object.assign(new Error(`File ${fileId} has no content`), { code: 'file_missing' });
      entries.push([fileId, { url: content.url, type: textureTypeOf(asset.type, content.type) }]);
    }
    if (entries.length > 0) await graphicsService.loadAssets(Object.fromEntries(entries));
  }

  /**
   * Runs `job(step)` after the draws before it, unless a newer draw came
   * first; `step()` is false once a newer draw is waiting, and the job stops.
   * @returns {Promise<unknown>} the job's result, or SUPERSEDED
   */
  function draw(job) {
    const ticket = ++latest;
    const current = () => ticket === latest;
    const run = chain.then(() => (current() ? job(current) : SUPERSEDED));
    chain = run.catch(() => {});
    return run;
  }

  /** The whole stage as a data URL: "story", else the stage, else the canvas. */
  async function stageImage(container) {
    for (const label of ['story', undefined]) {
      try {
        const url = await graphicsService.extractBase64(label);
        if (hasText(url)) return url;
      } catch { /* the next way */ }
    }
    try {
      return container?.querySelector?.('canvas')?.toDataURL('image/png');
    } catch (error) {
      logger.warn('[preview] canvas capture failed', error);
      return undefined;
    }
  }

  return {
    prepare,
    loadFiles,
    draw,
    stageImage,
    thumbnail: (container) => captureCanvasThumbnail(graphicsService, container),
    render: (state) => graphicsService.render(state),
    /** The next prepare initialises afresh. */
    forget() {
      runtime = null;
    },
    /**
     * The page is gone: forgets, and destroys the graphics service if this
     * helper had a runtime (with `always`, in any case); a failure is only
     * logged under `label`.
     */
    release({ label, always = false }) {
      const made = runtime !== null;
      runtime = null;
      left = true;
      if (!made && !always) return Promise.resolve();
      return Promise.resolve(graphicsService?.destroy?.()).catch((error) => logger.error(`[${label}] Failed to release the preview`, error));
    },
    /** Whether `release` has run: a draw still going stops at its next step. */
    released: () => left,
    runtime: () => runtime,
  };
}

/**
 * The preview helpers of one kind of page, one per mounted page (keyed by its
 * store) and none without a graphics service; `leave` drops the page's helper
 * and releases it (see `release`).
 * @param {{ label: string, always?: boolean }} options
 */
export function createPagePreviews({ label, always = false }) {
  const previews = new WeakMap();
  function of(deps) {
    if (!deps.graphicsService) return undefined;
    let p = previews.get(deps.store);
    if (!p) previews.set(deps.store, (p = createRendererPreview({ graphicsService: deps.graphicsService, projectService: deps.projectService })));
    return p;
  }
  function leave(deps) {
    const p = previews.get(deps.store) ?? (always ? of(deps) : undefined);
    previews.delete(deps.store);
    return p ? p.release({ label, always }) : Promise.resolve();
  }
  return { of, leave };
}

/** The render state of elements only. */
export const elementsState = (elements) => ({ elements, animations: [], audio: [] });
