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
