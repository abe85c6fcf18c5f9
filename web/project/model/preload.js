// Preload lists and scene links over the engine's project data: which files a
// scene, an action list or a set of layouts can show or sound (following the
// layouts and text styles they lead to), which scenes a scene can jump to,
// and the replacement of event placeholders in action payloads.
//
// Asset names come from project data, which may come from anywhere: only
// plain file names of the project's files folder are listed (no separators,
// "..", absolute paths, URLs or other schemes), so a preload can never reach
// outside that folder.
import { defineOwn, isNonEmptyString, isPlainObject } from './plainValues.js';
import { isBuiltInParticleTexture } from './particleTextures.js';
import { mapTree, visitEntries } from './treeMap.js';
import { isDeepFrozen } from '../../values/values.js';

export const DEFAULT_ASSET_TYPE = 'image/png';
export const DEFAULT_SOUND_ASSET_TYPE = 'audio/*';

export const RESOURCE_REFERENCE_KEYS = Object.freeze([
  'resourceId', 'guiId', 'bgmId', 'sfxId', 'layoutId', 'characterId', 'transformId', 'textStyleId', 'fontId', 'fontFileId',
  'colorId', 'strokeColorId', 'particleId', 'imageId', 'hoverSoundId', 'clickSoundId', 'hoverImageId', 'clickImageId',
  'thumbImageId', 'barImageId', 'hoverThumbImageId', 'hoverBarImageId',
]);
export const ASSET_URL_KEYS = Object.freeze([
  'fileId', 'url', 'src', 'soundSrc', 'thumbSrc', 'barSrc', 'hoverUrl', 'clickUrl', 'fontFileId', 'fontFamily', 'texture',
]);
// Controls are followed like layouts: a scene that shows a control needs its images too.
export const PRELOAD_RESOURCE_KINDS = Object.freeze([
  'images', 'spritesheets', 'videos', 'sounds', 'particles', 'fonts', 'colors', 'textStyles', 'layouts', 'characters',
  'transforms', 'animations', 'controls',
]);
const LAYOUT_ASSET_KINDS = ['images', 'spritesheets', 'videos', 'sounds', 'particles', 'layouts', 'fonts', 'colors', 'textStyles', 'controls'];
const REFERENCE_KEYS = new Set(RESOURCE_REFERENCE_KEYS);
const URL_KEYS = new Set(ASSET_URL_KEYS);

/** True for texts that are filled in later or point outside the project's files. */
function isDynamic(text) {
  return text === '' || text.includes('${') || /^(data:|blob:|https?:\/\/)/i.test(text);
}

/** True for a plain file name of the project's files folder. */
export function isProjectFileName(name) {
  if (!isNonEmptyString(name) || name === '.' || name === '..') return false;
  if (name.includes('/') || name.includes('\\') || name.includes('..')) return false;
  if (/^[A-Za-z][A-Za-z0-9+.-]*:/.test(name)) return false; // a scheme or a drive letter
  return !/[\u0000-\u001f\u007f]/.test(name);
}

function assetCollector() {
  const byUrl = new Map();
  const add = (raw, type) => {
    if (typeof raw !== 'string' || isDynamic(raw)) return;
    const url = raw.startsWith('file:') ? raw.slice(5) : raw;
    if (isDynamic(url) || !isProjectFileName(url)) return;
    const known = byUrl.get(url);
    if (!known) {
      byUrl.set(url, { url, type });
      return;
    }
    // the default image type yields to a more specific one; otherwise the first stays
    if (!known.type || known.type === type || (known.type === DEFAULT_ASSET_TYPE && isNonEmptyString(type))) known.type = type;
  };
  return { add, list: () => [...byUrl.values()] };
}

/**
 * Every file the value refers to, [{url, type}], unique by url in the order
 * first met.
 * @param {unknown} resources
 */
export function collectAssetsFromResources(resources) {
  const { add, list } = assetCollector();
  // an object's keys first, then its values in order; explicit stack, each object once
  const seen = new Set();
  const stack = [resources];
  while (stack.length > 0) {
    const value = stack.pop();
    if (typeof value === 'string') {
      if (value.startsWith('file:')) add(value, DEFAULT_ASSET_TYPE);
      continue;
    }
    if (typeof value !== 'object' || value === null || seen.has(value)) continue;
    seen.add(value);
    if (Array.isArray(value)) {
      for (let i = value.length - 1; i >= 0; i -= 1) stack.push(value[i]);
      continue;
    }
    const entries = Object.entries(value);
    for (const [key, entry] of entries) {
      if (URL_KEYS.has(key) && typeof entry === 'string') {
        if ((key === 'texture' || key === 'src') && isBuiltInParticleTexture(entry)) continue;
        const type = key === 'soundSrc'
          ? (value.soundFileType ?? value.fileType ?? DEFAULT_SOUND_ASSET_TYPE)
          : (value.fileType ?? DEFAULT_ASSET_TYPE);
        add(entry, type);
      } else if (key === 'textures' && Array.isArray(entry)) {
        for (const texture of entry) if (typeof texture === 'string' && !isBuiltInParticleTexture(texture)) add(texture, value.fileType ?? DEFAULT_ASSET_TYPE);
      }
    }
    for (let i = entries.length - 1; i >= 0; i -= 1) stack.push(entries[i][1]);
  }
  return list();
}

/** The first asset of each url, in order. */
export function uniqueAssetsByUrl(assets) {
  const seen = new Set();
  const out = [];
  for (const asset of Array.isArray(assets) ? assets : []) {
    if (!isPlainObject(asset) || seen.has(asset.url)) continue;
    seen.add(asset.url);
    out.push(asset);
  }
  return out;
}

// The entries a walker acts on, kept per deep frozen object (a line of the editor's preview data, for
// one): a walk over a long scene then replays them instead of visiting every value again. A deep
// frozen object is replayed wherever it is met, so a shared one may be replayed twice: the walkers
// below ignore repeats (their marks and lists do).
function visitKept(root, visit, memo, keep) {
  visitEntries(root, visit, undefined, (node) => {
    if (!isDeepFrozen(node)) return false;
    let kept = memo.get(node);
    if (kept === undefined) {
      kept = [];
      visitEntries(node, (key, entry, holder) => { if (keep(key, entry, holder)) kept.push(key, entry, holder); });
      memo.set(node, kept);
    }
    for (let i = 0; i < kept.length; i += 3) visit(kept[i], kept[i + 1], kept[i + 2]);
    return true;
  });
}

const resourcesOf = (projectData) => (isPlainObject(projectData?.resources) ? projectData.resources : {});
const has = (map, id) => isPlainObject(map) && typeof id === 'string' && Object.hasOwn(map, id);

const dependencyEntries = new WeakMap();
const isDependencyEntry = (key, entry) => (REFERENCE_KEYS.has(key) && typeof entry === 'string')
  || (key === 'animations' && typeof entry === 'string') || (key === 'character' && Array.isArray(entry?.items));

/**
 * The ids of every resource the value leads to, by kind (layouts, controls
 * and text styles are followed).
 * @returns {Record<string, Set<string>>}
 */
export function collectResourceDependencies(projectData, value) {
  return dependenciesOf(projectData, value, (node, visit) => visitKept(node, visit, dependencyEntries, isDependencyEntry));
}

// What runs on an interaction (a click's, a hover's or a key's actions) and
// is therefore not shown before one.
const INTERACTION_KEYS = new Set(['payload', 'actions']);

/** Visits the entries under a node, leaving out those under interaction keys. */
function visitShownEntries(root, visit) {
  const left = new Set();
  visitEntries(root, (key, entry, holder) => {
    if (INTERACTION_KEYS.has(key) && entry !== null && typeof entry === 'object') left.add(entry);
    else visit(key, entry, holder);
  }, (node) => !left.has(node));
}

function dependenciesOf(projectData, value, walkNode) {
  const resources = resourcesOf(projectData);
  const found = Object.fromEntries(PRELOAD_RESOURCE_KINDS.map((kind) => [kind, new Set()]));
  const layoutQueue = [];
  const styleQueue = [];
  const mark = (kind, id) => {
    if (!has(resources[kind], id) || found[kind].has(id)) return;
    found[kind].add(id);
    if (kind === 'layouts' || kind === 'controls') layoutQueue.push(resources[kind][id]);
    if (kind === 'textStyles') styleQueue.push(resources[kind][id]);
  };
  const walk = (node) => walkNode(node, (key, entry) => {
    if (REFERENCE_KEYS.has(key) && typeof entry === 'string') for (const kind of PRELOAD_RESOURCE_KINDS) mark(kind, entry);
    // the engine takes a plain text under `animations` as an animation id
    if (key === 'animations' && typeof entry === 'string') mark('animations', entry);
    if (key === 'character' && Array.isArray(entry?.items)) {
      for (const item of entry.items) if (typeof item?.id === 'string') mark('characters', item.id);
    }
  });
  walk(value);
  while (layoutQueue.length > 0) walk(layoutQueue.shift());
  while (styleQueue.length > 0) walk(styleQueue.shift());
  return found;
}

function assetsOfDependencies(projectData, found, kinds) {
  const resources = resourcesOf(projectData);
  const picked = {};
  for (const kind of kinds) {
    const map = {};
    for (const id of found[kind] ?? []) if (has(resources[kind], id)) defineOwn(map, id, resources[kind][id]);
    picked[kind] = map;
  }
  return uniqueAssetsByUrl(collectAssetsFromResources(picked));
}

/** The files one scene of the engine data can show or sound. */
export function collectSceneAssets(projectData, sceneId) {
  const scene = projectData?.story?.scenes;
  if (!has(scene, sceneId)) return [];
  return assetsOfDependencies(projectData, collectResourceDependencies(projectData, scene[sceneId]), PRELOAD_RESOURCE_KINDS);
}

/**
 * The files an actions object shows or sounds before any interaction: those
 * of `collectActionAssets` without what the layouts and controls it leads to
 * run when clicked, hovered, changed or keyed (their payloads and actions).
 */
export function collectShownActionAssets(projectData, actions) {
  const root = isPlainObject(actions) ? actions : {};
  // the actions themselves run now; what they lead to shows without its interactions
  const found = dependenciesOf(projectData, root, (node, visit) => (node === root ? visitEntries(node, visit) : visitShownEntries(node, visit)));
  return assetsOfDependencies(projectData, found, PRELOAD_RESOURCE_KINDS);
}

/** The files an actions object can show or sound. */
export function collectActionAssets(projectData, actions) {
  return assetsOfDependencies(projectData, collectResourceDependencies(projectData, actions), PRELOAD_RESOURCE_KINDS);
}

/** The files of the given layouts (those that exist) and what they use. */
export function collectLayoutAssets(projectData, layoutIds) {
  const layouts = resourcesOf(projectData).layouts;
  const ids = (Array.isArray(layoutIds) ? layoutIds : [layoutIds]).filter((id) => has(layouts, id));
  const found = collectResourceDependencies(projectData, ids.map((id) => layouts[id]));
  for (const id of ids) found.layouts.add(id);
  return assetsOfDependencies(projectData, found, LAYOUT_ASSET_KINDS);
}

/** The files of several scenes, the first of each url kept. */
export function collectScenesAssets(projectData, sceneIds) {
  return uniqueAssetsByUrl((Array.isArray(sceneIds) ? sceneIds : []).flatMap((id) => collectSceneAssets(projectData, id)));
}

// ---------------------------------------------------------------- scene links

// a jump to a line may name a section of another scene
const JUMP_KEYS = new Set(['sectionTransition', 'resetStoryAtSection', 'jumpToLine']);

const jumpEntries = new WeakMap();
const isJumpEntry = (key, entry) => JUMP_KEYS.has(key) && isPlainObject(entry);

function linkedScenes(value, projectData) {
  const scenes = isPlainObject(projectData?.story?.scenes) ? projectData.story.scenes : {};
  const out = [];
  const sceneOfSection = (sectionId) => Object.keys(scenes).find((id) => has(scenes[id]?.sections, sectionId));
  visitKept(value, (key, entry) => {
    if (JUMP_KEYS.has(key) && isPlainObject(entry)) {
      const target = has(scenes, entry.sceneId) ? entry.sceneId : (typeof entry.sectionId === 'string' ? sceneOfSection(entry.sectionId) : undefined);
      if (target !== undefined && !out.includes(target)) out.push(target);
    }
  }, jumpEntries, isJumpEntry);
  return out;
}

/** The scenes a scene reaches by its jumps. */
export function getLinkedSceneIds(projectData, sceneId) {
  const scenes = projectData?.story?.scenes;
  return has(scenes, sceneId) ? linkedScenes(scenes[sceneId], projectData) : [];
}

/** The scenes an actions object reaches by its jumps. */
export function getActionLinkedSceneIds(actions, projectData) {
  return linkedScenes(actions, projectData);
}

/** The scene, then the scenes it links to, without repeats. */
export function getSceneIdsToLoad(projectData, sceneId) {
  if (!isNonEmptyString(sceneId)) return [];
  return [...new Set([sceneId, ...getLinkedSceneIds(projectData, sceneId)])];
}

const collectUnder = visitEntries;

/** Ids under `sceneId` keys that name scenes of the story. */
export function getReferencedSceneIds(value, projectData) {
  const scenes = projectData?.story?.scenes;
  const out = new Set();
  collectUnder(value, (key, entry) => { if (key === 'sceneId' && has(scenes, entry)) out.add(entry); });
  return [...out];
}

/** Layout ids under `layoutId`, and under `resourceId` unless another resource type is named. */
export function getReferencedLayoutIds(value, projectData) {
  const layouts = resourcesOf(projectData).layouts;
  const out = new Set();
  collectUnder(value, (key, entry, holder) => {
    if (key === 'layoutId' && has(layouts, entry)) out.add(entry);
    const type = holder.resourceType;
    if (key === 'resourceId' && (type === undefined || type === 'layout' || type === 'control') && has(layouts, entry)) out.add(entry);
  });
  return [...out];
}

// ---------------------------------------------------------------- event placeholders

function valueAtPath(data, path) {
  let current = data;
  for (const part of path.split('.')) {
    if (current === null || typeof current !== 'object' || !Object.hasOwn(current, part)) return undefined;
    current = current[part];
  }
  return current;
}

/**
 * A deep copy in which the text "_event" becomes the event data and
 * "_event.<path>" the value at that path (own properties only; left as it is
 * when there is none).
 */
export function resolveEventPlaceholders(value, eventData) {
  return mapTree(value, {
    leaf: (entry) => {
      if (entry === '_event') return eventData;
      if (typeof entry !== 'string' || !entry.startsWith('_event.')) return entry;
      const found = valueAtPath(eventData, entry.slice(7));
      return found === undefined ? entry : found;
    },
  });
}
