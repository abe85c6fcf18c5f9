import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  applyDraftSectionToScene, createDraftSection, getSectionLines, markDraftSectionDirty, markDraftSectionSaved,
  reconcileDraftSection, refreshDraftFromCommitted, updateDraftSectionLines,
} from './draftSection.js';

const line = (id, text, dialogue = {}) => ({ id, actions: { dialogue: { ...dialogue, content: [{ text }] } } });
const ids = (draft) => draft.lines.map((entry) => entry.id);
const textOf = (entry) => entry.actions.dialogue.content.map((segment) => segment.text).join('');
const at = { sceneId: 'scene', sectionId: 'sec' };

test('draft lifecycle: create, reconcile, update, mark', () => {
  const section = { id: 'sec', lines: [line('a', 'one'), { name: 'no id' }, line('b', 'two')] };
  const draft = createDraftSection({ ...at, section });
  assert.deepEqual({ ...draft, lines: ids(draft), baseLines: undefined },
    { ...at, lines: ['a', 'b'], dirty: false, lastSource: 'repository', baseLines: undefined });
  assert.notEqual(draft.lines[0], section.lines[0]);

  const edited = updateDraftSectionLines(draft, { lines: [line('a', 'one!'), line('b', 'two')], source: 'text' });
  assert.equal(edited.dirty, true);
  assert.equal(edited.lastSource, 'text');
  assert.equal(draft.dirty, false, 'input untouched');
  assert.equal(updateDraftSectionLines(draft, { lines: [], dirty: 'yes' }).dirty, false);
  assert.equal(updateDraftSectionLines(draft, { lines: [] }).lastSource, 'editor');

  const later = { id: 'sec', lines: [line('a', 'other')] };
  const cases = [
    ['no scene id', { draftSection: edited, sectionId: 'sec', section: later }, undefined],
    ['dirty draft of the same section is kept', { draftSection: edited, ...at, section: later }, edited],
  ];
  for (const [name, options, expected] of cases) assert.equal(reconcileDraftSection(options), expected, name);
  const reloaded = reconcileDraftSection({ draftSection: draft, ...at, section: later });
  assert.deepEqual([ids(reloaded), textOf(reloaded.lines[0]), reloaded.lastSource], [['a'], 'other', 'repository']);
  const other = reconcileDraftSection({ draftSection: edited, sceneId: 'scene', sectionId: 'sec2', section: later });
  assert.deepEqual([other.sectionId, other.dirty], ['sec2', false]);

  const saved = markDraftSectionSaved(edited);
  assert.deepEqual([saved.dirty, saved.lastSource], [false, 'repository']);
  assert.equal(markDraftSectionDirty(saved).dirty, true);
  for (const fn of [markDraftSectionSaved, markDraftSectionDirty, (d) => updateDraftSectionLines(d, {}), (d) => refreshDraftFromCommitted(d, at)]) {
    assert.equal(fn(undefined), undefined);
  }
});

test('section lines from a list or a lines collection; the draft applied to its scene only', () => {
  const collection = { lines: { items: { b: line('b', '2'), a: line('a', '1'), c: line('c', '3') }, tree: [{ id: 'a' }, { id: 'b' }, { id: 'zz' }] } };
  assert.deepEqual(getSectionLines(collection).map((entry) => entry.id), ['a', 'b', 'c']);
  assert.deepEqual(getSectionLines({ lines: 'x' }), []);
  assert.deepEqual(getSectionLines(undefined), []);

  const scene = { id: 'scene', sections: [{ id: 'sec', name: 'S', lines: [line('a', 'old')] }, { id: 'sec2', lines: [] }] };
  const draft = updateDraftSectionLines(createDraftSection({ ...at, section: scene.sections[0] }), { lines: [line('a', 'new')] });
  const applied = applyDraftSectionToScene(scene, draft);
  assert.equal(textOf(applied.sections[0].lines[0]), 'new');
  assert.equal(applied.sections[0].name, 'S');
  assert.equal(applied.sections[1], scene.sections[1]);
  assert.equal(textOf(scene.sections[0].lines[0]), 'old');
  assert.equal(applyDraftSectionToScene({ ...scene, id: 'other' }, draft).id, 'other');
  assert.equal(applyDraftSectionToScene(scene, undefined), scene);
  assert.equal(applyDraftSectionToScene(null, draft), null);
});

test('refresh: untouched lines take the committed ones, changed lines stay, deletions and creations follow the store', () => {
  const committed = [line('a', 'A'), line('b', 'B'), line('c', 'C'), line('d', 'D')];
  const draft = createDraftSection({ ...at, section: { lines: committed } });
  // the author edits b, splits off n after c, and deletes d
  const edited = updateDraftSectionLines(draft, { lines: [line('a', 'A'), line('b', 'B typed'), line('c', 'C'), line('n', 'new')] });
  // meanwhile tasks set a speaker on a and b, delete c, and duplicate a as a2
  const now = [line('a', 'A', { characterId: 'hero' }), line('a2', 'A', { characterId: 'hero' }), line('b', 'B', { characterId: 'hero' }), line('d', 'D')];
  const refreshed = refreshDraftFromCommitted(edited, { ...at, section: { lines: now } });

  assert.deepEqual(ids(refreshed), ['a', 'a2', 'b', 'n']);
  assert.equal(refreshed.lines[0].actions.dialogue.characterId, 'hero', 'untouched line refreshed');
  assert.equal(textOf(refreshed.lines[2]), 'B typed', 'typed line keeps the text');
  assert.equal(refreshed.lines[2].actions.dialogue.characterId, undefined, 'a line the author changed is not merged');
  assert.equal(refreshed.dirty, true);
  assert.equal(edited.lines.length, 4, 'input untouched');
  // the refreshed lines become the base, so the next refresh follows the store again
  const again = refreshDraftFromCommitted(refreshed, { ...at, section: { lines: [line('a', 'A', { characterId: 'villain' }), now[1], now[2]] } });
  assert.equal(again.lines[0].actions.dialogue.characterId, 'villain');
  assert.deepEqual(ids(again), ['a', 'a2', 'b', 'n']);

  // a clean draft is simply reloaded; another section's draft is left alone
  assert.deepEqual(ids(refreshDraftFromCommitted(draft, { ...at, section: { lines: now } })), ['a', 'a2', 'b', 'd']);
  assert.equal(refreshDraftFromCommitted(edited, { sceneId: 'scene', sectionId: 'other', section: { lines: now } }), edited);
});
