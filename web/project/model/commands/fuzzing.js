// Test support for the command fuzzers: sample data per resource family and
// an independent consistency checker (deliberately not the validator under test).

import assert from 'node:assert/strict';
import fc from 'fast-check';
import { REPOSITORY_COLLECTION_KEYS } from '../document.js';
import { applyCommandsToState } from '../engine.js';
import { deepFreeze } from '../testing.js';
import { RESOURCE_FAMILY_TABLE } from './resources.js';

/** Valid create data per family, naming items of the rich test document. */
export const SAMPLE_CREATE_DATA = {
  file: { mimeType: 'image/png', size: 3, sha256: 'cd' },
  image: { type: 'image', name: 'Pic', fileId: 'f1', tagIds: [] },
  spritesheet: { type: 'spritesheet', name: 'Sheet', fileId: 'f1', jsonData: {}, animations: { idle: { frames: [0] } } },
  sound: { type: 'sound', name: 'Snd', fileId: 'f3', waveformDataFileId: null },
  video: { type: 'video', name: 'Vid', fileId: 'f3', thumbnailFileId: 'f2' },
  animation: { type: 'animation', name: 'Anim', animation: { type: 'update', tween: { x: { keyframes: [] } } } },
  particle: { type: 'particle', name: 'Part', width: 10, height: 10, seed: null, modules: { emission: {}, appearance: {} } },
  character: { type: 'character', name: 'Char' },
  font: { type: 'font', name: 'Font', fileId: 'f3', fontFamily: 'Sans' },
  transform: { type: 'transform', name: 'T', x: 0, y: 0, scaleX: 1, scaleY: 1, anchorX: 0, anchorY: 0, rotation: 0 },
  color: { type: 'color', name: 'C', hex: '#123456' },
  textStyle: { type: 'textStyle', name: 'TS', fontId: 'font1', colorId: 'white', fontSize: 10, lineHeight: 1, fontWeight: '400' },
  variable: { type: 'variable', name: 'V', variableType: 'boolean', scope: 'context', default: false, value: true },
  layout: { type: 'layout', name: 'L', layoutType: 'general', elements: { items: {}, tree: [] } },
  control: { type: 'control', name: 'Ctl', elements: { items: {}, tree: [] } },
};

/** An existing non-folder item per family in the rich test document. */
export const SAMPLE_ITEM = {
  file: 'f1', image: 'img1', spritesheet: 'sheet', sound: 'snd', video: 'vid', animation: 'fade', particle: 'snow', character: 'hero',
  font: 'font1', transform: 'left', color: 'white', textStyle: 'body', variable: 'score', layout: 'main', control: 'keys',
};

function checkCollection(col, where, problems, { folderNesting = true } = {}) {
  if (col === null || typeof col !== 'object' || typeof col.items !== 'object' || !Array.isArray(col.tree)) {
    problems.push(`${where}: not a collection`);
    return;
  }
  if (Object.getPrototypeOf(col.items) !== Object.prototype) problems.push(`${where}: items prototype changed`);
  const seen = new Set();
  const stack = [...col.tree];
  while (stack.length) {
    const node = stack.pop();
    if (seen.has(node.id)) problems.push(`${where}: ${node.id} twice in tree`);
    seen.add(node.id);
    if (!Object.hasOwn(col.items, node.id)) problems.push(`${where}: tree names missing ${node.id}`);
    const kids = node.children ?? [];
    if (kids.length > 0 && folderNesting && col.items[node.id]?.type !== 'folder') problems.push(`${where}: ${node.id} has children`);
    stack.push(...kids);
  }
  for (const key of Object.keys(col.items)) {
    if (!seen.has(key)) problems.push(`${where}: ${key} not in tree`);
    if (col.items[key].id !== key) problems.push(`${where}: ${key} id mismatch`);
  }
}

/**
 * Problems found in a document (empty when consistent): collections and trees,
 * prototypes, file and tag references, JSON round trip.
 */
export function consistencyProblems(state) {
  const problems = [];
  if (({}).polluted !== undefined || Object.prototype.hasOwnProperty.call(Object.prototype, 'id')) problems.push('Object.prototype changed');
  for (const key of REPOSITORY_COLLECTION_KEYS) {
    checkCollection(state[key], key, problems, { folderNesting: key !== 'layouts' });
  }
  for (const scope of Object.keys(state.tags)) checkCollection(state.tags[scope], `tags.${scope}`, problems, { folderNesting: false });
  const files = state.files.items;
  const isFile = (id) => Object.hasOwn(files, id) && files[id].type !== 'folder';
  for (const key of ['images', 'spritesheets', 'sounds', 'videos', 'fonts']) {
    for (const item of Object.values(state[key].items)) {
      if (item.type !== 'folder' && !isFile(item.fileId)) problems.push(`${key}.${item.id}: file ${item.fileId} missing`);
      if (Array.isArray(item.tagIds)) {
        if (item.tagIds.length === 0) problems.push(`${key}.${item.id}: empty tagIds`);
        for (const t of item.tagIds) if (!Object.hasOwn(state.tags[key]?.items ?? {}, t)) problems.push(`${key}.${item.id}: tag ${t} missing`);
      }
    }
  }
  for (const item of Object.values(state.characters.items)) {
    if (item.type === 'character') checkCollection(item.sprites, `characters.${item.id}.sprites`, problems);
  }
  for (const scope of Object.keys(state.tags)) {
    if (scope.startsWith('characterSprites:') && state.characters.items[scope.slice(17)]?.type !== 'character') problems.push(`tags.${scope}: no character`);
  }
  const sectionIds = new Set();
  const lineIds = new Set();
  for (const scene of Object.values(state.scenes.items)) {
    if (scene.type !== 'scene' || scene.sections === undefined) continue;
    checkCollection(scene.sections, `scenes.${scene.id}.sections`, problems, { folderNesting: false });
    for (const section of Object.values(scene.sections.items)) {
      if (sectionIds.has(section.id)) problems.push(`section ${section.id} in two scenes`);
      sectionIds.add(section.id);
      if (section.lines === undefined) continue;
      checkCollection(section.lines, `sections.${section.id}.lines`, problems);
      for (const line of Object.values(section.lines.items)) {
        if (lineIds.has(line.id)) problems.push(`line ${line.id} in two sections`);
        lineIds.add(line.id);
      }
    }
  }
  for (const key of ['layouts', 'controls']) {
    for (const owner of Object.values(state[key].items)) {
      if (owner.type !== 'folder') checkCollection(owner.elements, `${key}.${owner.id}.elements`, problems, { folderNesting: false });
    }
  }
  const initial = state.story.initialSceneId;
  if (initial !== null && state.scenes.items[initial]?.type !== 'scene') problems.push(`initial scene ${initial} missing`);
  if (JSON.stringify(JSON.parse(JSON.stringify(state))) !== JSON.stringify(state)) problems.push('not JSON');
  return problems;
}

/** Ids that name Object members; they must behave as any other id. */
export const HOSTILE_IDS = ['__proto__', 'constructor', 'toString'];

const someOf = (list, n) => list[n % list.length];

/** Random choices from which a command is drawn against the current state. */
export const resourcePickArb = fc.record({
  family: fc.nat(), op: fc.nat(), n: fc.nat(50), m: fc.nat(50), place: fc.nat(), hostile: fc.boolean(), folder: fc.boolean(),
});

/** A resource family command drawn from the current state: ids mostly existing, some hostile. */
export function resourceCommandFor(state, pick) {
  const row = someOf(RESOURCE_FAMILY_TABLE, pick.family);
  const existing = Object.keys(state[row.collectionKey].items);
  const someId = (n) => (pick.hostile || existing.length === 0 ? someOf([...HOSTILE_IDS, 'fresh'], n) : someOf(existing, n));
  const f = row.idField;
  const placement = [{}, { index: pick.n % 3 }, { position: 'first' }, { position: 'after', positionTargetId: someId(pick.m) }, { parentId: someId(pick.m) }][pick.place % 5];
  switch (pick.op % 4) {
    case 0: {
      const id = pick.hostile ? someOf(HOSTILE_IDS, pick.n) : `new${pick.n}`;
      const data = pick.folder ? { type: 'folder', name: 'F' } : SAMPLE_CREATE_DATA[row.family];
      return { type: `${row.family}.create`, payload: { [f]: id, data, ...placement } };
    }
    case 1:
      if (row.includeUpdate === false) return { type: 'file.move', payload: { fileId: someId(pick.n), ...placement } };
      return { type: `${row.family}.update`, payload: { [f]: someId(pick.n), data: { name: `N${pick.m}` } } };
    case 2:
      return { type: `${row.family}.delete`, payload: { [`${f}s`]: [someId(pick.n)] } };
    default:
      return { type: `${row.family}.move`, payload: { [f]: someId(pick.n), ...placement } };
  }
}

/**
 * Runs random command sequences from `base`, one command per batch: nothing
 * throws, the input never changes, every accepted result is consistent.
 * @returns {{total: number, accepted: number}}
 */
export function fuzzCommands(base, makeCommand, picks, { runs = 120 } = {}) {
  const stats = { total: 0, accepted: 0 };
  fc.assert(fc.property(fc.array(picks, { minLength: 1, maxLength: 12 }), (list) => {
    let state = base;
    for (const pick of list) {
      const command = deepFreeze(makeCommand(state, pick));
      const before = JSON.stringify(state);
      const result = applyCommandsToState({ state, commands: [command] });
      stats.total += 1;
      assert.equal(JSON.stringify(state), before, 'input changed');
      if (result.valid) {
        stats.accepted += 1;
        assert.deepEqual(consistencyProblems(result.state), [], JSON.stringify(command));
        state = deepFreeze(result.state);
      } else {
        assert.ok(['payload', 'precondition', 'invariant'].includes(result.error.kind), result.error.message);
      }
    }
  }), { numRuns: runs });
  return stats;
}

import { COMMAND_TYPES } from '../catalogue.js';
import { richDocument } from '../testing.js';

const ALL_TYPES = Object.values(COMMAND_TYPES);
const ELEMENT_TYPES = ['rect', 'container', 'folder', 'text', 'sprite'];

/** Random choices for the all-types generator. */
export const anyPickArb = fc.record({
  type: fc.nat(), n: fc.nat(60), m: fc.nat(60), place: fc.nat(), hostile: fc.boolean(), folder: fc.boolean(), flag: fc.boolean(),
});

function storyIds(state) {
  const scenes = Object.keys(state.scenes.items);
  const sections = [];
  const lines = [];
  for (const scene of Object.values(state.scenes.items)) {
    if (scene.type !== 'scene' || !scene.sections) continue;
    for (const section of Object.values(scene.sections.items)) {
      sections.push(section.id);
      if (section.lines) lines.push(...Object.keys(section.lines.items));
    }
  }
  return { scenes, sections, lines };
}

/** Any of the 89 command types, with ids drawn from the current state (some hostile). */
export function anyCommandFor(state, pick) {
  const type = someOf(ALL_TYPES, pick.type);
  const pool = (list) => (pick.hostile || list.length === 0 ? [...HOSTILE_IDS, 'fresh'] : list);
  const id = (list, n = pick.n) => someOf(pool(list), n);
  const fresh = pick.hostile ? someOf(HOSTILE_IDS, pick.n) : `id${pick.n}`;
  const placement = (list) => [{}, { index: pick.m % 4 }, { position: 'first' }, { position: 'before', positionTargetId: id(list, pick.m) }, { parentId: id(list, pick.m) }][pick.place % 5];
  const [prefix, ...rest] = type.split('.');
  const op = rest.at(-1);
  const family = RESOURCE_FAMILY_TABLE.find((row) => row.family === prefix && rest.length === 1);
  if (family) {
    const ops = { create: 0, update: 1, delete: 2, move: 3 };
    return resourceCommandFor(state, { family: RESOURCE_FAMILY_TABLE.indexOf(family), op: ops[op], n: pick.n, m: pick.m, place: pick.place, hostile: pick.hostile, folder: pick.folder });
  }
  const { scenes, sections, lines } = storyIds(state);
  const layouts = Object.keys(state.layouts.items);
  const controls = Object.keys(state.controls.items);
  const characters = Object.keys(state.characters.items);
  switch (type) {
    case 'project.create': return { type, payload: { state: pick.flag ? richDocument() : state } };
    case 'story.update': return { type, payload: { data: { initialSceneId: pick.flag ? null : id(scenes) } } };
    case 'scene.create': return { type, payload: { sceneId: fresh, data: { name: 'S', ...(pick.folder ? { type: 'folder' } : {}) }, ...placement(scenes) } };
    case 'scene.update': return { type, payload: { sceneId: id(scenes), data: pick.flag ? { position: { x: pick.m } } : { name: `S${pick.m}` } } };
    case 'scene.delete': return { type, payload: { sceneIds: [id(scenes)] } };
    case 'scene.move': return { type, payload: { sceneId: id(scenes), ...placement(scenes) } };
    case 'section.create': return { type, payload: { sectionId: fresh, sceneId: id(scenes, pick.m), data: { name: 'Sec' }, ...placement(sections) } };
    case 'section.update': return { type, payload: { sectionId: id(sections), data: { name: `Sec${pick.m}` } } };
    case 'section.delete': return { type, payload: { sectionIds: [id(sections)] } };
    case 'section.move': return { type, payload: { sectionId: id(sections), ...(pick.flag ? { sceneId: id(scenes, pick.m) } : {}), ...placement(sections) } };
    case 'line.create': return { type, payload: { sectionId: id(sections), lines: [{ lineId: fresh, data: { actions: { note: 1 } } }, { lineId: `${fresh}b`, data: {} }], ...placement(lines) } };
    case 'line.update_actions': return { type, payload: { lineId: id(lines), data: { dialogue: { characterId: 'hero' } }, ...(pick.flag ? { preserve: ['dialogue.content'] } : { replace: pick.folder }) } };
    case 'line.delete': return { type, payload: { lineIds: [id(lines)] } };
    case 'line.move': return { type, payload: { lineId: id(lines), toSectionId: id(sections, pick.m), ...(pick.place % 2 ? { index: 0 } : {}) } };
    case 'layout.schema.upgrade': return { type, payload: { layoutIds: [id(layouts)], targetSchemaVersion: 2 } };
    case 'tag.create': case 'tag.update': case 'tag.delete': {
      const scopes = Object.keys(state.tags);
      const used = scopes.filter((k) => Object.keys(state.tags[k].items).length > 0);
      const scopeKey = pick.hostile ? someOf(['characterSprites:__proto__', 'toString', 'images'], pick.m)
        : someOf(op !== 'create' && used.length > 0 ? used : scopes, pick.m);
      const tags = Object.keys(state.tags[scopeKey]?.items ?? {});
      if (op === 'create') return { type, payload: { scopeKey, tagId: fresh, data: { name: `T${pick.n}` } } };
      if (op === 'update') return { type, payload: { scopeKey, tagId: id(tags), data: pick.flag ? { color: null } : { name: `T${pick.m}` } } };
      return { type, payload: { scopeKey, tagIds: [id(tags)] } };
    }
    default: break;
  }
  if (prefix === 'layout' || prefix === 'control') {
    const ownerField = `${prefix}Id`;
    const ownerId = id(prefix === 'layout' ? layouts : controls, pick.m);
    const owner = Object.hasOwn(state[`${prefix}s`].items, ownerId) ? state[`${prefix}s`].items[ownerId] : undefined;
    const elements = Object.keys(owner?.elements?.items ?? {});
    if (op === 'create') return { type, payload: { [ownerField]: ownerId, elementId: fresh, data: { type: someOf(ELEMENT_TYPES, pick.m), name: 'E' }, ...placement(elements) } };
    if (op === 'update') return { type, payload: { [ownerField]: ownerId, elementId: id(elements), data: pick.flag ? { x: pick.m } : { name: 'E2' } } };
    if (op === 'delete') return { type, payload: { [ownerField]: ownerId, elementIds: [id(elements)] } };
    return { type, payload: { [ownerField]: ownerId, elementId: id(elements), ...placement(elements) } };
  }
  // character.sprite.*
  const characterId = id(characters, pick.m);
  const character = Object.hasOwn(state.characters.items, characterId) ? state.characters.items[characterId] : undefined;
  const sprites = Object.keys(character?.sprites?.items ?? {});
  if (op === 'create') {
    const data = pick.folder ? { type: 'folder', name: 'F' } : { type: 'image', name: 'Sp', fileId: 'f1' };
    return { type, payload: { characterId, spriteId: fresh, data, ...placement(sprites) } };
  }
  if (op === 'update') return { type, payload: { characterId, spriteId: id(sprites), data: { name: 'Sp2' } } };
  if (op === 'delete') return { type, payload: { characterId, spriteIds: [id(sprites)] } };
  return { type, payload: { characterId, spriteId: id(sprites), ...placement(sprites) } };
}
