import { test } from 'node:test';
import assert from 'node:assert/strict';
import { imageGroups } from './imageGroups.js';

// Top-level "Logo", folder "Backgrounds" (with "Sky" and a sub-folder "Night" holding "Moon"), an empty folder.
const collection = {
  items: {
    logo: { id: 'logo', type: 'image', name: 'Logo', fileId: 'f1' },
    bg: { id: 'bg', type: 'folder', name: 'Backgrounds' },
    sky: { id: 'sky', type: 'image', name: 'Sky', description: 'Blue morning', fileId: 'f2' },
    night: { id: 'night', type: 'folder', name: 'Night' },
    moon: { id: 'moon', type: 'image', name: 'Moon', fileId: 'f3' },
    empty: { id: 'empty', type: 'folder', name: 'Empty' },
  },
  tree: [
    { id: 'logo' },
    { id: 'bg', children: [{ id: 'sky' }, { id: 'night', children: [{ id: 'moon' }] }] },
    { id: 'empty', children: [] },
  ],
};

const shape = (groups) => groups.map((g) => `${g.id}|${g.label}|${g.images.map((i) => i.id).join(',')}`);

test('groups: top-level images first, then folders with their direct images, filtered by the search', () => {
  const cases = [
    ['', ['_root|Images|logo', 'bg|Backgrounds|sky', 'night|Backgrounds > Night|moon', 'empty|Empty|']],
    ['  MOON ', ['night|Backgrounds > Night|moon']],
    ['morning', ['bg|Backgrounds|sky']],
    ['logo', ['_root|Images|logo']],
    ['nothing', []],
  ];
  for (const [query, want] of cases) assert.deepEqual(shape(imageGroups(collection, query)), want, JSON.stringify(query));
  assert.deepEqual(imageGroups(undefined, ''), []);
  assert.deepEqual(shape(imageGroups({ items: { e: { type: 'folder', name: 'E' } }, tree: [{ id: 'e' }] })), ['e|E|']);
});
