import { test } from 'node:test';
import assert from 'node:assert/strict';
import { getCharacterSpriteGroups, getSpriteFileIds, getSpriteGroupChoices, isSpriteInGroup } from './spriteGroups.js';

const sprites = {
  items: {
    happy: { type: 'image', name: 'Happy', fileId: 'f-happy', tagIds: ['face'] },
    coat: { type: 'image', name: 'Coat', fileId: 'f-coat', tagIds: ['body', 'winter'] },
    plain: { type: 'image', name: 'Plain', fileId: 'f-plain' },
    folder: { type: 'folder', name: 'Faces' },
    nofile: { type: 'image', name: 'No file' },
  },
  tree: [{ id: 'folder', children: [{ id: 'happy' }] }, { id: 'plain' }, { id: 'coat' }],
};

test('sprite groups: ids, names and tags filled by position; the base group when there is none', () => {
  const cases = [
    ['no groups', {}, [{ id: 'base', name: 'Sprite', tags: [] }]],
    ['empty list', { spriteGroups: [] }, [{ id: 'base', name: 'Sprite', tags: [] }]],
    ['not a character', null, [{ id: 'base', name: 'Sprite', tags: [] }]],
    ['legacy groups', { spriteGroups: [{ name: 'Face', tags: ['face'] }, 'junk', { id: 'b', tags: 'x' }] },
      [{ id: 'legacy-sprite-group-1', name: 'Face', tags: ['face'] }, { id: 'b', name: 'Group 3', tags: [] }]],
  ];
  for (const [name, character, expected] of cases) assert.deepEqual(getCharacterSpriteGroups(character), expected, name);
  const inherited = Object.create({ spriteGroups: [{ id: 'x', name: 'X' }] });
  assert.deepEqual(getCharacterSpriteGroups(inherited), [{ id: 'base', name: 'Sprite', tags: [] }]);
});

test('a sprite belongs to an untagged group, or to a group it shares a tag with', () => {
  const cases = [
    [sprites.items.plain, { tags: [] }, true],
    [sprites.items.plain, { tags: ['face'] }, false],
    [sprites.items.happy, { tags: ['face', 'body'] }, true],
    [sprites.items.coat, { tags: ['face'] }, false],
    [sprites.items.coat, { tags: ['winter'] }, true],
    [null, {}, true],
  ];
  for (const [sprite, group, expected] of cases) assert.equal(isSpriteInGroup(sprite, group), expected, JSON.stringify([sprite, group]));
  assert.deepEqual(getSpriteGroupChoices(sprites, { tags: [] }).map((item) => item.id), ['happy', 'plain', 'coat', 'nofile']);
  assert.deepEqual(getSpriteGroupChoices(sprites, { tags: ['face', 'winter'] }).map((item) => item.id), ['happy', 'coat']);
});

test('sprite file ids follow the given order and skip what has no image', () => {
  assert.deepEqual(getSpriteFileIds(sprites, ['coat', 'missing', 'happy', 'folder', 'nofile', '__proto__', 7]), ['f-coat', 'f-happy']);
  assert.deepEqual(getSpriteFileIds(sprites, 'coat'), []);
  assert.deepEqual(getSpriteFileIds(undefined, ['coat']), []);
});
