// Save and load slot actions made ready before the engine runs them: the slot
// number of the clicked slot bound into payloads that name none, and a
// thumbnail of the stage captured for saves and preloaded as an asset so slot
// layouts can show it at once. Shared by the editor's preview and the player.
// The capture is drawn small by the renderer where the renderer offers that;
// a host that keeps one ready (`createThumbnailKeeper`) takes it off the way
// from the click to the save stored.
import { isPlainObject } from '../values/values.js';

export const THUMBNAIL_MAX_WIDTH = 400;
export const THUMBNAIL_MAX_HEIGHT = 225;
export const THUMBNAIL_QUALITY = 0.75;
const CAPTURE_MODES = ['always', 'save-only'];

const hasOwn = (value, key) => Object.prototype.hasOwnProperty.call(value, key);

/**
 * The size a w × h image is drawn at in a thumbnail: fitted into 400 × 225,
 * never enlarged, each side at least 1 pixel. Nothing for non-positive sizes.
 */
export function fittedThumbnailSize(width, height) {
  if (!(Number.isFinite(width) && width > 0 && Number.isFinite(height) && height > 0)) return undefined;
  const scale = Math.min(THUMBNAIL_MAX_WIDTH / width, THUMBNAIL_MAX_HEIGHT / height, 1);
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}

function canvasUnder(root) {
  if (!root) return undefined;
  if (typeof root.toDataURL === 'function') return root;
  return root.querySelector?.('canvas') ?? undefined;
}

function scaledCanvas(source, width, height) {
  const size = fittedThumbnailSize(width, height);
  if (!size || typeof document === 'undefined') return undefined;
  const canvas = document.createElement('canvas');
  canvas.width = size.width;
  canvas.height = size.height;
  const context = canvas.getContext('2d');
  if (!context) return undefined;
  context.imageSmoothingEnabled = true;
  context.imageSmoothingQuality = 'high';
  context.drawImage(source, 0, 0, size.width, size.height);
  return canvas;
}

function loadImage(url) {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error('Thumbnail image could not be loaded'));
    image.src = url;
  });
}

// The story container, else the whole stage; nothing when neither gives a text.
async function stageImage(graphicsService) {
  let url;
  try {
    url = await graphicsService.extractBase64('story');
  } catch {
    try {
      url = await graphicsService.extractBase64();
    } catch {
      url = undefined;
    }
  }
  return typeof url === 'string' && url !== '' ? url : undefined;
}

// Drawn small by the renderer itself when it can: the story container, else the whole stage.
async function smallStageImage(graphicsService, canvas) {
  const size = fittedThumbnailSize(canvas?.width, canvas?.height);
  if (!size) return undefined;
  for (const label of ['story', undefined]) {
    try {
      const url = await graphicsService.extractThumbnail(label, { width: size.width, quality: THUMBNAIL_QUALITY });
      if (typeof url === 'string' && url !== '') return url;
    } catch { /* the next target */ }
  }
  return undefined;
}

/**
 * A JPEG data URL of the stage fitted into 400 × 225, or nothing.
 * @param {{extractBase64?: (label?: string) => Promise<string>|string} | undefined} graphicsService
 * @param {Element | undefined} canvasRoot  a canvas, or an element holding one
 * @returns {Promise<string | undefined>}
 */
export async function captureCanvasThumbnail(graphicsService, canvasRoot) {
  const canvas = canvasUnder(canvasRoot);
  if (typeof graphicsService?.extractThumbnail === 'function') {
    const url = await smallStageImage(graphicsService, canvas);
    if (url) return url;
  }
  if (typeof graphicsService?.extractBase64 === 'function') {
    let url = await stageImage(graphicsService);
    if (!url && canvas) {
      try {
        url = canvas.toDataURL('image/png');
      } catch {
        url = undefined;
      }
    }
    if (!url) return undefined;
    try {
      const image = await loadImage(url);
      const scaled = scaledCanvas(image, image.naturalWidth || image.width, image.naturalHeight || image.height);
      return scaled ? scaled.toDataURL('image/jpeg', THUMBNAIL_QUALITY) : url;
    } catch {
      return url;
    }
  }
  if (!canvas) return undefined;
  try {
    const scaled = scaledCanvas(canvas, canvas.width, canvas.height);
    return (scaled ?? canvas).toDataURL('image/jpeg', THUMBNAIL_QUALITY);
  } catch {
    return undefined;
  }
}

/**
 * Calls `visit(kind, payload)` for every save and load payload among the
 * top-level keys of `actions` and, through nested confirm dialogs, of their
 * confirm and cancel actions. Nothing else is searched.
 */
function visitSlotPayloads(actions, visit) {
  if (!isPlainObject(actions)) return;
  for (const [key, payload] of Object.entries(actions)) {
    if (!isPlainObject(payload)) continue;
    if (key === 'saveSlot' || key === 'loadSlot') visit(key, payload);
    else if (key === 'showConfirmDialog') {
      visitSlotPayloads(payload.confirmActions, visit);
      visitSlotPayloads(payload.cancelActions, visit);
    }
  }
}

function dataUrlType(url) {
  const match = /^data:([^;,]+)[;,]/i.exec(url);
  return match ? match[1] : 'image/jpeg';
}

/**
 * @param {{actions: object, eventContext?: {_event?: object}, graphicsService?: object, canvasRoot?: Element,
 *   resolveEventBindings?: (actions: object, eventData: unknown) => object,
 *   captureThumbnail?: 'always'|'save-only'|'never', swallowThumbnailPreloadError?: boolean, preloadThumbnail?: boolean,
 *   captureFn?: typeof captureCanvasThumbnail}} options  `captureFn` stands in for the capture where no canvas exists;
 *   `preloadThumbnail: false` leaves loading the thumbnail to a host that loads what a screen shows before drawing it
 * @returns {Promise<{eventData: unknown, preparedActions: object, resolvedActions: object, thumbnailImage: string|undefined,
 *   thumbnailPreloadError: unknown}>}
 */
export async function prepareSaveSlotActions({
  actions, eventContext, graphicsService, canvasRoot, resolveEventBindings,
  captureThumbnail = 'save-only', swallowThumbnailPreloadError = false, preloadThumbnail = true, captureFn = captureCanvasThumbnail,
} = {}) {
  const eventData = isPlainObject(eventContext) ? eventContext._event : undefined;
  const preparedActions = isPlainObject(actions) ? structuredClone(actions) : actions;
  const saves = [];
  const eventSlot = isPlainObject(eventData) && eventData.slotId !== undefined ? eventData.slotId : undefined;
  visitSlotPayloads(preparedActions, (kind, payload) => {
    if (eventSlot !== undefined && !hasOwn(payload, 'slotId') && !hasOwn(payload, 'slot')) payload.slotId = eventSlot;
    if (kind === 'saveSlot') saves.push(payload);
  });

  const capture = CAPTURE_MODES.includes(captureThumbnail) && (captureThumbnail === 'always' || saves.length > 0);
  const thumbnailImage = capture ? await captureFn(graphicsService, canvasRoot) : undefined;
  let thumbnailPreloadError;
  if (thumbnailImage) {
    for (const payload of saves) if (payload.thumbnailImage === undefined || payload.thumbnailImage === null) payload.thumbnailImage = thumbnailImage;
    if (preloadThumbnail && graphicsService && !graphicsService.hasLoadedAsset?.(thumbnailImage)) {
      try {
        await graphicsService.loadAssets?.({ [thumbnailImage]: { source: 'url', url: thumbnailImage, type: dataUrlType(thumbnailImage) } });
      } catch (error) {
        if (!swallowThumbnailPreloadError) throw error;
        thumbnailPreloadError = error;
      }
    }
  }
  const resolvedActions = typeof resolveEventBindings === 'function' ? resolveEventBindings(preparedActions, eventData) : preparedActions;
  return { eventData, preparedActions, resolvedActions, thumbnailImage, thumbnailPreloadError };
}

/** Whether a screen's elements offer a save: an event of one of them carries a save slot action. */
export function offersSave(elements) {
  let found = false;
  const visitElement = (element) => {
    if (found || !isPlainObject(element)) return;
    for (const [key, value] of Object.entries(element)) {
      if (key === 'children') continue;
      if (isPlainObject(value) && isPlainObject(value.payload)) {
        visitSlotPayloads(value.payload.actions, (kind) => { if (kind === 'saveSlot') found = true; });
      }
    }
    if (Array.isArray(element.children)) element.children.forEach(visitElement);
  };
  if (Array.isArray(elements)) elements.forEach(visitElement);
  return found;
}

// What a save's thumbnail shows: the story container of the state (the
// screens above it are left out of the capture too).
const storyOf = (state) => JSON.stringify((Array.isArray(state?.elements) ? state.elements : []).find((e) => e?.id === 'story') ?? null);

/**
 * Keeps a save's thumbnail ready while a screen offering saves shows: taken
 * once that screen is drawn, after its frame, of the story beneath it, so the
 * click on a slot neither waits for a read-back of the stage nor stores a
 * different picture. A story changed since, or a click before the capture
 * ran, captures at once as before.
 * @param {{graphicsService?: object, canvasRoot?: Element | (() => Element | undefined),
 *   captureFn?: typeof captureCanvasThumbnail, schedule?: (run: () => void) => () => void}} options
 *   `schedule` runs a capture later and returns its cancel (default: after the next frame)
 * @returns {{drawn: (state: object) => void, take: () => Promise<string | undefined>}}
 */
export function createThumbnailKeeper({ graphicsService, canvasRoot, captureFn = captureCanvasThumbnail, schedule = afterNextFrame } = {}) {
  let shown = null;
  let kept = null;
  let cancel = null;

  const capture = () => {
    const root = typeof canvasRoot === 'function' ? canvasRoot() : canvasRoot;
    const story = shown;
    const image = (async () => captureFn(graphicsService, root))();
    const entry = { story, image };
    kept = entry;
    // a capture that gave nothing is not kept: the click tries again
    const drop = () => { if (kept === entry) kept = null; };
    image.then((url) => { if (!url) drop(); }, drop);
    return image;
  };
  const unschedule = () => {
    cancel?.();
    cancel = null;
  };

  return {
    /** Called with each state once it is drawn. */
    drawn(state) {
      if (!offersSave(state?.elements)) {
        unschedule();
        shown = null;
        kept = null;
        return;
      }
      shown = storyOf(state);
      if (kept?.story === shown || cancel) return;
      kept = null;
      cancel = schedule(() => {
        cancel = null;
        if (shown !== null && kept?.story !== shown) capture();
      });
    },
    /** The thumbnail of the story shown now: the kept one when it still matches. */
    take() {
      unschedule();
      if (!kept || kept.story !== shown || shown === null) return capture();
      // one that gave nothing (or failed) is tried again, as the click alone would have
      return kept.image.then((url) => url || capture(), () => capture());
    },
  };
}

// After the frame that shows the screen: in the task after the next animation frame.
function afterNextFrame(run) {
  if (typeof requestAnimationFrame !== 'function') {
    const timer = setTimeout(run, 0);
    return () => clearTimeout(timer);
  }
  let timer;
  const frame = requestAnimationFrame(() => { timer = setTimeout(run, 0); });
  return () => {
    cancelAnimationFrame(frame);
    clearTimeout(timer);
  };
}
