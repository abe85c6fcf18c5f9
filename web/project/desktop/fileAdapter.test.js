// The desktop file adapter and the file service's records over the real host
// (--bridge-stdio): files under new ids in "files", folder names that URL and
// header encoding must keep literal, the URL cache, refusals before any path
// is built, and writes outside the granted folder.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import path from 'node:path';
import { startBridgeStdio, tempDir } from '../../../tests/e2e/lib/host.js';
import { toHostFileUrl } from '../../host/hostCommands.js';
import { createDesktopFileAdapter, PROJECT_FILE_BY_ID_UNSUPPORTED } from './fileAdapter.js';
import { createFileService, INVALID_FONT_PARAMETERS } from '../files/fileService.js';

// Names a path must survive through the write header and the asset URL.
const AWKWARD = `Tale "quoted" it's %27 #1? [x] — Märchen 物語 ${'long '.repeat(12).trim()}`;

let host;
let granted;
let outside;
let calls;
before(() => {
  granted = tempDir('qz-files-');
  outside = tempDir('qz-files-outside-');
  host = startBridgeStdio({ grant: [granted.dir] });
});
after(async () => {
  await host.close();
  granted.remove();
  outside.remove();
});

function adapterOverHost() {
  calls = [];
  const invoke = (cmd, args, extra) => {
    calls.push(cmd);
    return host.invoke(cmd, args, extra);
  };
  return createDesktopFileAdapter({ invoke, toHostFileUrl: (p) => toHostFileUrl(p, 'asset', { transport: 'ipc' }) });
}

function sequence(...ids) {
  let i = 0;
  return () => ids[i++];
}

test('a stored file lives under its new id in "files", whatever the folder and file are called', async () => {
  const projectPath = path.join(granted.dir, AWKWARD);
  mkdirSync(projectPath);
  const adapter = adapterOverHost();
  const bytes = new TextEncoder().encode('first bytes');
  const file = new File([bytes], '../../escape "me".png', { type: 'image/png' });
  const stored = await adapter.storeFile({ file, projectPath, idGenerator: sequence('fileA1'), getCurrentReference: () => assert.fail('not used') });
  const onDisk = path.join(projectPath, 'files', 'fileA1');
  assert.deepEqual(stored, { fileId: 'fileA1', downloadUrl: `asset://localhost/${encodeURIComponent(onDisk)}` });
  assert.deepEqual(readFileSync(onDisk), Buffer.from(bytes));
  assert.deepEqual(readdirSync(path.join(projectPath, 'files')), ['fileA1'], 'the uploaded name reaches no path');

  // A deleted "files" folder is made again; the bytes given win over the file's.
  rmSync(path.join(projectPath, 'files'), { recursive: true });
  const again = await adapter.storeFile({ file, bytes: Uint8Array.of(1, 2, 3), projectPath, idGenerator: sequence('fileA2') });
  assert.equal(again.fileId, 'fileA2');
  assert.deepEqual([...readFileSync(path.join(projectPath, 'files', 'fileA2'))], [1, 2, 3]);
  assert.equal(calls.filter((c) => c === 'plugin:path|join').length, 3, 'the "files" path is joined once per project');
});

test('file URLs of the current project are checked, cached and built without touching the disk', async () => {
  const projectPath = path.join(granted.dir, 'cached');
  const adapter = adapterOverHost();
  const reference = { projectPath, cacheKey: 'proj-1' };
  const getCurrentReference = () => reference;
  const first = await adapter.getFileContent({ fileId: ' img_01 ', getCurrentReference });
  assert.deepEqual(first, { url: `asset://localhost/${encodeURIComponent(path.join(projectPath, 'files', 'img_01'))}` });
  const before = calls.length;
  assert.deepEqual(await adapter.getFileContent({ fileId: 'img_01', getCurrentReference }), first);
  assert.equal(calls.length, before, 'the second call asks the host nothing');
  assert.equal(existsSync(path.join(projectPath, 'files', 'img_01')), false, 'existence is not tested');

  const stored = await adapter.storeFile({ file: new File(['x'], 'x.txt'), idGenerator: sequence('new_one'), getCurrentReference });
  const afterStore = calls.length;
  assert.deepEqual(await adapter.getFileContent({ fileId: 'new_one', getCurrentReference }), { url: stored.downloadUrl });
  assert.equal(calls.length, afterStore, 'a stored file is remembered under the current project');

  for (const bad of ['../project.db', 'a/b', '', 'undefined?x', 'x'.repeat(129), 42, null]) {
    calls.length = 0;
    await assert.rejects(adapter.getFileContent({ fileId: bad, getCurrentReference }), { message: 'Project file id is invalid.' }, String(bad));
    assert.deepEqual(calls, [], 'no path is built for a bad id');
  }
  await assert.rejects(adapter.storeFile({ file: new File(['x'], 'x'), projectPath, idGenerator: () => '../evil' }), { message: 'Project file id is invalid.' });
  assert.equal(existsSync(path.join(granted.dir, 'evil')), false);
  await assert.rejects(adapter.getFileByProjectId({ projectId: 'p', fileId: 'f' }), { message: PROJECT_FILE_BY_ID_UNSUPPORTED });
  assert.equal(adapter.continueOnUploadError, false);
});

test('records carry the digest, size and type of the stored bytes; a write outside the scope makes none', async () => {
  const projectPath = path.join(granted.dir, 'records');
  const adapter = adapterOverHost();
  const noProject = () => {
    throw new Error('Project reference not initialized. Call ensureRepository() first.');
  };
  const service = createFileService({ idGenerator: sequence('rec1', 'rec2', 'rec3', 'rec4', 'rec5'), fileAdapter: adapter, getCurrentReference: noProject });
  const text = 'plain notes\n';
  const digest = createHash('sha256').update(text).digest('hex');
  const stored = await service.storeFileForProject({ projectId: 'p1', projectPath, file: new File([text], 'notes.txt', { type: 'text/plain' }) });
  assert.deepEqual(stored.fileRecord, { id: 'rec1', mimeType: 'text/plain', size: 12, sha256: digest });
  const untyped = await service.storeFileForProject({ projectPath, file: new File([new Uint8Array(0)], 'blank') });
  assert.deepEqual(untyped.fileRecord, { id: 'rec2', mimeType: 'application/octet-stream', size: 0, sha256: createHash('sha256').digest('hex') });

  const converted = await service.storeFileForProject({ projectPath, file: new File(['original'], 'icon.png', { type: 'image/png' }), bytes: Uint8Array.of(7, 7) });
  assert.deepEqual(converted.fileRecord, { id: 'rec3', mimeType: 'image/png', size: 2, sha256: createHash('sha256').update(Buffer.from([7, 7])).digest('hex') },
    'the record describes the bytes stored');

  await assert.rejects(service.storeFile({ file: new File(['x'], 'x.txt') }), { message: /Project reference not initialized/ });
  await assert.rejects(service.uploadFiles([new File(['x'], 'x.txt')]), { message: /Project reference not initialized/ });

  const forbidden = path.join(outside.dir, 'never picked');
  await assert.rejects(service.storeFileForProject({ projectPath: forbidden, file: new File(['x'], 'x.txt') }), (err) => {
    assert.match(String(err), /forbidden path/);
    return true;
  });
  assert.equal(existsSync(forbidden), false);

  await assert.rejects(service.loadFontFile({ fontName: 'Title', fileId: 'undefined' }), { message: INVALID_FONT_PARAMETERS });
  await assert.rejects(service.loadFontFile({ fontName: '', fileId: 'abc' }), { message: INVALID_FONT_PARAMETERS });
  await assert.rejects(service.getFileByProjectId('p1', 'rec1'), { message: PROJECT_FILE_BY_ID_UNSUPPORTED });
});
