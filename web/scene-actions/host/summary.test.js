import { test } from 'node:test';
import assert from 'node:assert/strict';
import { selectActionsData, clipText } from './summary.js';

// A small repository: two scenes with sections, layouts, colours, sounds, controls, a character with sprites, variables.
const R = {
  scenes: { items: {
    s1: { id: 's1', type: 'scene', name: 'Intro', sections: { items: { a: { id: 'a', name: 'Start' }, b: { id: 'b' } } } },
    s2: { id: 's2', type: 'scene', name: 'Finale', sections: { items: { z: { id: 'z', name: 'End' } } } },
    nameless: { id: 'nameless', type: 'scene', sections: { items: { q: { id: 'q', name: 'Quiet' } } } },
  } },
  images: { items: { img: { id: 'img', type: 'image', name: 'Sky', fileId: 'f-sky' } } },
  videos: { items: { vid: { id: 'vid', type: 'video', name: 'Rain', fileId: 'f-rain', thumbnailFileId: 't-rain' } } },
  layouts: { items: {
    adv: { id: 'adv', type: 'layout', name: 'Box ADV', layoutType: 'dialogue-adv' },
    nvl: { id: 'nvl', type: 'layout', name: 'Page NVL', layoutType: 'dialogue-nvl' },
    menu: { id: 'menu', type: 'layout', name: 'Menu', layoutType: 'general', thumbnailFileId: 't-menu' },
    ask: { id: 'ask', type: 'layout', name: 'Ask', layoutType: 'confirmDialog' },
  } },
  colors: { items: { red: { id: 'red', type: 'color', name: 'Red', hex: '#ff0000' }, anon: { id: 'anon', type: 'color', hex: '#00ff00' } } },
  sounds: { items: { tune: { id: 'tune', type: 'sound', name: 'Tune' }, ding: { id: 'ding', type: 'sound', name: 'Ding' }, bell: { id: 'bell', type: 'sound', name: 'Bell' } } },
  controls: { items: { ctl: { id: 'ctl', type: 'control', name: 'Main Control' } } },
  characters: { items: {
    ann: { id: 'ann', type: 'character', name: 'Ann', fileId: 'f-ann', sprites: { items: { smile: { id: 'smile', type: 'image', fileId: 'f-smile' } } } },
    bob: { id: 'bob', type: 'character', name: 'Bob' },
  } },
  animations: { items: { fade: { id: 'fade', type: 'animation', name: 'Fade', animation: { type: 'transition' } } } },
  variables: { items: { score: { id: 'score', type: 'variable', name: 'Score', variableType: 'number' }, flag: { id: 'flag', type: 'variable', variableType: 'boolean' } } },
};

const rowOf = (data, mode) => data.rows.find((r) => r.mode === mode);

test('each rule: the shown row text (or no row) of one action kind', () => {
  const long = 'x'.repeat(40);
  // [case, actions, mode, expected label (undefined = no row), extra checks]
  const cases = [
    ['background: resource and colour', { background: { resourceId: 'img', colorId: 'red' } }, 'background', 'Sky'],
    ['background: colour only', { background: { colorId: 'anon' } }, 'background', 'anon'],
    ['background: neither', { background: { opacity: 0.5 } }, 'background', undefined],
    ['screen: animation name', { screen: { animations: { resourceId: 'fade' } } }, 'screen', 'Fade'],
    ['screen: missing animation shows its id', { screen: { animations: { resourceId: 'gone' } } }, 'screen', 'gone'],
    ['screen: opacity only', { screen: { opacity: 0.4 } }, 'screen', 'Screen'],
    ['screen: empty', { screen: {} }, 'screen', undefined],
    ['sfx: names of existing sounds', { sfx: { items: [{ resourceId: 'ding' }, { resourceId: 'nope' }, { resourceId: 'bell' }] } }, 'sfx', 'Ding, Bell'],
    ['section transition in the current scene', { sectionTransition: { sceneId: 's1', sectionId: 'a' } }, 'sectionTransition', 'Start'],
    ['section transition to another scene', { sectionTransition: { sceneId: 's2', sectionId: 'z' } }, 'sectionTransition', 'Finale - End'],
    ['section transition to a missing section', { sectionTransition: { sceneId: 's2', sectionId: 'gone' } }, 'sectionTransition', 'Finale - Unknown Section'],
    ['section transition to a nameless scene', { sectionTransition: { sceneId: 'nameless', sectionId: 'q' } }, 'sectionTransition', 'Unknown Scene - Quiet'],
    ['section transition to a missing scene', { sectionTransition: { sceneId: 'gone', sectionId: 'a' } }, 'sectionTransition', undefined],
    ['reset story: scene and section', { resetStoryAtSection: { sectionId: 'z' } }, 'resetStoryAtSection', 'Reset story at Finale - End'],
    ['reset story: nameless section', { resetStoryAtSection: { sectionId: 'b' } }, 'resetStoryAtSection', 'Reset story at Intro'],
    ['reset story: missing section', { resetStoryAtSection: { sectionId: 'gone' } }, 'resetStoryAtSection', 'Reset story at gone'],
    ['reset story: nothing known', { resetStoryAtSection: {} }, 'resetStoryAtSection', 'Reset story at section'],
    ['push overlay of an existing layout', { pushOverlay: { resourceId: 'menu' } }, 'pushOverlay', 'Push overlay: Menu'],
    ['push overlay of a missing layout', { pushOverlay: { resourceId: 'gone' } }, 'pushOverlay', undefined],
    ['pop overlay', { popOverlay: {} }, 'popOverlay', 'Pop current overlay'],
    ['hide confirm dialog', { hideConfirmDialog: {} }, 'hideConfirmDialog', 'Hide confirm dialog'],
    ['rollback -3', { rollbackByOffset: { offset: -3 } }, 'rollbackByOffset', 'Rollback by 3 lines'],
    ['rollback non-numeric', { rollbackByOffset: { offset: 'abc' } }, 'rollbackByOffset', 'Rollback by 1 line'],
    ['rollback missing offset', { rollbackByOffset: {} }, 'rollbackByOffset', 'Rollback by 1 line'],
    ['confirm dialog', { showConfirmDialog: { resourceId: 'ask', confirmActions: { nextLine: {}, popOverlay: {} } } }, 'showConfirmDialog', 'Show confirm dialog: Ask',
      (row) => assert.equal(row.secondLine, 'Confirm: 2 action(s), Cancel: 0 action(s)')],
    ['confirm dialog without layout', { showConfirmDialog: {} }, 'showConfirmDialog', 'Show confirm dialog: No layout'],
    ['confirm dialog of a missing layout', { showConfirmDialog: { resourceId: 'gone' } }, 'showConfirmDialog', 'Show confirm dialog: gone'],
    ['conditional: two branches and a default', { conditional: { branches: [{ when: 'a', actions: { nextLine: {} } }, { when: 'b', actions: {} }, { actions: { popOverlay: {}, nextLine: {} } }] } },
      'conditional', 'Conditional: 2 branches + default', (row) => assert.equal(row.secondLine, '3 nested actions')],
    ['conditional: one branch', { conditional: { branches: [{ when: 'a', actions: { nextLine: {} } }] } }, 'conditional', 'Conditional: 1 branch',
      (row) => assert.equal(row.secondLine, '1 nested action')],
    ['conditional: only default', { conditional: { branches: [{ actions: {} }] } }, 'conditional', 'Conditional: default'],
    ['conditional: nothing', { conditional: {} }, 'conditional', 'Conditional: 0 branches'],
    ['save slot', { saveSlot: { slotId: 3 } }, 'saveSlot', 'Save slot 3'],
    ['load slot from the legacy key', { loadSlot: { slotKey: 'k' } }, 'loadSlot', 'Load slot k'],
    ['save slot automatic', { saveSlot: {} }, 'saveSlot', 'Save slot Auto'],
    ['dialogue: layout and chips', { dialogue: { ui: { resourceId: 'adv' }, characterId: 'ann', persistCharacter: true, append: true, character: { name: long, sprite: { items: [{}, {}] } } } },
      'dialogue', 'Box ADV', (row) => assert.deepEqual(row.chips, ['ADV', `Name: ${'x'.repeat(33)}...`, 'Sprite: 2 layers', 'append', 'Persist Speaker'])],
    ['dialogue: legacy gui, NVL from the layout, sprite animation only', { dialogue: { gui: { resourceId: 'nvl' }, character: { sprite: { animations: { resourceId: 'fade' } } } } },
      'dialogue', 'Page NVL', (row) => assert.deepEqual(row.chips, ['NVL', 'Sprite Animation'])],
    ['dialogue: clear', { dialogue: { clear: true } }, 'dialogue', 'Dialogue: Clear', (row) => assert.deepEqual(row.chips, ['ADV'])],
    ['dialogue: no layout', { dialogue: { mode: 'nvl', persistCharacter: true } }, 'dialogue', 'No layout', (row) => assert.deepEqual(row.chips, ['NVL'])],
    ['choices: one chip per item, clipped', { choice: { items: [{ content: 'Go' }, { content: long }] } }, 'choice', 'Choices',
      (row) => assert.deepEqual(row.chips, ['Go', `${'x'.repeat(33)}...`])],
    ['flag', { toggleDialogueUI: {} }, 'toggleDialogueUI', 'Toggle Dialogue Box Visibility'],
    ['next line config', { setNextLineConfig: { applyMode: 'singleLine' } }, 'setNextLineConfig', 'Next Line Config'],
    ['runtime action with the event value', { setSoundVolume: { value: '_event.value' } }, 'setSoundVolume', 'Set Sound Volume: Current Value'],
    ['runtime action without a value', { incrementSaveLoadPagination: {} }, 'incrementSaveLoadPagination', 'Next Save/Load Page'],
    ['update variable: every operation', { updateVariable: { operations: [
      { variableId: 'score', op: 'set', value: 5 }, { variableId: 'score', op: 'increment' }, { variableId: 'score', op: 'decrement', value: 2 },
      { variableId: 'score', op: 'multiply', value: 3 }, { variableId: 'score', op: 'divide', value: 4, roundTo: 2 }, { variableId: 'flag', op: 'toggle' },
      { variableId: 'flag', op: 'set', value: false }, { variableId: 'gone', op: 'append', value: 1 },
    ] } }, 'updateVariable', 'Score = 5, Score +1, Score -2, Score *3, Score /4, flag toggle, flag = false, gone append'],
    ['update variable: none', { updateVariable: { operations: [] } }, 'updateVariable', 'No operations'],
  ];
  for (const [name, actions, mode, label, check] of cases) {
    const row = rowOf(selectActionsData({ actions, repositoryState: R, currentSceneId: 's1' }), mode);
    assert.equal(row?.label, label, name);
    if (check) check(row);
  }
});

test('background: the line fills in from the presentation state, and the preview carries the resource and colour', () => {
  const P = { background: { resourceId: 'vid', colorId: 'red' } };
  const colourOnly = selectActionsData({ actions: { background: { colorId: 'red' } }, presentationState: P, repositoryState: R });
  assert.deepEqual(colourOnly.actions.background, { colorId: 'red', resourceId: 'vid' });
  assert.equal(colourOnly.preview.background.type, 'video');
  assert.equal(colourOnly.preview.background.colorHex, '#ff0000');
  assert.equal(rowOf(colourOnly, 'background').thumbnailFileId, 't-rain');
  const resourceOnly = selectActionsData({ actions: { background: { resourceId: 'img' } }, presentationState: P, repositoryState: R });
  assert.deepEqual(resourceOnly.actions.background, { resourceId: 'img', colorId: 'red' });
  const stateOnly = selectActionsData({ actions: {}, presentationState: { background: { colorId: 'red' } }, repositoryState: R });
  assert.deepEqual(stateOnly.preview.background, { type: 'color', name: 'Red', colorId: 'red', colorName: 'Red', colorHex: '#ff0000' });
});

test('the presentation state wins for BGM, characters, visuals, control and a presentation host\'s dialogue', () => {
  const A = {
    bgm: { resourceId: 'ding' }, control: { resourceType: 'control', resourceId: 'nope' },
    character: { items: [{ id: 'bob' }] }, visual: { items: [] }, dialogue: { ui: { resourceId: 'adv' } },
  };
  const P = {
    bgm: { resourceId: 'tune', loop: true }, control: { resourceType: 'control', resourceId: 'ctl' },
    character: { items: [{ id: 'ann', sprites: [{ id: 'base', resourceId: 'smile' }] }, { id: 'bob', sprites: [] }, { id: 'ann', sprites: [] }] },
    visual: { items: [{ id: 'v1', resourceId: 'menu', resourceType: 'layout' }, { id: 'v2', resourceId: 'img' }, { id: 'v3', resourceId: 'gone' }] },
    dialogue: { ui: { resourceId: 'nvl' } },
  };
  const data = selectActionsData({ actions: A, presentationState: P, repositoryState: R, actionType: 'presentation' });
  for (const key of ['bgm', 'control', 'character', 'visual', 'dialogue']) assert.equal(data.actions[key], P[key], key);
  assert.equal(rowOf(data, 'bgm').label, 'Tune');
  assert.equal(rowOf(data, 'control').label, 'Main Control');
  assert.equal(rowOf(data, 'dialogue').label, 'Page NVL');
  // Bob has no image at all and is not drawn; Ann without sprites falls back to her own image.
  assert.deepEqual(data.preview.character.map((c) => c.fileIds), [['f-smile'], ['f-ann']]);
  assert.deepEqual(data.preview.visual.map((v) => v.fileId), ['t-menu', 'f-sky']);

  const system = selectActionsData({ actions: A, presentationState: P, repositoryState: R, actionType: 'system' });
  assert.equal(rowOf(system, 'dialogue').label, 'Box ADV');
  // A host without a preview shows the line's own value.
  const bare = selectActionsData({ actions: A, repositoryState: R });
  assert.equal(rowOf(bare, 'bgm').label, 'Ding');
  assert.equal(rowOf(bare, 'dialogue').label, 'Box ADV');
});

test('rows come in the fixed order whatever the key order of the actions', () => {
  const order = ['control', 'background', 'screen', 'bgm', 'sfx', 'character', 'visual', 'sectionTransition', 'resetStoryAtSection', 'dialogue', 'choice',
    'nextLine', 'toggleAutoMode', 'toggleSkipMode', 'startSkipMode', 'stopSkipMode', 'toggleDialogueUI', 'setDialogueTextSpeed', 'setMuteAll', 'setMenuEntryPoint',
    'pushOverlay', 'popOverlay', 'rollbackByOffset', 'showConfirmDialog', 'hideConfirmDialog', 'saveSlot', 'loadSlot', 'setNextLineConfig', 'updateVariable', 'conditional'];
  const values = {
    control: { resourceId: 'ctl' }, background: { colorId: 'red' }, screen: { opacity: 1 }, bgm: { resourceId: 'tune' }, sfx: { items: [] },
    character: { items: [] }, visual: { items: [] }, sectionTransition: { sceneId: 's1', sectionId: 'a' }, resetStoryAtSection: { sectionId: 'a' },
    dialogue: {}, choice: { items: [] }, pushOverlay: { resourceId: 'menu' }, setDialogueTextSpeed: { value: 3 }, setMuteAll: { value: true }, setMenuEntryPoint: { value: 'x' },
  };
  const actions = {};
  for (const mode of [...order].reverse()) actions[mode] = values[mode] ?? {};
  assert.deepEqual(selectActionsData({ actions, repositoryState: R, currentSceneId: 's1' }).rows.map((r) => r.mode), order);
});

test('ids are looked up as own properties only', () => {
  const data = selectActionsData({ actions: { pushOverlay: { resourceId: 'constructor' }, sectionTransition: { sceneId: '__proto__', sectionId: 'toString' } }, repositoryState: R });
  assert.deepEqual(data.rows, []);
  assert.equal(clipText(`${'é'.repeat(36)}`), 'é'.repeat(36));
});
