// Batches on shared, frozen documents against the plain run: a private deep
// copy of the document, every command on it, the whole-document check. Both
// must give the same documents and the same refusals, and the partial check
// must report exactly what the whole check reports.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fc from 'fast-check';
import { Immer, current } from 'immer';
import { applyCommandsToState, validateCommand, validateRepositoryState } from './engine.js';
import { deepCopy, isPlainObject } from './copy.js';
import { normalizeRepositoryState } from './document.js';
import { isFailure, runValidation, withKind } from './validation.js';
import { validateRepositoryStateAgainst } from './validators/state.js';
import { anyCommandFor, anyPickArb } from './commands/fuzzing.js';
import { findLine, hasLine } from './commands/storyLookup.js';
import { richDocument } from './testing.js';

// The engine as it was before documents were shared: the reference.
function plainApply(state, commands) {
  return runValidation(() => {
    const normalized = normalizeRepositoryState(state);
    const initial = validateRepositoryState({ state: normalized });
    if (isFailure(initial)) return initial.error.kind === 'invariant' ? initial : withKind(initial, 'state');
    let working = deepCopy(normalized);
    for (let i = 0; i < commands.length; i += 1) {
      const command = commands[i];
      const type = isPlainObject(command) ? command.type : undefined;
      const detailed = (result) => ({ valid: false, error: { ...result.error, details: { ...(isPlainObject(result.error.details) ? result.error.details : {}), commandIndex: i, ...(typeof type === 'string' && type !== '' ? { commandType: type } : {}) } } });
      const checked = validateCommand({ state: working, command });
      if (isFailure(checked)) return detailed(checked);
      let out;
      try {
        out = checked.definition.reduce({ state: working, payload: command.payload });
      } catch (error) {
        const failure = runValidation(() => { throw error; });
        return detailed(failure);
      }
      if (isFailure(out)) return detailed(out);
      if (out !== undefined && out !== working) working = out;
    }
    const finalState = normalizeRepositoryState(working);
    const final = validateRepositoryState({ state: finalState });
    return isFailure(final) ? final : { valid: true, state: finalState };
  });
}

// One batch drawn from `picks`, run as a batch and by the plain run; later
// commands of the batch are drawn against the plain run's progress.
function runBoth(state, picks) {
  const commands = [];
  let preview = state;
  for (const pick of picks) {
    const command = anyCommandFor(preview, pick);
    commands.push(command);
    const step = plainApply(preview, [command]);
    if (step.valid) preview = step.state;
  }
  const expected = plainApply(state, structuredClone(commands));
  const actual = applyCommandsToState({ state, commands: structuredClone(commands) });
  assert.equal(actual.valid, expected.valid, JSON.stringify({ commands, error: actual.error ?? expected.error }));
  return { expected, actual };
}

function assertDeepFrozen(value) {
  const stack = [value];
  while (stack.length > 0) {
    const v = stack.pop();
    if (typeof v !== 'object' || v === null) continue;
    assert.ok(Object.isFrozen(v), 'a part of a returned document is not frozen');
    for (const key of Object.keys(v)) stack.push(v[key]);
  }
}

const sharesWith = (next, before) => Object.keys(before).some((key) => isPlainObject(before[key]) && next[key] === before[key]);

test('batches on shared documents give the plain run\'s documents and refusals over random command streams', () => {
  const stats = { accepted: 0, refused: 0, shared: 0 };
  fc.assert(fc.property(fc.array(fc.array(anyPickArb, { minLength: 1, maxLength: 3 }), { minLength: 1, maxLength: 10 }), (batches) => {
    let state = applyCommandsToState({ state: richDocument(), commands: [] }).state;
    for (const picks of batches) {
      const { expected, actual } = runBoth(state, picks);
      if (!expected.valid) {
        stats.refused += 1;
        assert.deepEqual(actual.error, expected.error);
        continue;
      }
      stats.accepted += 1;
      assert.deepEqual(actual.state, expected.state);
      assertDeepFrozen(actual.state);
      if (sharesWith(actual.state, state)) stats.shared += 1;
      state = actual.state;
    }
  }), { numRuns: 200 });
  // Both outcomes and the shared path itself were exercised.
  assert.ok(stats.accepted > 0 && stats.refused > 0 && stats.shared > 0, JSON.stringify(stats));
});

// Every line of a document (read from `plain`) where the lookups in `state`
// find it, and one that is nowhere.
function lineLocations(state, plain = state) {
  const ids = ['nowhere'];
  for (const scene of Object.values(plain.scenes.items)) {
    for (const section of Object.values(scene.sections?.items ?? {})) ids.push(...Object.keys(section.lines?.items ?? {}));
  }
  return ids.map((id) => [id, findLine(state, id)?.sceneId, findLine(state, id)?.sectionId, hasLine(state, id)]);
}

// Lookups in drafts of `state` with one scene touched agree with a scan of a plain copy.
function assertDraftLookups(state) {
  const immer = new Immer({ autoFreeze: true });
  for (const [sceneId, scene] of Object.entries(state.scenes.items)) {
    if (scene.type !== 'scene') continue;
    const draft = immer.createDraft(state);
    draft.scenes.items[sceneId].name = 'touched';
    const plain = deepCopy(current(draft));
    assert.deepEqual(lineLocations(draft, plain), lineLocations(plain), sceneId);
  }
}

test('batches on documents the lookups have indexed give the plain run\'s documents; lookups agree with a scan', () => {
  fc.assert(fc.property(fc.array(fc.array(anyPickArb, { minLength: 1, maxLength: 6 }), { minLength: 1, maxLength: 6 }), (batches) => {
    // Lines in two scenes, so that a batch looks up lines of a scene it has not touched.
    const seeded = { type: 'line.create', payload: { sectionId: 'sec3', position: 'last', lines: [{ lineId: 'm1', data: {} }, { lineId: 'm2', data: { actions: {} } }] } };
    let state = applyCommandsToState({ state: richDocument(), commands: [seeded] }).state;
    assert.ok(state);
    for (const picks of batches) {
      // Many lookups in one document build its story-wide line index; a
      // batch on it then reads the index past the scenes it has touched.
      for (let i = 0; i < 64; i += 1) hasLine(state, 'nowhere');
      assert.deepEqual(lineLocations(state), lineLocations(deepCopy(state)));
      assertDraftLookups(state);
      const { expected, actual } = runBoth(state, picks);
      if (!expected.valid) {
        assert.deepEqual(actual.error, expected.error);
        continue;
      }
      assert.deepEqual(actual.state, expected.state);
      state = actual.state;
    }
  }), { numRuns: 100 });
});

// Damage at one place of a copy that shares everything else with a checked document.
const DAMAGE = [
  ['a line with another id', (d) => { d.scenes.items.scene1.sections.items.sec1.lines.items.l1.id = 'zz'; }],
  ['a line without actions', (d) => { delete d.scenes.items.scene1.sections.items.sec1.lines.items.l2.actions; }],
  ['a line with an unknown key', (d) => { d.scenes.items.scene1.sections.items.sec1.lines.items.l1.extra = 1; }],
  ['a line missing from its tree', (d) => { d.scenes.items.scene1.sections.items.sec1.lines.tree.pop(); }],
  ['a section with another id', (d) => { d.scenes.items.scene1.sections.items.sec1.id = 'other'; }],
  ['a section tree naming nothing', (d) => { d.scenes.items.scene1.sections.tree.push({ id: 'ghost' }); }],
  ['a scene of an unknown type', (d) => { d.scenes.items.scene1.type = 'chapter'; }],
  ['an initial scene that is gone', (d) => { d.story.initialSceneId = 'nowhere'; }],
  ['an image naming a missing file', (d) => { d.images.items.img1.fileId = 'nofile'; }],
  ['a text style naming a missing font', (d) => { d.textStyles.items.body.fontId = 'nofont'; }],
  ['a removed font a text style needs', (d) => { delete d.fonts.items.font1; d.fonts.tree = d.fonts.tree.filter((n) => n.id !== 'font1'); }],
  ['a tag scope of a missing character', (d) => { d.tags['characterSprites:nobody'] = { items: {}, tree: [] }; }],
  ['a duplicate tag name', (d) => { const s = d.tags.images; const [first] = Object.values(s.items); if (first) { s.items.dup = { ...first, id: 'dup' }; s.tree.push({ id: 'dup' }); } }],
  ['a missing collection', (d) => { delete d.colors; }],
  ['a valid new line', (d) => { const lines = d.scenes.items.scene1.sections.items.sec1.lines; lines.items.fresh = { id: 'fresh', actions: {} }; lines.tree.push({ id: 'fresh' }); }],
];

// A copy of `base` in which only the path to what `damage` touches is new.
function sharedCopy(base, damage) {
  const touched = new Set();
  const draft = (value) => new Proxy(value, {
    get(target, key) {
      const v = target[key];
      if (typeof v !== 'object' || v === null) return v;
      if (!touched.has(v)) { const copy = Array.isArray(v) ? [...v] : { ...v }; target[key] = copy; touched.add(copy); return draft(copy); }
      return draft(v);
    },
  });
  const root = { ...base };
  damage(draft(root));
  return root;
}

test('the partial check reports what the whole check reports for damage anywhere', () => {
  const base = applyCommandsToState({ state: richDocument(), commands: [] }).state;
  for (const [name, damage] of DAMAGE) {
    const next = sharedCopy(base, damage);
    assert.ok(next.files === base.files || name.includes('file'), `${name}: the fixture should share untouched collections`);
    assert.deepEqual(validateRepositoryStateAgainst({ state: next, base }), validateRepositoryState({ state: next }), name);
  }
});

test('returned documents are frozen and the caller\'s document stays its own', () => {
  const input = richDocument();
  const first = applyCommandsToState({ state: input, commands: [{ type: 'story.update', payload: { data: { initialSceneId: null } } }] });
  assert.ok(first.valid);
  assert.equal(Object.isFrozen(input), false);
  assert.notEqual(first.state.scenes, input.scenes);
  assertDeepFrozen(first.state);
  const second = applyCommandsToState({ state: first.state, commands: [{ type: 'section.update', payload: { sectionId: 'sec1', data: { name: 'Renamed' } } }] });
  assert.ok(second.valid, JSON.stringify(second.error));
  assert.equal(first.state.scenes.items.scene1.sections.items.sec1.name === 'Renamed', false);
  assert.equal(second.state.files, first.state.files);
  assert.throws(() => { second.state.scenes.items.scene1.name = 'changed'; }, TypeError);
});
