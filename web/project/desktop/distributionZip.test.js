// The release ZIP hand-off through the real host (--bridge-stdio with queued
// dialog answers): a project made from the template, its files as the assets,
// the archive read back with Python's zipfile.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { startBridgeStdio, startServeTest, tempDir } from '../../../tests/e2e/lib/host.js';
import { quietLogger } from '../../../tests/js/lib/projectFixtures.js';
import { createFilePicker } from '../../host/filePicker.js';
import { createDistributionZipHandoff } from './distributionZip.js';
import { createDesktopStorageAdapter } from './storageAdapter.js';
import { servedFetchFrom } from '../../../tests/js/lib/hostRoads.js';

const files = JSON.parse(readFileSync(new URL('../../../templates/default/files/files.json', import.meta.url), 'utf8')).files;

let host;
let folder;
let projectPath;
let picked;
before(async () => {
  folder = tempDir('qz-zip-');
  picked = path.join(folder.dir, 'picked release.zip');
  projectPath = path.join(folder.dir, 'project');
  mkdirSync(projectPath);
  host = startBridgeStdio({ grant: [projectPath], args: ['--test-hooks', '--test-dialog-answer', picked, '--test-dialog-answer', ''] });
  const served = await startServeTest();
  try {
    const fetchServed = servedFetchFrom(served);
    await createDesktopStorageAdapter({ invoke: host.invoke, fetch: fetchServed, logger: quietLogger, creatorVersion: 1 })
      .initializeProject({ projectId: 'zipped', projectPath, template: 'default' });
  } finally {
    await served.close();
  }
});
after(async () => {
  await host?.close();
  folder?.remove();
});

function recordingLogger() {
  const lines = { warn: [], info: [], error: [] };
  return { lines, warn: (...a) => lines.warn.push(a), info: (...a) => lines.info.push(a), error: (...a) => lines.error.push(a), log() {}, debug() {} };
}

/** Entry names and whether every member reads back with its CRC intact. */
function readZip(file) {
  const script = 'import json,sys,zipfile\nz=zipfile.ZipFile(sys.argv[1])\nprint(json.dumps({"names":z.namelist(),"bad":z.testzip()}))';
  const r = spawnSync('python3', ['-c', script, file], { encoding: 'utf8' });
  assert.equal(r.status, 0, r.stderr);
  return JSON.parse(r.stdout);
}

const projectData = { resources: {}, story: { initialSceneId: null }, screen: { width: 1280, height: 720 } };
const reference = () => ({ projectPath });

test('a file that is gone is left out with one warning; the archive reads back whole', async () => {
  const [kept, gone, other] = files;
  rmSync(path.join(projectPath, 'files', gone));
  const logger = recordingLogger();
  const zip = createDistributionZipHandoff({ invoke: host.invoke, logger });
  const outputPath = path.join(projectPath, 'release one.zip');
  const result = await zip.createDistributionZipStreamedToPath({
    projectData,
    fileEntries: [{ id: kept, mimeType: 'image/png' }, { id: gone, mimeType: 'image/png' }, { id: other }],
    outputPath,
    staticFiles: { indexHtml: '<!doctype html><title>game</title>', mainJs: 'console.log(1)' },
    getCurrentReference: reference,
  });
  assert.equal(result, outputPath);
  assert.deepEqual(logger.lines.warn, [[`Skipping missing file during export: ${gone}`]]);
  assert.equal(logger.lines.info.length, 1);
  assert.equal(logger.lines.info[0][0], '[export.bundle.size]');
  assert.equal(logger.lines.info[0][1].assetCount, 2);
  const read = readZip(outputPath);
  assert.deepEqual(read, { names: ['package.bin', 'index.html', 'main.js'], bad: null });
});

test('an asset id that could leave "files" fails the export and writes nothing', async () => {
  const zip = createDistributionZipHandoff({ invoke: host.invoke, logger: recordingLogger() });
  const outputPath = path.join(projectPath, 'refused.zip');
  for (const id of ['../project.db', '', 'a/b', undefined]) {
    await assert.rejects(
      zip.createDistributionZipStreamedToPath({ projectData, fileEntries: [{ id: files[0] }, { id }], outputPath, getCurrentReference: reference }),
      { message: 'Project file id is invalid.' },
      String(id),
    );
  }
  assert.equal(existsSync(outputPath), false);
});

test('through the save dialog: the picked path is written; a cancelled dialog gives null', async () => {
  const logger = recordingLogger();
  const zip = createDistributionZipHandoff({ invoke: host.invoke, logger });
  const filePicker = createFilePicker({ invoke: host.invoke });
  const args = { projectData, fileEntries: [{ id: files[0], mimeType: 'image/png' }], zipName: 'release', filePicker, getCurrentReference: reference };
  assert.equal(await zip.createDistributionZipStreamed(args), picked);
  assert.deepEqual(readZip(picked), { names: ['package.bin'], bad: null });
  assert.equal(await zip.createDistributionZipStreamed(args), null);
  assert.deepEqual(logger.lines.error, []);
});

test('an export of 100 files is one host call; the files that are gone are named in its answer', async () => {
  const ids = Array.from({ length: 100 }, (_, i) => `bulk${String(i).padStart(3, '0')}`);
  for (const id of ids) writeFileSync(path.join(projectPath, 'files', id), `file ${id}`);
  const gone = [ids[7], ids[93]];
  for (const id of gone) rmSync(path.join(projectPath, 'files', id));
  const calls = [];
  const invoke = (cmd, args) => {
    calls.push(cmd);
    return host.invoke(cmd, args);
  };
  const logger = recordingLogger();
  const zip = createDistributionZipHandoff({ invoke, logger });
  const outputPath = path.join(projectPath, 'hundred.zip');
  await zip.createDistributionZipStreamedToPath({
    projectData, fileEntries: ids.map((id) => ({ id, mimeType: 'text/plain' })), outputPath, getCurrentReference: reference,
  });
  assert.deepEqual(calls, ['create_distribution_zip_streamed']);
  assert.deepEqual(logger.lines.warn, gone.map((id) => [`Skipping missing file during export: ${id}`]));
  assert.equal(logger.lines.info[0][1].assetCount, 98);
  assert.equal(Object.hasOwn(logger.lines.info[0][1], 'missingAssetIds'), false, 'the logged statistics are the archive\'s alone');
  assert.deepEqual(readZip(outputPath), { names: ['package.bin'], bad: null });
});
