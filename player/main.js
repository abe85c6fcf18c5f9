// The player of an exported release: fetches "package.bin" from beside the
// page, unpacks it, sets up the renderer, the saves of the release's namespace,
// the effects handler and the story engine, and starts the story on the first
// click, so nothing of the story (sound included) runs before the player has
// interacted with the page. Evaluating this script is its only entry point.
//
// The package comes from the network: it is read only through the package
// reader's bounds checks, and its instructions are JSON data, never code.

import { Ticker } from 'pixi.js';
import createQuillGraphics, { createAssetBufferManager } from '../web/renderer/index.js';
import { loadGraphicsPlugins } from '../web/renderer/plugins.js';
import { prepareSaveSlotActions } from '../web/renderer/saveSlots.js';
import { applyKeyboardBindings } from '../web/project/model/keyboardBindings.js';
import { createEngine } from '../web/engine/engine.js';
import { createEffectsHandler } from '../web/engine/effects.js';
import { createIndexedDbPersistence } from '../web/engine/persistence.js';
import { decodePackageAssets } from './packageReader.js';
import {
  createLoadedAssetFacade, preloadSavedThumbnails, requireStageSize, resolvePlayerNamespace,
} from './playerData.js';
import { isPlainObject as isObject } from '../web/values/values.js';

export { preloadSavedThumbnails, resolvePlayerNamespace };

/**
 * Fetches and unpacks the release's package.
 * @returns {Promise<{ jsonData: object, assetBufferMap: Record<string, object>, bundleMetadata: object }>}
 */
export async function loadPackageBundle() {
  const response = await fetch(new URL('./package.bin', document.baseURI));
  if (!response.ok) throw new Error(`Failed to fetch BIN bundle: ${response.statusText}`);
  const { assets, instructions } = await decodePackageAssets(new Uint8Array(await response.arrayBuffer()));
  const manager = createAssetBufferManager();
  // Every decoded asset is an object URL, so the manager fetches each into a buffer.
  await manager.load(Object.fromEntries(Object.entries(assets).map(([id, { url, type }]) => [id, { url, type }])));
  return {
    jsonData: { ...(isObject(instructions?.projectData) ? instructions.projectData : {}) },
    assetBufferMap: manager.getBufferMap(),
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

/**
 * Wires renderer, saves, effects and engine for one release; the story starts with `startEngine`.
 * @param {{ jsonData: object, assetBufferMap: Record<string, object>, bundleMetadata?: object }} bundle
 * @returns {Promise<{ startEngine: () => void }>}
 */
export async function createPlayer({ jsonData, assetBufferMap, bundleMetadata }) {
  const plugins = await loadGraphicsPlugins();
  const namespace = resolvePlayerNamespace(bundleMetadata);
  const ticker = new Ticker();
  ticker.start();
  const renderer = createQuillGraphics();
  const graphics = createLoadedAssetFacade(renderer);
  const { width, height } = requireStageSize(jsonData?.screen);

  const host = document.getElementById('canvas');
  host?.style.setProperty('--project-screen-width', String(width));
  host?.style.setProperty('--project-screen-height', String(height));

  const render = (renderState) => renderer.render(applyKeyboardBindings({ renderState, enableGlobalKeyboardBindings: true }));

  const persistence = createIndexedDbPersistence({ namespace });
  const saved = await persistence.load();

  let engine = null;
  const effects = createEffectsHandler({ getEngine: () => engine, persistence, quillGraphics: { render }, ticker });

  const eventHandler = effects.createQuillGraphicsEventHandler({
    async preprocessPayload(eventName, payload) {
      const found = eventActions(payload);
      if (!found) return payload;
      const { preparedActions, thumbnailPreloadError } = await prepareSaveSlotActions({
        actions: found.actions,
        eventContext: payload._event !== undefined ? { _event: payload._event } : {},
        graphicsService: graphics,
        canvasRoot: renderer.canvas,
        swallowThumbnailPreloadError: true,
      });
      if (thumbnailPreloadError) console.warn('Failed to preload save thumbnail image.', thumbnailPreloadError);
      return found.replace(preparedActions);
    },
  });

  await renderer.init({ width, height, plugins, eventHandler });
  await graphics.loadAssets(assetBufferMap);
  host?.appendChild(renderer.canvas);
  host?.addEventListener('contextmenu', (event) => event.preventDefault());

  engine = createEngine({ handlePendingEffects: effects });

  const { failed } = await preloadSavedThumbnails(graphics, saved.saveSlots);
  if (failed > 0) console.warn(`Failed to preload ${failed} saved thumbnail image(s) during bundle startup.`);

  return {
    startEngine() {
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
    const bundle = await loadPackageBundle();
    showTitle(bundle.bundleMetadata);
    const player = await createPlayer(bundle);
    await waitForStartClick(overlay);
    player.startEngine();
    overlay?.classList.add('hidden');
  } catch (error) {
    console.error('Failed to start bundle player:', error);
    if (overlay) overlay.textContent = 'Failed to load';
  }
}

startPlayer();
