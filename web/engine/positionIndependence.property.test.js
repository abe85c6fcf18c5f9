import { test } from 'node:test';
import assert from 'node:assert/strict';
import fc from 'fast-check';
import {
  actionsOf, dialogueHistory, fold, foldStep, changeMap, presentationChanges, presentationThrough, previousPresentation,
  shownChoiceThrough, stripState,
} from './presentation.js';
import { copy, has } from './util.js';

// The per-section indexes answer every query by position; these reference
// answers fold the section's lines from the first through the pointer's line
// on every query, as a step once did.
function prefix(lines, lineId) {
  const index = lines.findIndex((l) => l?.id === lineId);
  return index === -1 ? [] : lines.slice(0, index + 1);
}

function referenceChoice(lines) {
  let shown = null;
  for (const line of lines) {
    const A = actionsOf(line);
    if (A.cleanAll || !has(A, 'choice')) shown = null;
    else if (A.choice.resourceId) shown = A.choice.resourceId;
    else if (!A.choice.animations) shown = null;
  }
  return shown;
}

function referenceHistory(projectData, sectionId, lines) {
  const history = [];
  let R = {};
  for (const line of lines) {
    const A = actionsOf(line);
    R = foldStep(R, A);
    if (!has(A, 'dialogue')) continue;
    const d = R.dialogue || {};
    const characterId = d.characterId;
    const name = d.character?.name !== undefined ? d.character.name : (projectData.resources.characters?.[characterId]?.name ?? '');
    const appending = A.dialogue.append === true;
    const content = appending ? d.content : A.dialogue.content;
    const text = Array.isArray(content) ? content.map((s) => (typeof s?.text === 'string' ? s.text : '')).join('') : '';
    const item = { sectionId, lineId: line.id, content: copy(content), text, characterId, character: { ...copy(d.character || {}), name }, characterName: name };
    if (appending && history.length) {
      Object.assign(history[history.length - 1], { content: item.content, text, characterId, character: item.character, characterName: name });
    } else history.push(item);
  }
  return history;
}

const text = fc.constantFrom('a', 'b', 'hello');
const dialogue = fc.record({
  content: fc.array(fc.record({ text }), { maxLength: 2 }),
  append: fc.boolean(),
  characterId: fc.constantFrom(undefined, 'hero', 'ghost'),
}, { requiredKeys: ['content'] });
const actions = fc.record({
  dialogue: fc.oneof(dialogue, fc.constant(null)),
  background: fc.oneof(fc.record({ resourceId: fc.constantFrom('bg1', 'bg2') }), fc.constant({})),
  choice: fc.oneof(fc.record({ resourceId: fc.constantFrom('c1', 'c2') }), fc.constant({ animations: { in: 'fade' } }), fc.constant({})),
  cleanAll: fc.constant(true),
  bgm: fc.record({ resourceId: fc.constantFrom('m1', '') }),
}, { requiredKeys: [] });
// Ids repeat on purpose: a query names the first line with the id.
const line = fc.record({ id: fc.constantFrom('a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'), actions });
const section = fc.array(fc.oneof({ weight: 9, arbitrary: line }, { weight: 1, arbitrary: fc.constant({ actions: {} }) }), { maxLength: 25 });

test('queries by position answer exactly what a fold from the first line answers', () => {
  fc.assert(fc.property(section, fc.constantFrom('a', 'c', 'h', 'missing', undefined), (lines, lineId) => {
    const projectData = {
      resources: { characters: { hero: { name: 'Hero' } } },
      story: { scenes: { s: { sections: { sec: { lines } } } } },
    };
    const pointer = { sectionId: 'sec', lineId };
    const through = prefix(lines, lineId);
    const folded = through.length ? fold(through.map(actionsOf)) : {};
    const before = through.length > 1 ? stripState(fold(through.slice(0, -1).map(actionsOf))) : null;
    assert.deepEqual(presentationThrough(projectData, pointer), folded);
    assert.deepEqual(previousPresentation(projectData, pointer), before);
    assert.deepEqual(shownChoiceThrough(projectData, pointer), referenceChoice(through));
    assert.deepEqual(dialogueHistory(projectData, pointer), referenceHistory(projectData, 'sec', through));
    const P = before || {};
    assert.deepEqual(presentationChanges(projectData, pointer), changeMap(P, through.length ? foldStep(P, actionsOf(through.at(-1))) : P));
  }), { numRuns: 300 });
});

test('a changed history entry does not leak into the next query', () => {
  const lines = [{ id: 'a', actions: { dialogue: { content: [{ text: 'one' }] } } }, { id: 'b', actions: { dialogue: { content: [{ text: ' two' }], append: true } } }];
  const projectData = { resources: {}, story: { scenes: { s: { sections: { sec: { lines } } } } } };
  const first = dialogueHistory(projectData, { sectionId: 'sec', lineId: 'a' });
  first[0].content[0].text = 'changed';
  assert.deepEqual(dialogueHistory(projectData, { sectionId: 'sec', lineId: 'a' })[0].content, [{ text: 'one' }]);
  assert.equal(dialogueHistory(projectData, { sectionId: 'sec', lineId: 'b' })[0].text, 'one two');
});
