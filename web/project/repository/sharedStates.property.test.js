// The repository's shared states over random command streams: stripping the
// lines and putting one scene's lines back share what they do not change,
// never touch their inputs, and give what the copying versions gave; a state
// adopted against the checked one it came from passes or fails exactly as the
// whole-document check says, with the same error.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fc from 'fast-check';
import { adoptChecked, applyCommandsToState, isCheckedDocument, validateRepositoryState } from '../model/engine.js';
import { anyCommandFor, anyPickArb } from '../model/commands/fuzzing.js';
import { richDocument } from '../model/testing.js';
import { stripSceneLines } from './partitions.js';
import { composeScenesState } from './sceneProjection.js';

// The copying versions these replaced: the reference.
function strippedCopy(state) {
  const copy = structuredClone(state);
  for (const scene of Object.values(copy.scenes.items)) {
    if (scene.type === 'folder') continue;
    for (const section of Object.values(scene.sections?.items ?? {})) if (section.type !== 'folder') section.lines = { items: {}, tree: [] };
  }
  return copy;
}
function composedCopy(main, sceneId, full) {
  const copy = structuredClone(main);
  for (const [sectionId, section] of Object.entries(copy.scenes.items[sceneId]?.sections?.items ?? {})) {
    const source = full.scenes.items[sceneId].sections.items[sectionId];
    if (source) section.lines = structuredClone(source.lines ?? { items: {}, tree: [] });
  }
  return copy;
}

const sceneIdsOf = (state) => Object.keys(state.scenes.items).filter((id) => state.scenes.items[id].type !== 'folder');

// Adoption against `base` and the whole check agree on `state`.
function assertAdoptionAgrees(state, base) {
  const whole = validateRepositoryState({ state: structuredClone(state) });
  const adopted = adoptChecked({ state, base });
  assert.equal(adopted.valid, whole.valid, JSON.stringify(adopted.error ?? whole.error));
  if (!whole.valid) assert.deepEqual(adopted.error, whole.error);
  else assert.ok(isCheckedDocument(adopted.state) && Object.isFrozen(adopted.state));
  return adopted;
}

test('stripped and composed states share what they keep and agree with copies and the whole check over random streams', () => {
  const stats = { composed: 0, refusedAdoptions: 0 };
  fc.assert(fc.property(fc.array(anyPickArb, { minLength: 1, maxLength: 12 }), fc.nat(50), (picks, which) => {
    let state = applyCommandsToState({ state: richDocument(), commands: [] }).state;
    let main = stripSceneLines(state);
    main = assertAdoptionAgrees(main, state).state ?? main;
    for (const pick of picks) {
      const result = applyCommandsToState({ state, commands: [anyCommandFor(state, pick)] });
      if (!result.valid) continue;
      const before = JSON.stringify(result.state);
      const next = stripSceneLines(result.state, undefined, main);
      assert.deepEqual(next, strippedCopy(result.state));
      assert.equal(JSON.stringify(result.state), before, 'the input is not changed');
      for (const key of Object.keys(next)) if (key !== 'scenes') assert.equal(next[key], result.state[key], `${key} shared`);
      const adopted = assertAdoptionAgrees(next, result.state);
      if (!adopted.valid) stats.refusedAdoptions += 1;
      main = adopted.valid ? adopted.state : next;
      state = result.state;

      const ids = sceneIdsOf(state);
      if (ids.length === 0) continue;
      const sceneId = ids[which % ids.length];
      const composed = composeScenesState(main, { [sceneId]: state });
      assert.deepEqual(composed, composedCopy(main, sceneId, state));
      for (const id of ids) if (id !== sceneId) assert.equal(composed.scenes.items[id], main.scenes.items[id], 'other scenes shared');
      assertAdoptionAgrees(composed, main);
      stats.composed += 1;
    }
  }), { numRuns: 150 });
  assert.ok(stats.composed > 0, JSON.stringify(stats));
});
