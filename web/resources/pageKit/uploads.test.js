import { test } from 'node:test';
import assert from 'node:assert/strict';
import { bindStore } from '../../framework/index.js';
import { createMediaPageStore } from './pageStore.js';
import { uploadFilesWithPendingItems } from './uploads.js';

const file = (name) => ({ name });
const files = [file('one.png'), file('two.final.png'), file('three')];

// The page's store and a record of what was shown at each render.
function pageDeps(uploadFiles) {
  const store = bindStore(createMediaPageStore({ itemType: 'image' }));
  const shown = [];
  return { store, shown, render: () => shown.push(store.getState().pendingUploads.map((p) => p.name)), projectService: { uploadFiles } };
}
const uploadUnless = (bad) => async ([f]) => (f.name === bad ? [] : [{ fileId: `file-${f.name}` }]);
const throwOn = (bad) => async ([f]) => {
  if (f.name === bad) throw Object.assign(new Error('disk full'), { code: 'io' });
  return [{ fileId: `file-${f.name}` }];
};

test('uploads into a folder: placeholders while working, none left whatever the outcome', async () => {
  const cases = [
    // [name, uploadFiles, createItem result per file, expected status, created names]
    ['second file not uploadable', uploadUnless('two.final.png'), () => 'id', { status: 'ok', successfulUploadCount: 2 }, ['one.png', 'three']],
    ['creation gives nothing', uploadUnless(''), (n) => (n === 'two.final.png' ? false : 'id'), { status: 'create-aborted' }, ['one.png', 'two.final.png']],
    ['nothing uploadable', async () => undefined, () => 'id', { status: 'no-successful-uploads' }, []],
    ['an upload throws', throwOn('two.final.png'), () => 'id', { status: 'upload-failed' }, ['one.png']],
  ];
  for (const [name, uploadFiles, outcome, want, wantCreated] of cases) {
    const deps = pageDeps(uploadFiles);
    const created = [];
    const refreshed = [];
    const errors = [];
    const empty = [];
    const result = await uploadFilesWithPendingItems({
      deps, files, parentId: 'folder1',
      createItem: async ({ file: f, uploadResult, parentId }) => {
        created.push(f.name);
        assert.equal(parentId, 'folder1');
        assert.equal(uploadResult.fileId, `file-${f.name}`);
        return outcome(f.name);
      },
      refresh: (info) => refreshed.push(info.file.name),
      onUploadError: (e) => errors.push(e.code),
      onNoSuccessfulUploads: (info) => empty.push(info.fileCount),
    });
    const { error, ...rest } = result;
    assert.deepEqual(rest, want, name);
    assert.deepEqual(created, wantCreated, name);
    assert.deepEqual(deps.shown[0], ['one', 'two.final', 'three'], name);
    assert.deepEqual(deps.store.getState().pendingUploads, [], name);
    if (want.status === 'upload-failed') assert.deepEqual([error.message, errors], ['disk full', ['io']], name);
    if (want.status === 'no-successful-uploads') assert.deepEqual(empty, [3], name);
    if (want.status === 'ok') assert.deepEqual(refreshed, ['one.png', 'three'], name);
  }
});

test('processFile takes over the upload; without a folder there are no placeholders', async () => {
  const deps = pageDeps(async () => { throw new Error('not called'); });
  const seen = [];
  const result = await uploadFilesWithPendingItems({
    deps, files, parentId: 'f', pendingIdPrefix: 'pending-image', getPendingName: (f) => f.name.toUpperCase(),
    processFile: async ({ file: f, pendingUploadId, removePendingUpload }) => {
      seen.push([f.name, pendingUploadId.startsWith('pending-image-'), deps.store.getState().pendingUploads.length]);
      if (f.name === 'three') removePendingUpload();
      return { ok: true };
    },
  });
  assert.deepEqual(result, { status: 'ok', successfulUploadCount: 3 });
  assert.deepEqual(seen, [['one.png', true, 3], ['two.final.png', true, 2], ['three', true, 1]]);
  assert.deepEqual(deps.shown[0], ['ONE.PNG', 'TWO.FINAL.PNG', 'THREE']);

  const bare = pageDeps(uploadUnless(''));
  const aborted = await uploadFilesWithPendingItems({ deps: bare, files, parentId: null });
  assert.deepEqual([aborted, bare.shown], [{ status: 'create-aborted' }, []]);
});
