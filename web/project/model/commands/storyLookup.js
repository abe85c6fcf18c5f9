// Finding sections and lines across the scenes of a document. Section and
// line ids are unique across the whole story; scenes of type "scene" are
// scanned in key order and the first holder wins.

import { isDraft } from 'immer';
import { isPlainObject } from '../copy.js';

const hasOwn = Object.hasOwn;
const describe = Object.getOwnPropertyDescriptor;
const EMPTY = Object.freeze({ items: Object.freeze({}), tree: Object.freeze([]) });

/** [sceneId, scene] of every non-folder scene, in key order. */
export function* storyScenes(state) {
  const scenes = isPlainObject(state.scenes) && isPlainObject(state.scenes.items) ? state.scenes.items : {};
  for (const sceneId of Object.keys(scenes)) {
    const scene = scenes[sceneId];
    if (isPlainObject(scene) && scene.type === 'scene') yield [sceneId, scene];
  }
}

/** The scene's sections collection, or an empty read-only one. */
export function sectionsOf(scene) {
  return isPlainObject(scene.sections) && isPlainObject(scene.sections.items) ? scene.sections : EMPTY;
}

/** The section's lines collection, or an empty read-only one. */
export function linesOf(section) {
  return isPlainObject(section.lines) && isPlainObject(section.lines.items) ? section.lines : EMPTY;
}

// Reads an own property without drafting it. Immer keeps a draft's state
// under a registered symbol; the object a draft reads from is its copy once
// changed, else its base, and reading that object gives what the draft's own
// traps report (a plain object where nothing below it changed, a child draft
// where something did) without a proxy trap and a descriptor per property:
// a scan of a long story then costs a property read per scene. A draft whose
// state has another shape is read through its traps (the descriptor holds
// the current value), so the scan never creates proxies either way; only the
// path to what is found is then read through the draft.
const DRAFT_STATE = Symbol.for('immer-state');

/** The object to read `object`'s own properties from: itself, a draft's source, or undefined (read through the draft). */
function sourceOf(object) {
  const state = object[DRAFT_STATE];
  if (state === undefined) return object;
  const source = state?.copy_ ?? state?.base_;
  return typeof source === 'object' && source !== null ? source : undefined;
}

/** Whether `object` (a draft or not) has an own property `key`. */
function hasOwnPeeked(object, key) {
  return hasOwn(sourceOf(object) ?? object, key);
}

function peek(object, key) {
  const source = sourceOf(object);
  if (source !== undefined) return hasOwn(source, key) ? source[key] : undefined;
  const d = describe(object, key);
  return d === undefined ? undefined : d.value;
}

/** Own enumerable keys, as Object.keys(object) gives them. */
function keysOf(object) {
  return Object.keys(sourceOf(object) ?? object);
}

function peekItems(collection, key) {
  const inner = isPlainObject(collection) ? peek(collection, key) : undefined;
  const items = isPlainObject(inner) ? peek(inner, 'items') : undefined;
  return isPlainObject(items) ? items : undefined;
}

// Key order of the non-folder scenes; the same scan as storyScenes. Calls
// `visit(sceneId, scene)` until it returns something other than undefined,
// and returns that.
function eachScene(state, visit) {
  const scenes = peekItems(state, 'scenes');
  if (scenes === undefined) return undefined;
  const source = sourceOf(scenes);
  for (const sceneId of keysOf(scenes)) {
    const scene = source !== undefined ? source[sceneId] : peek(scenes, sceneId);
    if (isPlainObject(scene) && peek(scene, 'type') === 'scene') {
      const found = visit(sceneId, scene);
      if (found !== undefined) return found;
    }
  }
  return undefined;
}

/**
 * @returns {{sceneId: string, scene: object, sections: object, section: object, lines: object}|undefined}
 */
export function findSection(state, sectionId) {
  if (typeof sectionId !== 'string') return undefined;
  const sceneId = eachScene(state, (id, peeked) => {
    const items = peekItems(peeked, 'sections');
    return items !== undefined && isPlainObject(peek(items, sectionId)) ? id : undefined;
  });
  if (sceneId === undefined) return undefined;
  const scene = state.scenes.items[sceneId];
  const sections = sectionsOf(scene);
  const section = sections.items[sectionId];
  return { sceneId, scene, sections, section, lines: linesOf(section) };
}

// Line id -> section id of a scene that can no longer change (it and every
// collection below it frozen), first holder in key order as the scan finds
// it. Lookups in a long story then cost a map hit per scene instead of a
// walk over every line; a scene the current batch touched is scanned.
const lineIndexes = new WeakMap();
const NOT_INDEXABLE = null;

function frozenItems(collection) {
  const items = isPlainObject(collection) ? collection.items : undefined;
  return isPlainObject(items) && Object.isFrozen(collection) && Object.isFrozen(items) ? items : undefined;
}

function lineIndexOf(scene) {
  if (isDraft(scene) || !Object.isFrozen(scene)) return undefined;
  let index = lineIndexes.get(scene);
  if (index !== undefined) return index ?? undefined;
  index = new Map();
  const sectionItems = hasOwn(scene, 'sections') ? frozenItems(scene.sections) : {};
  if (sectionItems === undefined) index = NOT_INDEXABLE;
  else {
    for (const sectionId of Object.keys(sectionItems)) {
      const section = sectionItems[sectionId];
      if (!isPlainObject(section)) continue;
      if (!Object.isFrozen(section)) { index = NOT_INDEXABLE; break; }
      const lineItems = hasOwn(section, 'lines') && isPlainObject(section.lines) && isPlainObject(section.lines.items) ? frozenItems(section.lines) : {};
      if (lineItems === undefined) { index = NOT_INDEXABLE; break; }
      for (const id of Object.keys(lineItems)) if (!index.has(id)) index.set(id, sectionId);
    }
  }
  lineIndexes.set(scene, index);
  return index ?? undefined;
}

// The section of `lineId` within one scene, or undefined.
function sectionOfLine(scene, lineId) {
  const index = lineIndexOf(scene);
  if (index !== undefined) return index.get(lineId);
  const sectionItems = peekItems(scene, 'sections');
  if (sectionItems === undefined) return undefined;
  for (const sectionId of keysOf(sectionItems)) {
    const section = peek(sectionItems, sectionId);
    if (!isPlainObject(section)) continue;
    const lineItems = peekItems(section, 'lines');
    if (lineItems !== undefined && hasOwnPeeked(lineItems, lineId)) return sectionId;
  }
  return undefined;
}

// Line id -> ids of the non-folder scenes holding it, in key order, over a
// scenes collection that can no longer change and whose scenes all have a
// line index (null when one has none). A lookup in such a collection is a
// map hit; in a draft of one (a batch on the engine's frozen document) the
// scenes the batch has not touched are still the collection's own, so only
// the touched ones are read: a pointer comparison per scene instead of a
// visit, and the first holder in the draft's key order still wins. Building
// it costs a pass over every line, so it is built only for a collection
// looked up in many times (a replay's batch), not for the few lookups of
// one command; until then the count of lookups is kept instead.
const storyIndexes = new WeakMap();
const INDEX_AFTER_LOOKUPS = 16;

function storyLineIndex(items) {
  if (isDraft(items) || !Object.isFrozen(items)) return undefined;
  let index = storyIndexes.get(items);
  if (typeof index !== 'number' && index !== undefined) return index ?? undefined;
  const lookups = (index ?? 0) + 1;
  if (lookups < INDEX_AFTER_LOOKUPS) {
    storyIndexes.set(items, lookups);
    return undefined;
  }
  index = new Map();
  for (const sceneId of Object.keys(items)) {
    const scene = items[sceneId];
    if (!isPlainObject(scene) || peek(scene, 'type') !== 'scene') continue;
    const lines = lineIndexOf(scene);
    if (lines === undefined) {
      index = NOT_INDEXABLE;
      break;
    }
    for (const lineId of lines.keys()) {
      const holders = index.get(lineId);
      if (holders === undefined) index.set(lineId, [sceneId]);
      else holders.push(sceneId);
    }
  }
  storyIndexes.set(items, index);
  return index ?? undefined;
}

/** The collection a draft was made from (the object itself when it is not a draft), or undefined. */
function baseOf(object) {
  const state = object[DRAFT_STATE];
  if (state === undefined) return object;
  const base = state?.base_;
  return typeof base === 'object' && base !== null ? base : undefined;
}

// [sceneId, sectionId] of the first non-folder scene in key order holding
// line `lineId`, or undefined.
function holderOfLine(state, lineId) {
  const scenes = peekItems(state, 'scenes');
  if (scenes === undefined) return undefined;
  const base = baseOf(scenes);
  const index = base === undefined ? undefined : storyLineIndex(base);
  const source = index === undefined ? undefined : sourceOf(scenes);
  if (source === undefined) {
    let sectionId;
    const sceneId = eachScene(state, (id, peeked) => {
      sectionId = sectionOfLine(peeked, lineId);
      return sectionId === undefined ? undefined : id;
    });
    return sceneId === undefined ? undefined : [sceneId, sectionId];
  }
  const holders = index.get(lineId);
  if (source === base) return holders === undefined ? undefined : [holders[0], sectionOfLine(base[holders[0]], lineId)];
  for (const sceneId of Object.keys(source)) {
    const scene = source[sceneId];
    if (scene === base[sceneId]) {
      if (holders !== undefined && holders.includes(sceneId)) return [sceneId, sectionOfLine(scene, lineId)];
    } else if (isPlainObject(scene) && peek(scene, 'type') === 'scene') {
      const sectionId = sectionOfLine(scene, lineId);
      if (sectionId !== undefined) return [sceneId, sectionId];
    }
  }
  return undefined;
}

/**
 * @returns {{sceneId: string, sectionId: string, section: object, lines: object, line: object}|undefined}
 */
export function findLine(state, lineId) {
  if (typeof lineId !== 'string') return undefined;
  const found = holderOfLine(state, lineId);
  if (found === undefined) return undefined;
  const [sceneId, sectionId] = found;
  const drafted = sectionsOf(state.scenes.items[sceneId]).items[sectionId];
  const lines = linesOf(drafted);
  return { sceneId, sectionId, section: drafted, lines, line: lines.items[lineId] };
}

/** Whether any scene of the story holds a line `lineId`. */
export function hasLine(state, lineId) {
  if (typeof lineId !== 'string') return false;
  return holderOfLine(state, lineId) !== undefined;
}
