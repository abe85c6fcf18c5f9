import { test } from 'node:test';
import assert from 'node:assert/strict';
import { applyDialogueFormChange, buildDialoguePayload, dialoguePreviewState, dialogueStateFromStored, resolveModeAndLayout } from './dialoguePayloads.js';

const layouts = [
  { id: 'adv1', layoutType: 'dialogue-adv' }, { id: 'nvl1', layoutType: 'dialogue-nvl' }, { id: 'adv2', layoutType: 'dialogue-adv' },
];
const alice = {
  id: 'alice', type: 'character', name: 'Alice',
  spriteGroups: [{ id: 'body', name: 'Body' }, { id: 'face', name: 'Face' }],
  sprites: { items: { s1: { id: 's1', type: 'image', fileId: 'f1' }, s2: { id: 's2', type: 'image', fileId: 'f2' } } },
};
const bob = { id: 'bob', type: 'character', name: 'Bob', sprites: { items: { b1: { id: 'b1', type: 'image' } } } };
const characters = [{ id: 'dir', type: 'folder' }, alice, bob];
const transforms = { items: { center: { id: 'center', type: 'transform' }, left: { id: 'left', type: 'transform' } } };
const animations = { items: { pop: { id: 'pop', type: 'animation', animation: { type: 'transition' } } } };
const data = { layouts, characters, transforms, animations };
const roundTrip = (stored) => buildDialoguePayload(dialogueStateFromStored(stored, data), { ...data, stored });

test('mode and layout decide each other', () => {
  const cases = [
    ['adv', 'adv2', { mode: 'adv', layoutId: 'adv2' }],
    ['adv', 'nvl1', { mode: 'nvl', layoutId: 'nvl1' }],
    ['nvl', 'adv2', { mode: 'nvl', layoutId: 'nvl1' }],
    ['nvl', undefined, { mode: 'nvl', layoutId: 'nvl1' }],
    ['whatever', 'gone', { mode: 'adv', layoutId: 'adv1' }],
  ];
  for (const [mode, id, expected] of cases) assert.deepEqual(resolveModeAndLayout(mode, id, layouts), expected, `${mode} ${id}`);
  assert.deepEqual(resolveModeAndLayout('nvl', 'adv1', [layouts[0]]), { mode: 'nvl', layoutId: undefined });
  assert.equal(buildDialoguePayload(dialogueStateFromStored({ mode: 'nvl' }, { ...data, layouts: [layouts[0]] }), { ...data, layouts: [layouts[0]] }), undefined);
});

test('dialogue payload: stored dialogues submitted again', () => {
  const cases = [
    ['plain ADV', { mode: 'adv', ui: { resourceId: 'adv2' } }, { mode: 'adv', ui: { resourceId: 'adv2' }, persistCharacter: false }],
    ['legacy gui', { gui: { resourceId: 'nvl1' }, clearPage: true }, { mode: 'nvl', ui: { resourceId: 'nvl1' }, persistCharacter: false, clearPage: true }],
    ['append kept', { mode: 'adv', ui: { resourceId: 'adv1' }, append: true }, { mode: 'adv', ui: { resourceId: 'adv1' }, append: true, persistCharacter: false }],
    ['append dropped in NVL', { mode: 'nvl', ui: { resourceId: 'nvl1' }, append: true }, { mode: 'nvl', ui: { resourceId: 'nvl1' }, persistCharacter: false }],
    ['speaker persisted', { ui: { resourceId: 'adv1' }, characterId: 'alice', persistCharacter: true },
      { mode: 'adv', ui: { resourceId: 'adv1' }, characterId: 'alice', persistCharacter: true }],
    ['persist without speaker', { ui: { resourceId: 'adv1' }, persistCharacter: true }, { mode: 'adv', ui: { resourceId: 'adv1' }, persistCharacter: false }],
    ['custom name and sprites', {
      ui: { resourceId: 'adv1' }, characterId: 'bob',
      character: { name: 'Narrator', sprite: { transformId: 'left', items: [{ id: 'face', resourceId: 's2' }, { id: 'body', resourceId: 's1' }], animations: { resourceId: 'pop' } } },
    }, {
      mode: 'adv', ui: { resourceId: 'adv1' }, characterId: 'bob',
      character: { name: 'Narrator', sprite: { transformId: 'left', items: [{ id: 'body', resourceId: 's1' }, { id: 'face', resourceId: 's2' }], animations: { resourceId: 'pop' } } },
      persistCharacter: false,
    }],
    ['deleted transform falls back to the first', { ui: { resourceId: 'adv1' }, character: { sprite: { transformId: 'gone', items: [{ id: 'body', resourceId: 's1' }] } } },
      { mode: 'adv', ui: { resourceId: 'adv1' }, character: { sprite: { transformId: 'center', items: [{ id: 'body', resourceId: 's1' }] } }, persistCharacter: false }],
    ['sprites of nobody are dropped', { ui: { resourceId: 'adv1' }, character: { sprite: { transformId: 'left', items: [{ id: 'body', resourceId: 'zz' }] } } },
      { mode: 'adv', ui: { resourceId: 'adv1' }, persistCharacter: false }],
  ];
  for (const [name, stored, expected] of cases) assert.deepEqual(roundTrip(stored), expected, name);
});

test('dialogue payload: sprites without transforms, append switched off, content never submitted', () => {
  const stored = { ui: { resourceId: 'adv1' }, characterId: 'alice', append: true, content: [{ text: 'Hi' }], character: { sprite: { transformId: 'left', items: [{ id: 'body', resourceId: 's1' }] } } };
  const state = dialogueStateFromStored(stored, data);
  assert.equal(state.spriteCharacterId, 'alice');
  const noTransforms = buildDialoguePayload(state, { ...data, transforms: { items: {} }, stored });
  assert.equal('character' in noTransforms, false);
  const custom = buildDialoguePayload({ ...state, customCharacterName: true, characterName: '' }, { ...data, transforms: { items: {} }, stored });
  assert.deepEqual(custom.character, { name: '' });
  const off = buildDialoguePayload({ ...state, appendDialogue: false }, { ...data, stored });
  assert.equal(off.append, false);
  assert.equal('content' in off, false);
  assert.deepEqual(dialoguePreviewState({ ...state, mode: 'current' }, { ...data, stored }).dialogue.content, [{ text: 'Hi' }]);
  const duringSelection = { ...state, mode: 'sprite-select', tempSelectedSpriteIds: { face: 's2' } };
  assert.deepEqual(dialoguePreviewState(duringSelection, { ...data, stored }).dialogue.character.sprite.items, [{ id: 'face', resourceId: 's2' }]);
  assert.deepEqual(dialoguePreviewState({ ...state, selectedResourceId: '' }, { ...data, layouts: [], stored }), {});
});

test('form changes: custom name fill-in, persist turned off, reset on mode or speaker presence', () => {
  const start = dialogueStateFromStored({ ui: { resourceId: 'adv1' }, characterId: 'alice', persistCharacter: true }, data);
  const values = (over) => ({ mode: 'adv', resourceId: 'adv1', characterId: 'alice', customCharacterName: false, persistCharacter: true, ...over });
  let r = applyDialogueFormChange(start, values({ customCharacterName: true, characterName: '' }), data);
  assert.deepEqual([r.state.characterName, r.state.persistCharacter, r.reset], ['Alice', true, false]);
  r = applyDialogueFormChange(r.state, values({ customCharacterName: true, characterName: 'Al' }), data);
  assert.equal(r.state.characterName, 'Al');
  r = applyDialogueFormChange(start, values({ characterId: '' }), data);
  assert.deepEqual([r.state.persistCharacter, r.reset], [false, true]);
  assert.equal(buildDialoguePayload(r.state, data).persistCharacter, false);
  r = applyDialogueFormChange(start, values({ mode: 'nvl', append: true }), data);
  assert.deepEqual([r.state.selectedMode, r.state.selectedResourceId, r.state.appendDialogue, r.reset], ['nvl', 'nvl1', false, true]);
});
