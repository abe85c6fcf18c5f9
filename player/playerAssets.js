// Which assets a screen of the release needs, and their loading into the
// renderer when it first needs them. A render state names its assets by key
// (a package asset id, or the data URL of a save thumbnail); what the first
// screen shows (its line's assets, not those a click there would open) is
// loaded before the story starts; once a scene shows, its own
// list and those of the scenes it leads to are warmed in the background, so
// the next screen is usually ready when it comes. Nothing else of the package
// is assembled or decoded.
//
// Every key is loaded once: a load that fails is logged and not tried again
// (the screen shows without it, as it would with a broken file).
import {
  ASSET_URL_KEYS, collectResourceDependencies, collectSceneAssets, collectShownActionAssets, getActionLinkedSceneIds,
} from '../web/project/model/preload.js';
import { dataUrlMediaType } from './playerData.js';
import { isPlainObject as isObject } from '../web/values/values.js';

const KEY_FIELDS = new Set(ASSET_URL_KEYS);

const isThumbnail = (key) => typeof key === 'string' && key.startsWith('data:image/');

/**
 * The asset keys under a value (a render state): strings under the asset
 * fields, and in `textures` lists, that `isAsset` accepts; in order, once each.
 */
export function assetKeysOf(value, isAsset) {
  const found = new Set();
  const stack = [value];
  while (stack.length > 0) {
    const node = stack.pop();
    if (node === null || typeof node !== 'object') continue;
    if (Array.isArray(node)) {
      for (let i = node.length - 1; i >= 0; i -= 1) stack.push(node[i]);
      continue;
    }
    for (const [key, entry] of Object.entries(node)) {
      if (typeof entry === 'string') {
        if (KEY_FIELDS.has(key) && isAsset(entry)) found.add(entry);
      } else if (key === 'textures' && Array.isArray(entry)) {
        for (const texture of entry) if (typeof texture === 'string' && isAsset(texture)) found.add(texture);
      } else if (entry !== null && typeof entry === 'object') {
        stack.push(entry);
      }
    }
  }
  return [...found];
}

/**
 * The scenes a scene leads to by its jumps, those in the layouts and controls
 * it shows included; the scene itself left out.
 */
export function nextSceneIds(projectData, sceneId) {
  const scenes = projectData?.story?.scenes;
  if (!isObject(scenes) || !Object.hasOwn(scenes, sceneId)) return [];
  const resources = isObject(projectData.resources) ? projectData.resources : {};
  const used = collectResourceDependencies(projectData, scenes[sceneId]);
  const shown = [scenes[sceneId]];
  for (const kind of ['layouts', 'controls']) for (const id of used[kind]) shown.push(resources[kind][id]);
  return getActionLinkedSceneIds(shown, projectData).filter((id) => id !== sceneId);
}

/** The actions of the line a scene starts at, or null. */
export function firstLineActions(projectData, sceneId) {
  const scenes = projectData?.story?.scenes;
  if (!isObject(scenes) || !Object.hasOwn(scenes, sceneId)) return null;
  const sections = isObject(scenes[sceneId]?.sections) ? scenes[sceneId].sections : {};
  const section = Object.hasOwn(sections, scenes[sceneId].initialSectionId) ? sections[scenes[sceneId].initialSectionId] : null;
  const lines = Array.isArray(section?.lines) ? section.lines : [];
  const line = lines.find((l) => l?.id === section.initialLineId) ?? lines[0];
  return isObject(line?.actions) ? line.actions : null;
}

/**
 * @param {{ packageAssets: { has: (id: string) => boolean, entry: (id: string) => Promise<object> },
 *   graphics: { loadAssets: (map: object) => Promise<unknown> }, projectData: object, logger?: Console }} deps
 */
export function createPlayerAssets({ packageAssets, graphics, projectData, logger = console }) {
  const isAsset = (key) => packageAssets.has(key) || isThumbnail(key);
  const loaded = new Set();
  const pending = new Map();
  const warmed = new Set();

  async function entryOf(key) {
    if (isThumbnail(key)) return { source: 'url', url: key, type: dataUrlMediaType(key) };
    return packageAssets.entry(key);
  }

  async function run(keys) {
    const entries = [];
    await Promise.all(keys.map(async (key) => {
      try {
        entries.push([key, await entryOf(key)]);
      } catch (error) {
        logger.error(`Failed to read asset ${key} from the package:`, error);
      }
    }));
    if (entries.length > 0) await graphics.loadAssets(Object.fromEntries(entries));
  }

  /** Loads the keys not loaded yet; resolves once every one of them has been tried. */
  function load(keys) {
    const fresh = [...new Set(keys)].filter((key) => !loaded.has(key) && !pending.has(key));
    if (fresh.length > 0) {
      const settled = run(fresh)
        .catch((error) => logger.error('Failed to load assets:', error))
        .finally(() => {
          for (const key of fresh) {
            pending.delete(key);
            loaded.add(key);
          }
        });
      for (const key of fresh) pending.set(key, settled);
    }
    return Promise.all(keys.map((key) => pending.get(key)).filter(Boolean)).then(() => undefined);
  }

  const sceneKeys = (sceneId) => collectSceneAssets(projectData, sceneId).map((a) => a.url).filter(isAsset);
  const firstScreenKeys = (sceneId) => collectShownActionAssets(projectData, firstLineActions(projectData, sceneId))
    .map((a) => a.url).filter(isAsset);

  return {
    /** The keys a render state shows that are not loaded yet. */
    missing: (state) => assetKeysOf(state, isAsset).filter((key) => !loaded.has(key)),
    load,
    /** The preload list of a scene. */
    loadScene: (sceneId) => load(sceneKeys(sceneId)),
    /** The keys of that list. */
    sceneKeys,
    /**
     * The keys the first screen of a scene shows before any interaction (its
     * first line's, without what a click there would open): all the start
     * waits for. What a screen shows beyond them is loaded before it is drawn.
     */
    firstScreenKeys,
    /**
     * Once per scene, in the background: the first screens of the scenes it
     * leads to (what a click most likely shows next), then its own list, then
     * theirs.
     */
    warmFrom(sceneId) {
      if (typeof sceneId !== 'string' || warmed.has(sceneId)) return;
      warmed.add(sceneId);
      const next = nextSceneIds(projectData, sceneId);
      const lists = [next.flatMap(firstScreenKeys), ...[sceneId, ...next].map(sceneKeys)];
      lists.reduce((previous, keys) => previous.then(() => load(keys)), Promise.resolve())
        .catch((error) => logger.error('Failed to warm scene assets:', error));
    },
    isLoaded: (key) => loaded.has(key),
  };
}
