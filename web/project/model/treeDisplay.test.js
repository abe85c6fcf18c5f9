import { test } from 'node:test';
import assert from 'node:assert/strict';
import { buildNestedTreeItems, flattenFolderTree, flattenTreeCollection, toTreeCollection } from './treeDisplay.js';

const pick = (entries) => entries.map((e) => [e.id, e._level, e.fullLabel, e.hasChildren, e.parentId]);

test('a legacy id list is rebuilt from parentId links', () => {
  const collection = {
    items: { a: { name: 'A' }, b: { name: 'B' }, c: { name: 'C', parentId: 'a' } },
    tree: ['a', 'b'],
  };
  assert.deepEqual(pick(flattenTreeCollection(collection)), [
    ['a', 0, 'A', true, null], ['c', 1, 'A > C', false, 'a'], ['b', 0, 'B', false, null],
  ]);
});

test('parent cycles and duplicate nodes', () => {
  const cycle = { items: { x: { name: 'X', parentId: 'y' }, y: { name: 'Y', parentId: 'x' } }, tree: [] };
  assert.deepEqual(pick(flattenTreeCollection(cycle)), [['x', 0, 'X', false, null], ['y', 0, 'Y', false, null]]);
  const dup = { items: { a: { name: 'A' } }, tree: [{ id: 'a' }, { id: 'a' }] };
  assert.equal(flattenTreeCollection(dup).length, 1);
  assert.deepEqual(flattenTreeCollection(undefined), []);
});

test('folders and nested entries', () => {
  const collection = {
    items: {
      f: { type: 'folder', name: 'F' }, g: { type: 'folder', name: 'G' }, i: { type: 'image', name: 'I' },
      j: { type: 'image', name: 'J' }, top: { type: 'image', name: 'Top' },
    },
    tree: [{ id: 'f', children: [{ id: 'i' }, { id: 'g', children: [{ id: 'j' }] }] }, { id: 'top' }],
  };
  const folders = flattenFolderTree(collection);
  assert.deepEqual(folders.map((f) => [f.id, f._level, f.fullLabel, f.children.map((c) => [c.id, c._level, c.parentId])]), [
    ['f', 0, 'F', [['i', 1, 'f']]], ['g', 1, 'F > G', [['j', 2, 'g']]],
  ]);
  const nested = buildNestedTreeItems(collection);
  assert.deepEqual(nested.map((n) => [n.id, n.children.map((c) => c.id)]), [['f', ['i', 'g']], ['top', []]]);
});

test('a flat map becomes a collection ordered by createdAt, then id', () => {
  const out = toTreeCollection({ x: { name: 'X', createdAt: 5 }, y: { name: 'Y', createdAt: 1 }, z: { name: 'Z', createdAt: 5, parentId: 'y' }, bad: 3 });
  assert.deepEqual(out.tree, [{ id: 'y', children: [{ id: 'z' }] }, { id: 'x' }]);
  assert.equal(out.items.x.type, 'layout');
  assert.equal(out.items.x.id, 'x');
  const already = { items: {}, tree: [] };
  assert.equal(toTreeCollection(already), already);
});
