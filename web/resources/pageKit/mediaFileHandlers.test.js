import { test } from 'node:test';
import assert from 'node:assert/strict';
import { bindStore } from '../../framework/index.js';
import { handlers as soundHandlers } from '../media/sounds/soundsPage.handlers.js';
import { store as soundStore } from '../media/sounds/soundsPage.store.js';
import { handlers as fontHandlers } from '../media/fonts/fontsPage.handlers.js';
import { store as fontStore } from '../media/fonts/fontsPage.store.js';
import { handlers as imageHandlers } from '../media/images/imagesPage.handlers.js';
import { store as imageStore } from '../media/images/imagesPage.store.js';

const file = (name) => ({ name });

// A page's deps with a recording projectService over a plain repository state.
function pageDeps(pageStore, resourceType, { uploadFiles, create = async () => 'id', folders = ['f1'], pick } = {}) {
  const store = bindStore(pageStore);
  const items = Object.fromEntries(folders.map((id) => [id, { type: 'folder', name: id }]));
  const repo = { [resourceType]: { items, tree: folders.map((id) => ({ id, children: [] })) }, files: { items: {} } };
  const log = { alerts: [], created: [], discarded: [], placeholders: new Set(), renders: 0 };
  const record = (name) => async (args) => {
    log.created.push([name, args.data.name, args.parentId]);
    return create(args);
  };
  const deps = {
    store,
    render: () => {
      log.renders += 1;
      for (const p of store.getState().pendingUploads) log.placeholders.add(p.name);
    },
    refs: {},
    appService: { showAlert: async (a) => log.alerts.push([a.title ?? '', a.message]), pickFiles: pick ?? (async () => []) },
    projectService: {
      uploadFiles,
      discardUpload: async (u) => log.discarded.push(u.fileId),
      createSound: record('createSound'),
      createFont: record('createFont'),
      // an image is made from its file in one call
      importImageFile: async (args) => {
        log.created.push(['importImageFile', args.file.name.replace(/\.[^.]*$/, ''), args.parentId]);
        return create({ ...args, data: { name: args.file.name } });
      },
      getRepositoryState: () => repo,
      subscribeProjectState: () => () => {},
    },
  };
  store.setItems({ data: repo[resourceType] });
  return { deps, log };
}

const upload = (f, extra = {}) => [{ fileId: `file-${f.name}`, displayName: f.name.replace(/\.[^.]*$/, ''), fileRecords: [], ...extra }];
const decodeFails = (bad) => async ([f]) => {
  if (f.name === bad) throw new Error('Failed to decode audio file: no decoder');
  return upload(f, { waveformDataFileId: `wave-${f.name}`, duration: 2 });
};

test('a run ends at the first failure with the page\'s own alert; earlier items stay, no placeholder is left', async () => {
  const dropped = (names) => ({ detail: { files: names.map(file), targetGroupId: 'f1' } });
  const cases = [
    {
      name: 'an undecodable sound: the "Unsupported Format" box with the decoder\'s reason',
      page: [soundStore, 'sounds', soundHandlers], uploadFiles: decodeFails('broken.mp3'), files: ['tone.wav', 'broken.mp3', 'late.ogg'],
      created: ['tone'], alerts: [['Unsupported Format', 'Failed to decode audio file: no decoder']], discarded: [],
    },
    {
      name: 'a sound the model refuses: its files go again, the alert names the refusal, the run stops',
      page: [soundStore, 'sounds', soundHandlers], uploadFiles: decodeFails(''), files: ['one.mp3', 'two.mp3'],
      create: async () => ({ valid: false, error: { message: 'Sound name is invalid.' } }),
      created: ['one'], alerts: [['Error', 'Sound name is invalid.']], discarded: ['file-one.mp3'],
    },
    {
      name: 'a font whose upload gives nothing: the fallback "Failed to upload font."',
      page: [fontStore, 'fonts', fontHandlers], uploadFiles: async () => [], files: ['a.ttf', 'b.ttf'],
      created: [], alerts: [['Error', 'Failed to upload font.']], discarded: [],
    },
    {
      name: 'an image the service refuses: the alert names the refusal, the run stops',
      page: [imageStore, 'images', imageHandlers], files: ['a.png', 'b.png'],
      create: async () => ({ valid: false, error: { message: 'Image is invalid.' } }),
      created: ['a'], alerts: [['Error', 'Image is invalid.']], discarded: [],
    },
    {
      name: 'an image whose import throws: the thrown message',
      page: [imageStore, 'images', imageHandlers], files: ['a.png', 'b.png'],
      create: async () => { throw new Error('The file is not an image.'); },
      created: ['a'], alerts: [['Error', 'The file is not an image.']], discarded: [],
    },
    {
      name: 'a dropped name outside the endings: nothing is uploaded, the check message',
      page: [soundStore, 'sounds', soundHandlers], uploadFiles: decodeFails(''), files: ['a.mp3', 'notes.txt'],
      created: [], alerts: [['Unsupported Format', 'The audio file format is not supported. Please use MP3, WAV, or OGG (Windows only) files.']], discarded: [],
    },
  ];
  for (const c of cases) {
    const [pageStore, type, handlers] = c.page;
    const { deps, log } = pageDeps(pageStore, type, { uploadFiles: c.uploadFiles, create: c.create });
    await handlers.handleFilesDropped(deps, dropped(c.files));
    assert.deepEqual(log.created.map(([, name]) => name), c.created, c.name);
    assert.ok(log.created.every(([, , parent]) => parent === 'f1'), c.name);
    assert.deepEqual(log.alerts, c.alerts, c.name);
    assert.deepEqual(log.discarded, c.discarded, c.name);
    assert.deepEqual(deps.store.getState().pendingUploads, [], c.name);
    if (c.created.length > 0) assert.ok(log.placeholders.size > 0, c.name);
  }
});

test('picking: one bad name stops the whole pick; the Root group uploads to the top level without placeholders', async () => {
  const bad = pageDeps(fontStore, 'fonts', { uploadFiles: async () => assert.fail('nothing is uploaded'), pick: async () => [file('a.ttf'), file('b.txt')] });
  await fontHandlers.handleUploadClick(bad.deps, { detail: { groupId: 'f1' } });
  assert.deepEqual(bad.log.alerts, [['Warning', 'Invalid file format. Please upload a font file (.ttf, .otf, .woff, .woff2, .ttc, or .eot)']]);

  const root = pageDeps(fontStore, 'fonts', { uploadFiles: async ([f]) => upload(f, { fontName: 'Quill' }), pick: async () => [file('Quill.TTF')] });
  await fontHandlers.handleUploadClick(root.deps, { detail: { groupId: '_root' } });
  assert.deepEqual(root.log.created, [['createFont', 'Quill', undefined]]);
  assert.equal(root.log.placeholders.size, 0);
});
