// The player of an exported release: fetches "package.bin" from beside the
// page, reads its manifest and instructions, sets up the renderer, the saves
// of the release's namespace, the effects handler and the story engine, and
// starts the story on the first click, so nothing of the story (sound
// included) runs before the player has interacted with the page. An asset is
// assembled and decoded only when a screen needs it (see playerAssets.js):
// before the click, only what the first screen shows.
// Evaluating this script is its only entry point.
//
// The package comes from the network: it is read only through the package
// reader's bounds checks, and its instructions are JSON data, never code.

import { Ticker } from 'pixi.js';
import createQuillGraphics from '../web/renderer/index.js';
import { loadGraphicsPlugins } from '../web/renderer/plugins.js';
import { createThumbnailKeeper, prepareSaveSlotActions } from '../web/renderer/saveSlots.js';
import { applyKeyboardBindings } from '../web/project/model/keyboardBindings.js';
import { createEngine } from '../web/engine/engine.js';
import { createEffectsHandler } from '../web/engine/effects.js';
import { createIndexedDbPersistence } from '../web/engine/persistence.js';
import { readPackageAssets } from './packageReader.js';
import { createPlayerAssets } from './playerAssets.js';
import {
  createLoadedAssetFacade, preloadSavedThumbnails, requireStageSize, resolvePlayerNamespace,
} from './playerData.js';
import { isPlainObject as isObject } from '../web/values/values.js';

export { preloadSavedThumbnails, resolvePlayerNamespace };

/**
 * Fetches the release's package and reads its manifest and instructions;
 * assets stay in the package until a screen needs them.
 * @returns {Promise<{ jsonData: object, packageAssets: ReturnType<typeof readPackageAssets>, bundleMetadata: object }>}
 */
export async function loadPackageBundle() {
  const response = await fetch(new URL('./package.bin', document.baseURI));
  if (!response.ok) throw new Error(`Failed to fetch BIN bundle: ${response.statusText}`);
  const packageAssets = readPackageAssets(new Uint8Array(await response.arrayBuffer()));
  const { instructions } = packageAssets;
  return {
    jsonData: { ...(isObject(instructions?.projectData) ? instructions.projectData : {}) },
    packageAssets,
    bundleMetadata: instructions?.bundleMetadata,
  };
}

/** The actions a renderer event carries, and how to put prepared ones back. */
function eventActions(payload) {
  if (isObject(payload) && isObject(payload.actions)) {
    return { actions: payload.actions, replace: (actions) => ({ ...payload, actions }) };
  }
  if (isObject(payload) && isObject(payload.payload) && isObject(payload.payload.actions)) {
    return { actions: payload.payload.actions, replace: (actions) => ({ ...payload, payload: { ...payload.payload, actions } }) };
  }
  return null;
}

/** The scene of each section of the story. */
function sceneOfSections(projectData) {
  const out = new Map();
  for (const [sceneId, scene] of Object.entries(projectData?.story?.scenes ?? {})) {
    for (const sectionId of Object.keys(isObject(scene?.sections) ? scene.sections : {})) out.set(sectionId, sceneId);
  }
  return out;
}

/**
 * Wires renderer, saves, effects and engine for one release; the story starts
 * with `startEngine`. The renderer's start, the saves' read and the first
 * screen's assets run side by side.
 * @param {{ jsonData: object, packageAssets: ReturnType<typeof readPackageAssets>, bundleMetadata?: object,
 *   plugins?: Promise<object> }} bundle
 * @returns {Promise<{ startEngine: () => void }>}
 */
export async function createPlayer({ jsonData, packageAssets, bundleMetadata, plugins = loadGraphicsPlugins() }) {
  const namespace = resolvePlayerNamespace(bundleMetadata);
  const ticker = new Ticker();
  ticker.start();
  const renderer = createQuillGraphics();
  const graphics = createLoadedAssetFacade(renderer);
  const { width, height } = requireStageSize(jsonData?.screen);
  const assets = createPlayerAssets({ packageAssets, graphics, projectData: jsonData });

  const host = document.getElementById('canvas');
  host?.style.setProperty('--project-screen-width', String(width));
  host?.style.setProperty('--project-screen-height', String(height));

  let engine = null;
  const sceneOf = sceneOfSections(jsonData);
  const thumbnails = createThumbnailKeeper({ graphicsService: graphics, canvasRoot: () => renderer.canvas });
  const draw = (state) => {
    renderer.render(state);
    thumbnails.drawn(state);
    const sectionId = engine?.selectCurrentPointer?.()?.pointer?.sectionId;
    assets.warmFrom(sceneOf.get(sectionId));
  };
  // A state whose assets are not all loaded is drawn once they are, unless a newer state came meanwhile.
  let latest = null;
  const render = (renderState) => {
    const state = applyKeyboardBindings({ renderState, enableGlobalKeyboardBindings: true });
    latest = state;
    const missing = assets.missing(state);
    if (missing.length === 0) {
      draw(state);
      return;
    }
    assets.load(missing).then(() => { if (latest === state) draw(state); });
  };
  // each drawn frame is read back on the main thread: the frames after a save wait for its write
  const holdFrames = (until) => renderer.holdFrames(until);

  const persistence = createIndexedDbPersistence({ namespace });
  const effects = createEffectsHandler({ getEngine: () => engine, persistence, quillGraphics: { render, holdFrames }, ticker });

  const eventHandler = effects.createQuillGraphicsEventHandler({
    async preprocessPayload(eventName, payload) {
      const found = eventActions(payload);
      if (!found) return payload;
      const { preparedActions, thumbnailPreloadError } = await prepareSaveSlotActions({
        actions: found.actions,
        eventContext: payload._event !== undefined ? { _event: payload._event } : {},
        graphicsService: graphics,
        canvasRoot: renderer.canvas,
        // kept ready since the screen offering the save was drawn
        captureFn: () => thumbnails.take(),
        swallowThumbnailPreloadError: true,
        // the screens that show it load it before they are drawn; the save does not wait for that
        preloadThumbnail: false,
      });
      if (thumbnailPreloadError) console.warn('Failed to preload save thumbnail image.', thumbnailPreloadError);
      return found.replace(preparedActions);
    },
  });

  const started = (async () => {
    // nothing moves before the story starts: no stage drawn behind the overlay, not even an empty one
    await renderer.init({ width, height, plugins: await plugins, eventHandler, animationPlaybackMode: 'manual' });
    // while the first scene's images decode: its frame then compiles no shader
    renderer.warmUp();
    // laid out now, so its size is known when the story starts (a resize would draw the first screen twice);
    // hidden, since a canvas shown behind the overlay is read back for nothing
    renderer.canvas.style.visibility = 'hidden';
    host?.appendChild(renderer.canvas);
    host?.addEventListener('contextmenu', (event) => event.preventDefault());
  })();
  // only what the first screen shows: the rest of its scene is warmed once it is drawn
  const firstScreen = assets.firstScreenKeys(jsonData?.story?.initialSceneId);
  const [saved] = await Promise.all([persistence.load(), started, assets.load(firstScreen)]);
  // the first screen's textures reach the GPU while "Click to start" shows, not in its first frame
  renderer.uploadTextures(firstScreen);
  engine = createEngine({ handlePendingEffects: effects });

  const { failed } = await preloadSavedThumbnails(graphics, saved.saveSlots);
  if (failed > 0) console.warn(`Failed to preload ${failed} saved thumbnail image(s) during bundle startup.`);

  return {
    startEngine() {
      renderer.canvas.style.visibility = '';
      renderer.setAnimationPlaybackMode('auto');
      engine.init({
        namespace,
        initialState: {
          global: {
            saveSlots: saved.saveSlots,
            variables: { ...(saved.globalDeviceVariables ?? {}), ...(saved.globalAccountVariables ?? {}) },
            runtime: saved.globalRuntime,
            accountViewedRegistry: saved.accountViewedRegistry,
          },
          projectData: jsonData,
        },
      });
    },
  };
}

/** Shows "Click to start" and resolves on the first click on the overlay. */
function waitForStartClick(overlay) {
  if (!overlay) return Promise.resolve();
  overlay.textContent = 'Click to start';
  overlay.classList.add('ready');
  return new Promise((resolve) => {
    const onClick = () => {
      overlay.removeEventListener('click', onClick);
      overlay.classList.remove('ready');
      resolve();
    };
    overlay.addEventListener('click', onClick);
  });
}

/** The page's title: the project's name from the package, as text. */
function showTitle(bundleMetadata) {
  const name = bundleMetadata?.project?.name;
  if (typeof name === 'string' && name.trim() !== '') document.title = name;
}

/** The whole start-up; never rejects: a failure leaves "Failed to load" on the page. */
export async function startPlayer() {
  const overlay = document.getElementById('loading');
  try {
    // the renderer module is evaluated while the package is on its way
    const plugins = loadGraphicsPlugins();
    const bundle = await loadPackageBundle();
    showTitle(bundle.bundleMetadata);
    const player = await createPlayer({ ...bundle, plugins });
    await waitForStartClick(overlay);
    player.startEngine();
    overlay?.classList.add('hidden');
  } catch (error) {
    console.error('Failed to start bundle player:', error);
    if (overlay) overlay.textContent = 'Failed to load';
  }
}

startPlayer();
