import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fold, changeMap, foldStep, stripState, presentationThrough, shownChoiceThrough, sharedDialogueHistory } from './presentation.js';
import { deepFreeze } from '../values/values.js';

const anim = (resourceId, persistent = false) => (persistent ? { resourceId, playback: { continuity: 'persistent' } } : { resourceId });

test('background carry-over rules', () => {
  const cases = [
    ['an empty background removes it', [{ background: { resourceId: 'a' } }, { background: {} }], undefined],
    ['animations only keep the image and play on it', [{ background: { resourceId: 'a', transformId: 't' } }, { background: { animations: anim('fade') } }],
      { resourceId: 'a', transformId: 't', animations: { resourceId: 'fade' } }],
    ['a new image drops the old transform', [{ background: { resourceId: 'a', transformId: 't' } }, { background: { resourceId: 'b' } }], { resourceId: 'b' }],
    ['no resource id keeps resource and transform', [{ background: { resourceId: 'a', transformId: 't' } }, { background: { opacity: 0.5 } }],
      { opacity: 0.5, resourceId: 'a', transformId: 't' }],
    ['a later line quiets authored animations', [{ background: { resourceId: 'a', animations: anim('x') } }, {}], { resourceId: 'a', animations: {} }],
    ['persistent animations carry over', [{ background: { resourceId: 'a', animations: anim('x', true) } }, { background: { resourceId: 'a' } }],
      { resourceId: 'a', animations: anim('x', true) }],
    ['cleanAll with a background shows only the new one', [{ background: { resourceId: 'a' }, bgm: { resourceId: 'm' } }, { cleanAll: true, background: { colorId: 'c' } }], { colorId: 'c' }],
  ];
  for (const [name, lines, expected] of cases) assert.deepEqual(fold(lines).background, expected, name);
});

test('music, sound effects, voice and layouts carry over as authored', () => {
  const s = (lines) => fold(lines);
  assert.deepEqual(s([{ bgm: { resourceId: 'm' } }, {}]).bgm, { resourceId: 'm', loop: true });
  assert.equal(s([{ bgm: { resourceId: 'm' } }, { bgm: { resourceId: '' } }, {}]).bgm, undefined);
  assert.equal('bgm' in s([{ bgm: { resourceId: 'm' } }, { bgm: { resourceId: '' } }]), false);
  assert.equal(s([{ sfx: { items: [{ id: 'a', resourceId: 's' }] } }, {}]).sfx, undefined);
  assert.equal(s([{ voice: { resourceId: 'v' } }, {}]).voice, undefined);
  assert.equal(s([{ layout: { resourceId: 'l' } }, {}]).layout, undefined);
  assert.deepEqual(s([{ control: { resourceId: 'c' } }, {}]).control, { resourceId: 'c' });
  assert.deepEqual(s([{ choice: { resourceId: 'c' } }, { choice: { animations: anim('x') } }]).choice, { resourceId: 'c', animations: anim('x') });
});

test('character items merge with the previous line', () => {
  const first = { character: { items: [{ id: 'h', sprites: [{ id: 's', resourceId: 'img' }], transformId: 't', x: 1 }] } };
  const moved = fold([first, { character: { items: [{ id: 'h', x: 300 }] } }]);
  assert.deepEqual(moved.character.items, [{ id: 'h', sprites: [{ id: 's', resourceId: 'img' }], transformId: 't', x: 300 }]);
  const exit = fold([first, { character: { items: [{ id: 'h', animations: anim('out') }] } }]);
  assert.deepEqual(exit.character.items, [{ id: 'h', animations: anim('out'), x: 1 }]);
});

test('dialogue in ADV, with appends and persistent speakers, and in NVL', () => {
  const ui = { resourceId: 'box' };
  const afterSilence = fold([{ dialogue: { mode: 'adv', ui, content: [{ text: 'a' }], characterId: 'c' } }, {}]).dialogue;
  assert.deepEqual(afterSilence, { ui, mode: 'adv' });
  const persisted = fold([{ dialogue: { mode: 'adv', ui, content: [{ text: 'a' }], characterId: 'c', persistCharacter: true } }, {}]).dialogue;
  assert.equal(persisted.characterId, 'c');
  const appended = fold([
    { dialogue: { mode: 'adv', ui, content: [{ text: 'a' }, { text: 'b' }] } },
    { dialogue: { append: true, content: [{ text: 'c' }, { text: 'd' }] } },
  ]).dialogue;
  assert.equal(appended.content.length, 4);
  assert.deepEqual(appended.initialRevealedContent, [{ text: 'a' }, { text: 'b' }]);
  const nvl = fold([
    { dialogue: { mode: 'nvl', content: [{ text: 'a' }], characterId: 'c' } },
    { dialogue: { append: true, content: [{ text: 'b' }] } },
  ]).dialogue;
  assert.deepEqual(nvl.content, [{ text: 'b' }]);
  assert.deepEqual(nvl.lines.map((l) => [l.content[0].text, l.characterId]), [['a', 'c'], ['b', null]]);
  assert.equal(fold([{ dialogue: { mode: 'adv', content: [{ text: 'a' }] } }, { dialogue: { clear: true } }]).dialogue, undefined);
});

test('change maps report additions, updates and deletions, never for sound effects', () => {
  const P = stripState(fold([{ background: { resourceId: 'a', colorId: 'c' }, sfx: { items: [{ id: 'x', resourceId: 's' }] } }]));
  const C = foldStep(P, { background: { resourceId: 'b' }, bgm: { resourceId: 'm' } });
  assert.deepEqual(changeMap(P, C), {
    background: { resource: { changeType: 'update', data: { resourceId: 'b' } } },
    bgm: { changeType: 'add', data: { resourceId: 'm', loop: true } },
  });
  assert.deepEqual(changeMap(C, foldStep(stripState(C), { background: {} })).background, {
    resource: { changeType: 'delete', data: { resourceId: 'b' } },
    color: { changeType: 'delete', data: { colorId: 'c' } },
  });
});

test('section line changes summarise each line against the one before', async () => {
  const { startStory, storyProjectData, PROLOGUE } = await import('../../tests/js/lib/engineStory.js');
  const lines = [
    { id: 'a', actions: { background: { resourceId: 'img', colorId: 'c' }, dialogue: { mode: 'adv', ui: { resourceId: 'box' }, content: [{ text: 'x' }] } } },
    { id: 'b', actions: { background: { colorId: 'c' }, sfx: { items: [{ id: 's', resourceId: 'snd' }] } } },
    { id: 'c', actions: { dialogue: { clear: true } } },
  ];
  const s = startStory({ projectData: storyProjectData({ lines }) });
  const { lines: out } = s.engine.selectSectionLineChanges({ sectionId: PROLOGUE, includePresentationState: true });
  assert.deepEqual(out.map((l) => [l.id, Object.keys(l.changes)]), [['a', ['background', 'dialogue']], ['b', ['sfx']], ['c', ['dialogue']]]);
  assert.equal(out[0].changes.background.resource.changeType, 'add');
  assert.equal(out[2].changes.dialogue.changeType, 'delete');
  assert.equal(out[1].presentationState.background.resourceId, 'img', 'a colour-only line keeps the image');
  assert.equal('presentationState' in s.engine.selectSectionLineChanges({ sectionId: PROLOGUE }).lines[0], false);
  assert.deepEqual(s.engine.selectSectionLineChanges({ sectionId: 'none' }), { lines: [] });
});

test('a dialogue whose ui is null keeps its text and the earlier ui', () => {
  const S = fold([{ dialogue: { mode: 'adv', ui: { resourceId: 'u' }, content: [{ text: 'a' }] } }, { dialogue: { ui: null, content: [{ text: 'b' }] } }]);
  assert.deepEqual(S.dialogue.ui, { resourceId: 'u' });
  assert.deepEqual(S.dialogue.content, [{ text: 'b' }]);
});

test('folds of edited project data start from the ones held for the same lines and match a fold from nothing', () => {
  const say = (text, extra = {}) => ({ dialogue: { content: [{ text }], ...extra } });
  const lines = deepFreeze([
    { id: 'a', actions: { ...say('One', { characterId: 'ann' }), background: { resourceId: 'bg' } } },
    { id: 'b', actions: { ...say(' and more', { append: true }), choice: { resourceId: 'menu', items: [] } } },
    { id: 'c', actions: say('Three', { characterId: 'bo' }) },
    { id: 'd', actions: { ...say(' again', { append: true }), choice: { resourceId: 'menu', items: [] } } },
    { id: 'e', actions: say('Five') },
  ]);
  const cast = deepFreeze({ ann: { name: 'Ann' }, bo: { name: 'Bo' } });
  const renamed = deepFreeze({ ann: { name: 'Anna' }, bo: { name: 'Bo' } });
  const project = (list, characters = cast) => ({ resources: { characters }, story: { scenes: { sc: { sections: { s: { lines: list } } } } } });
  const at = (lineId) => ({ sectionId: 's', lineId });
  const views = (pd, lineId) => ({
    state: presentationThrough(pd, at(lineId)), choice: shownChoiceThrough(pd, at(lineId)), history: sharedDialogueHistory(pd, at(lineId)),
  });
  // each step: the lines after an edit, and the line looked at
  const steps = [
    [lines, 'e'],
    [lines.map((l) => (l.id === 'd' ? deepFreeze({ id: 'd', actions: say('Four, said anew') }) : l)), 'd'],
    [lines, 'e'],
    [lines, 'e', renamed],
    [lines.map((l) => (l.id === 'b' ? deepFreeze({ id: 'b', actions: say('Two, alone') }) : l)), 'd'],
    [[lines[0], deepFreeze({ id: 'x', actions: say('Inserted') }), ...lines.slice(1)], 'c'],
    [lines.filter((l) => l.id !== 'c'), 'e'],
    [lines, 'b'],
  ];
  for (const [list, lineId, characters] of steps) {
    const pd = project(list, characters);
    assert.deepEqual(views(pd, lineId), views(structuredClone(pd), lineId), `${list.map((l) => l.id).join('')} at ${lineId}`);
  }
});

test('line changes go out frozen, and the same objects again while a frozen line folds the same', async () => {
  const { startStory, storyProjectData, PROLOGUE } = await import('../../tests/js/lib/engineStory.js');
  const lines = deepFreeze([
    { id: 'a', actions: { background: { resourceId: 'img' }, dialogue: { mode: 'adv', content: [{ text: 'x' }] } } },
    { id: 'b', actions: { dialogue: { mode: 'adv', content: [{ text: 'y' }] } } },
  ]);
  const s = startStory({ projectData: storyProjectData({ lines }) });
  const ask = () => s.engine.selectSectionLineChanges({ sectionId: PROLOGUE, includePresentationState: true }).lines;
  const [first, again] = [ask(), ask()];
  assert.equal(again[1].presentationState, first[1].presentationState);
  assert.equal(again[0].changes, first[0].changes);
  // the records too, so a store freezing them and a reader comparing them stop at each one
  assert.equal(again[0], first[0]);
  assert.equal(again[1], first[1]);
  assert.ok(Object.isFrozen(first) && Object.isFrozen(first[0]));
  assert.ok(Object.isFrozen(first[1].presentationState.background));
  assert.throws(() => { first[1].presentationState.background.resourceId = 'other'; }, TypeError);
  assert.equal(ask()[1].presentationState.background.resourceId, 'img');
});
