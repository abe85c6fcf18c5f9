// The release build of the default template: engine data reduced to what the
// story reaches, the file entries the ZIP packs and the instructions.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { normalizeRepositoryState, rescaleRepositoryToResolution } from '../project/model/index.js';
import { releaseBuild } from './releaseBuild.js';

const template = JSON.parse(readFileSync(new URL('../../templates/default/repository.json', import.meta.url), 'utf8'));
const state = () => rescaleRepositoryToResolution(normalizeRepositoryState(structuredClone(template)), { width: 1280, height: 720 });
const byName = (coll, type) => Object.fromEntries(Object.values(coll.items).filter((i) => i.type === type).map((i) => [i.name, i]));

test('the template releases what its story reaches, one typed entry per used file', () => {
  const repositoryState = state();
  const { projectData, fileEntries, instructions, usage } = releaseBuild({ repositoryState, appVersion: '2.1.0', namespace: 'tmpl' });
  assert.deepEqual(projectData.screen, { width: 1280, height: 720, backgroundColor: '#000000' });
  const layouts = byName(repositoryState.layouts, 'layout');
  assert.ok(projectData.resources.layouts[layouts['Default ADV'].id], 'the ADV box ships');
  assert.equal(projectData.resources.layouts[layouts['Default NVL'].id], undefined, 'the unused NVL box does not');
  const images = byName(repositoryState.images, 'image');
  const ids = fileEntries.map((e) => e.fileId);
  assert.deepEqual(ids, usage.fileIds);
  assert.equal(new Set(ids).size, ids.length);
  assert.ok(!ids.includes(images.dialogue_box_nvl.fileId));
  const font = byName(repositoryState.fonts, 'font').sample_font.fileId;
  for (const entry of fileEntries) {
    assert.equal(entry.mimeType, repositoryState.files.items[entry.fileId].mimeType, entry.fileId);
  }
  assert.ok(fileEntries.some((e) => e.fileId === font && e.mimeType === 'font/ttf'));
  assert.deepEqual(instructions, {
    projectData,
    bundleMetadata: { bundler: { appName: 'quillmere-creator-client', appVersion: '2.1.0' }, project: { namespace: 'tmpl', name: '' } },
  });
  // the instructions travel as JSON text: nothing in them may be lost on the way
  assert.deepEqual(JSON.parse(JSON.stringify(instructions)), instructions);
});

test('a font stored under an alias ships under its canonical type; unknown types and missing records ship untyped', () => {
  const repositoryState = state();
  const font = byName(repositoryState.fonts, 'font').sample_font.fileId;
  const image = byName(repositoryState.images, 'image').title_background.fileId;
  repositoryState.files.items[font].mimeType = 'application/x-font-woff';
  repositoryState.files.items[image].mimeType = '';
  const { fileEntries } = releaseBuild({ repositoryState });
  const entry = (id) => fileEntries.find((e) => e.fileId === id);
  assert.deepEqual(entry(font), { fileId: font, mimeType: 'font/woff' });
  assert.deepEqual(entry(image), { fileId: image });
  repositoryState.files.items[font].mimeType = 'font/x-made-up';
  delete repositoryState.files.items[image];
  const again = releaseBuild({ repositoryState }).fileEntries;
  assert.deepEqual(again.find((e) => e.fileId === font), { fileId: font });
  assert.deepEqual(again.find((e) => e.fileId === image), { fileId: image });
});

test('a release without a resolution fails with the model\'s message and builds nothing', () => {
  assert.throws(() => releaseBuild({ repositoryState: normalizeRepositoryState(structuredClone(template)) }), /resolution/);
});
