import { test } from 'node:test';
import assert from 'node:assert/strict';
import { store } from './characterSpritesPage.store.js';

// the store's actions run on a plain object here (the page runs them on a draft)
const run = (state, action, args) => store[action]({ state }, args);

test('a tag filter keeps the uploading placeholders and the folders it empties; a search hides groups left empty', () => {
  const state = store.createInitialState({});
  run(state, 'setCharacter', { characterId: 'hero', characterName: 'Mira' });
  run(state, 'setTagsData', { tagsData: { items: { smile: { type: 'tag', name: 'Smile' } }, tree: [] } });
  run(state, 'setItems', {
    data: {
      items: {
        faces: { type: 'folder', name: 'Faces' }, poses: { type: 'folder', name: 'Poses' }, loose: { type: 'image', name: 'Loose' },
        grin: { type: 'image', name: 'Grin', tagIds: ['smile'] }, stand: { type: 'image', name: 'Stand' },
      },
      tree: [{ id: 'faces', children: [{ id: 'grin' }] }, { id: 'poses', children: [{ id: 'stand' }] }, { id: 'loose' }],
    },
  });
  run(state, 'addPendingUploads', { items: [{ id: 'pending-sprite-aaaaaaaaaaaa', parentId: 'poses', name: 'wave' }] });
  const shown = () => store.selectViewData({ state, props: {} }).mediaGroups.map((g) => [g.id, g.children.map((c) => c.name)]);
  // folders only: the top-level sprite has no Root group
  assert.deepEqual(shown(), [['faces', ['Grin']], ['poses', ['Stand', 'wave']]]);
  run(state, 'setActiveTagIds', { tagIds: ['smile'] });
  assert.deepEqual(shown(), [['faces', ['Grin']], ['poses', ['wave']]]);
  run(state, 'setActiveTagIds', { tagIds: [] });
  run(state, 'setSearchQuery', { value: 'GRI' });
  assert.deepEqual(shown(), [['faces', ['Grin']]]);
  assert.equal(store.selectViewData({ state, props: {} }).title, 'Mira');
});
