// Partitions of a project's command events and the three project views.
//   "m"           main part: project, story, resources, multi-scene commands
//   "m:s:<token>" structure (scene, section) of one scene
//   "s:<token>"   lines of one scene; also where its view checkpoints live
// A token is FNV-1a 32 of the scene id in base 58, six characters. Tokens may
// collide; a partition always resolves to the first matching scene.

import { isPlainObject } from '../../values/values.js';

export const MAIN_PARTITION = 'm';
export const STORY_SCENE_PREFIX = 'm:s:';
export const SCENE_PREFIX = 's:';
export const BASE58_ALPHABET = '123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz';
export const HISTORY_PAGE_SIZE = 256;

export const MAIN_VIEW_NAME = 'project_repository_main_state';
export const MAIN_VIEW_VERSION = '1';
export const SCENE_VIEW_NAME = 'project_repository_scene_state';
export const SCENE_VIEW_VERSION = '2';
export const OVERVIEW_VIEW_NAME = 'project_repository_scene_overview_state';
export const OVERVIEW_VIEW_VERSION = '1';

/** Main-partition command types that make scene overviews stale. */
export const OVERVIEW_MAIN_COMMAND_TYPES = Object.freeze(new Set([
  'project.create', 'story.update',
  'scene.create', 'scene.update', 'scene.delete', 'scene.move',
  'section.create', 'section.update', 'section.delete', 'section.move',
  'line.create', 'line.update_actions', 'line.delete', 'line.move',
  'layout.create', 'layout.update', 'layout.move', 'layout.delete',
  'layout.element.create', 'layout.element.update', 'layout.element.move', 'layout.element.delete',
  'control.create', 'control.update', 'control.move', 'control.delete',
  'control.element.create', 'control.element.update', 'control.element.move', 'control.element.delete',
]));

export function fnv1a32(text) {
  let hash = 2166136261;
  for (let i = 0; i < text.length; i++) {
    hash ^= text.charCodeAt(i);
    hash = Math.imul(hash, 16777619) >>> 0;
  }
  return hash >>> 0;
}

export function toBase58Token(value) {
  let n = value >>> 0;
  if (n === 0) return BASE58_ALPHABET[0];
  let out = '';
  while (n > 0) {
    out = BASE58_ALPHABET[n % 58] + out;
    n = Math.floor(n / 58);
  }
  return out;
}

export function scenePartitionToken(sceneId) {
  if (typeof sceneId !== 'string' || sceneId.length === 0) {
    const err = new Error('sceneId is required to build a partition token');
    throw err;
  }
  return toBase58Token(fnv1a32(sceneId)).padStart(6, '1').slice(-6);
}

export const storyScenePartition = (sceneId) => STORY_SCENE_PREFIX + scenePartitionToken(sceneId);
export const scenePartition = (sceneId) => SCENE_PREFIX + scenePartitionToken(sceneId);

/** The scene token of an "m:s:" or "s:" partition, else undefined. */
export function partitionToken(partition) {
  if (typeof partition !== 'string') return undefined;
  if (partition.startsWith(STORY_SCENE_PREFIX)) return partition.slice(STORY_SCENE_PREFIX.length);
  if (partition.startsWith(SCENE_PREFIX)) return partition.slice(SCENE_PREFIX.length);
  return undefined;
}

export const isScenePartition = (p) => typeof p === 'string' && p.startsWith(SCENE_PREFIX);
export const isStoryScenePartition = (p) => typeof p === 'string' && p.startsWith(STORY_SCENE_PREFIX);

// Token -> first non-folder scene id (key order), per scenes object: states
// share their scenes object until a scene changes, so a lookup costs a map
// read and the index is rebuilt only after a scene edit.
const tokenIndexes = new WeakMap();
// The last frozen scenes object indexed, with its keys: the next state after
// a scene edit (a box moved on the map) replaces scenes under the same keys,
// in the same order, folders staying folders, and so takes the same index
// from a comparison of keys instead of hashing every id again.
let lastIndexed = null;
function unchangedTokens(items) {
  const prev = lastIndexed?.items.deref();
  if (prev === undefined) return false;
  const keys = Object.keys(items);
  const before = lastIndexed.keys;
  if (keys.length !== before.length) return false;
  for (let i = 0; i < keys.length; i++) {
    const key = keys[i];
    if (key !== before[i]) return false;
    const a = prev[key];
    const b = items[key];
    if (a !== b && (a?.type === 'folder') !== (b?.type === 'folder')) return false;
  }
  return true;
}
function tokenIndex(items) {
  let index = tokenIndexes.get(items);
  if (index !== undefined) return index;
  // only a frozen object cannot change under its index
  const frozen = Object.isFrozen(items);
  if (frozen && unchangedTokens(items)) index = lastIndexed.index;
  else {
    index = new Map();
    for (const [id, scene] of Object.entries(items)) {
      if (scene?.type === 'folder') continue;
      const token = scenePartitionToken(id);
      if (!index.has(token)) index.set(token, id);
    }
  }
  if (frozen) {
    tokenIndexes.set(items, index);
    lastIndexed = { items: new WeakRef(items), keys: Object.keys(items), index };
  }
  return index;
}

/** First non-folder scene (in key order) whose token matches the partition's. */
export function findSceneIdByPartition(state, partition) {
  const token = partitionToken(partition);
  if (!token) return undefined;
  const items = state?.scenes?.items;
  if (!items || typeof items !== 'object') return undefined;
  return tokenIndex(items).get(token);
}

/** One partition for a command that concerns several. */
export function mergePartitions(...args) {
  const values = [];
  for (const v of args.flat(Infinity)) {
    if (typeof v === 'string' && v.length > 0 && !values.includes(v)) values.push(v);
  }
  if (values.length === 0) throw new Error('partition is required');
  const tokens = [];
  for (const v of values) {
    const t = partitionToken(v);
    if (t !== undefined && !tokens.includes(t)) tokens.push(t);
  }
  const firstStory = values.find(isStoryScenePartition);
  if (values.includes(MAIN_PARTITION)) {
    if (tokens.length > 1) return MAIN_PARTITION;
    if (firstStory) return firstStory;
  }
  if (tokens.length > 1) return MAIN_PARTITION;
  return firstStory ?? values.find(isScenePartition) ?? values[0];
}

const hasLines = (lines) => !isPlainObject(lines) || Object.keys(lines).length !== 2 || !isPlainObject(lines.items)
  || Object.keys(lines.items).length > 0 || !Array.isArray(lines.tree) || lines.tree.length > 0;

/** The scene without its sections' lines: the scene itself when it holds none. */
function linelessScene(scene) {
  const sections = scene?.sections?.items;
  if (!scene || scene.type === 'folder' || !isPlainObject(sections)) return scene;
  let copied;
  for (const [sectionId, section] of Object.entries(sections)) {
    if (!section || section.type === 'folder' || !hasLines(section.lines)) continue;
    copied ??= { ...sections };
    copied[sectionId] = { ...section, lines: { items: {}, tree: [] } };
  }
  return copied ? { ...scene, sections: { ...scene.sections, items: copied } } : scene;
}

/**
 * The state with every section's lines emptied (scenes in `except` kept). It
 * shares every part it does not change and never changes its input: a state
 * without lines comes back as it is. `previous`, a state this function
 * returned before, names scenes known to be lineless: a scene that is the
 * same object there is not looked into, so stripping the result of one
 * command costs the scenes it changed.
 */
export function stripSceneLines(state, except, previous) {
  const items = state?.scenes?.items;
  if (!isPlainObject(items)) return state;
  const known = previous?.scenes?.items;
  if (known === items) return state;
  let copied;
  for (const [sceneId, scene] of Object.entries(items)) {
    if (except?.has?.(sceneId) || (known && known[sceneId] === scene)) continue;
    const lineless = linelessScene(scene);
    if (lineless === scene) continue;
    copied ??= { ...items };
    copied[sceneId] = lineless;
  }
  return copied ? { ...state, scenes: { ...state.scenes, items: copied } } : state;
}

/**
 * The main view: the whole repository state without lines, folded from "m"
 * and "m:s:" events.
 * `adoptState(state, base)`, when given, makes a stripped result a checked
 * document again (checked against the reducer's result it was made from), so
 * the next event's command runs on a known-good document.
 * @param {{ createInitialState: () => any, reduceEventToState: (a: {repositoryState: any, event: any}) => any, adoptState?: Function }} adapter
 */
export function createMainViewDefinition({ createInitialState, reduceEventToState, adoptState }) {
  return {
    name: MAIN_VIEW_NAME,
    version: MAIN_VIEW_VERSION,
    checkpoint: { mode: 'debounce', debounceMs: 1000, maxDirtyEvents: 100 },
    initialState: () => stripSceneLines(createInitialState()),
    matchPartition: ({ loadedPartition, eventPartition }) =>
      loadedPartition === MAIN_PARTITION &&
      (eventPartition === MAIN_PARTITION || (typeof eventPartition === 'string' && eventPartition.startsWith(STORY_SCENE_PREFIX))),
    reduce: ({ state, event }) => {
      const next = reduceEventToState({ repositoryState: state, event });
      const stripped = stripSceneLines(next, undefined, state);
      return stripped === next || !adoptState ? stripped : adoptState(stripped, next);
    },
  };
}
