import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  checkSpriteGroups, findSpriteGroupUsage, groupTagSummary, groupUsageMessage, newCharacterData, normalizeSpriteGroups, spriteGroupMenuItems,
} from './characterRules.js';

const tags = { items: { smile: { type: 'tag', name: 'Smile' }, sad: { type: 'tag', name: 'Sad' }, box: { type: 'folder', name: 'Box' } }, tree: [] };
let n = 0;
const makeId = () => `new${(n += 1)}`;

test('sprite groups entering the page: objects only, ids made, names text, tags known and once each', () => {
  n = 0;
  const got = normalizeSpriteGroups([
    { id: 'g1', name: 'Face', tags: ['smile', 'gone', 'smile', '', 7, 'sad', 'box'] },
    'nope', null, [1],
    { name: 5, tags: 'smile' },
    { id: '', name: 'Mouth', tags: ['constructor', '__proto__', 'sad'] },
  ], tags, makeId);
  assert.deepEqual(got, [
    { id: 'g1', name: 'Face', tags: ['smile', 'sad'] },
    { id: 'new1', name: '', tags: [] },
    { id: 'new2', name: 'Mouth', tags: ['sad'] },
  ]);
  assert.deepEqual(normalizeSpriteGroups(undefined, tags, makeId), []);
});

test('checking groups for saving: the first failure in list order wins, numbered from 1', () => {
  const cases = [
    [[{ id: 'a', name: ' Face ', tags: ['smile'] }], undefined],
    [[{ id: 'a', name: 'Face', tags: ['smile'] }, { id: 'a', name: '', tags: [] }], 'Sprite group 2 has a duplicate id.'],
    [[{ id: 'a', name: 'Face', tags: ['smile'] }, { id: 'b', name: '   ', tags: ['sad'] }], 'Sprite group 2 must have a name.'],
    [[{ id: 'a', name: 'Face', tags: [] }], 'Sprite group 1 must have at least one tag.'],
    // a stored group whose only tag was deleted
    [[{ id: 'a', name: 'Face', tags: ['deleted'] }], 'Sprite group 1 must have at least one tag.'],
  ];
  for (const [groups, error] of cases) assert.equal(checkSpriteGroups(groups, tags, makeId).error, error, JSON.stringify(groups));
  assert.deepEqual(checkSpriteGroups(cases[0][0], tags, makeId).groups, [{ id: 'a', name: 'Face', tags: ['smile'] }]);
});

test('the usage message with and without names', () => {
  assert.equal(groupUsageMessage('Face', { sceneName: 'Prologue', sectionName: 'Intro' }),
    'Sprite group "Face" is used in scene "Prologue", section "Intro" and can\'t be removed. Remove it from those lines first.');
  assert.equal(groupUsageMessage('Face', { sceneName: '', sectionName: 'Intro' }),
    'Sprite group "Face" is used in section "Intro" and can\'t be removed. Remove it from those lines first.');
  assert.equal(groupUsageMessage('', { sceneName: '', sectionName: '' }),
    'This sprite group is used in story lines and can\'t be removed. Remove it from those lines first.');
  assert.equal(groupTagSummary({ tags: ['sad', 'gone'] }, tags), 'Sad, gone');
  assert.deepEqual([[0, 3], [1, 3], [2, 3], [0, 1]].map(([i, c]) => spriteGroupMenuItems(i, c).map((e) => e.value)),
    [['move-down', 'remove'], ['move-up', 'move-down', 'remove'], ['move-up', 'remove'], ['remove']]);
});

test('the search for a used group reads each scene\'s own lines, in tree order', async () => {
  const line = (characterId, groupId) => ({ actions: { character: { items: [{ id: characterId, sprites: [{ id: groupId, resourceId: 's1' }] }] } } });
  const scene = (name, sectionName, lines) => ({
    type: 'scene', name, sections: { items: { sec: { name: sectionName, lines: { items: lines, tree: Object.keys(lines).map((id) => ({ id })) } } }, tree: [{ id: 'sec' }] },
  });
  // the repository's own state knows the scenes, not their lines
  const scenes = { items: { f: { type: 'folder' }, one: { type: 'scene', name: 'One' }, two: { type: 'scene', name: 'Two' } }, tree: [{ id: 'f', children: [{ id: 'two' }, { id: 'one' }] }] };
  const lines = {
    one: scene('One', 'Start', { l1: line('hero', 'face') }),
    two: scene('Two', 'Later', { l1: line('hero', 'body'), l2: line('villain', 'face'), l3: { actions: { character: 'broken' } } }),
  };
  const read = [];
  const loadScene = async (id) => {
    read.push(id);
    return { scenes: { items: { [id]: lines[id] } } };
  };
  assert.deepEqual(await findSpriteGroupUsage({ scenes, loadScene, characterId: 'hero', groupId: 'face' }), { sceneName: 'One', sectionName: 'Start' });
  assert.deepEqual(read, ['two', 'one']);
  assert.equal(await findSpriteGroupUsage({ scenes, loadScene, characterId: 'hero', groupId: 'hair' }), undefined);
});

test('a new character: one sprite folder "Default Sprites", no groups, the avatar only when uploaded', () => {
  const data = newCharacterData({ values: { name: '  Mira ', description: 'd', shortcut: '3', tagIds: ['t', 4] }, spriteFolderId: 'sf' });
  assert.deepEqual(data, {
    type: 'character', name: 'Mira', description: 'd', shortcut: '3', tagIds: ['t'],
    sprites: { items: { sf: { id: 'sf', type: 'folder', name: 'Default Sprites' } }, tree: [{ id: 'sf', children: [] }] },
  });
  assert.equal(newCharacterData({ values: { name: 'A', shortcut: '12' }, spriteFolderId: 'x', avatarFileId: 'f1' }).fileId, 'f1');
  assert.equal(newCharacterData({ values: { name: 'A', shortcut: '12' }, spriteFolderId: 'x' }).shortcut, '');
});
