import { test } from 'node:test';
import assert from 'node:assert/strict';
import { getItemFileMimeType, getItemFileSize, syncItemFileMetadata, syncCollectionFileMetadata } from './fileMetadata.js';

const files = { items: { f: { id: 'f', mimeType: 'image/png', size: 10, sha256: 'x' }, g: { id: 'g', mimeType: 'audio/ogg', size: 5, sha256: 'y' } }, tree: [] };

test('file metadata is read from a collection or a plain map', () => {
  assert.equal(getItemFileMimeType({ item: { fileId: 'f' }, files }), 'image/png');
  assert.equal(getItemFileSize({ item: { fileId: 'g' }, files: files.items }), 5);
  assert.equal(getItemFileSize({ item: { fileId: 'toString' }, files }), undefined);
});

test('item sync refreshes, removes or leaves the item alone', () => {
  const current = { type: 'image', fileId: 'f', fileType: 'image/png', fileSize: 10 };
  assert.equal(syncItemFileMetadata({ item: current, files }), current);
  assert.deepEqual(syncItemFileMetadata({ item: { type: 'image', fileId: 'f' }, files }), { ...current });
  assert.deepEqual(syncItemFileMetadata({ item: { type: 'image', fileId: 'gone', fileType: 'x', fileSize: 1 }, files }), { type: 'image', fileId: 'gone' });
  const bare = { type: 'image', fileId: 'gone' };
  assert.equal(syncItemFileMetadata({ item: bare, files }), bare);
  const colour = { type: 'color', fileId: 'f' };
  assert.equal(syncItemFileMetadata({ item: colour, files }), colour);
  assert.equal(syncItemFileMetadata({ item: current }), current);
});

test('collection sync copies only what changed and honours the type list', () => {
  const collection = { items: {
    a: { id: 'a', type: 'image', fileId: 'f', fileType: 'image/png', fileSize: 10 },
    b: { id: 'b', type: 'sound', fileId: 'g' },
    c: { id: 'c', fileId: 'f' },
    d: { id: 'd', type: 'folder', name: 'D' },
  }, tree: [] };
  const out = syncCollectionFileMetadata({ collection, files, resourceTypes: ['image'] });
  assert.notEqual(out, collection);
  assert.equal(out.items.a, collection.items.a);
  assert.equal(out.items.b, collection.items.b, 'sound skipped by the list');
  assert.deepEqual(out.items.c, { id: 'c', fileId: 'f', fileType: 'image/png', fileSize: 10 });
  assert.equal(out.tree, collection.tree);
  const unchanged = { items: { a: collection.items.a }, tree: [] };
  assert.equal(syncCollectionFileMetadata({ collection: unchanged, files }), unchanged);
});
