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

// Text the author typed is data: names and texts that look like template
// syntax are shown as typed in the released story, which plays through them.
const HOSTILE_TEXTS = ['#{1}', '${now()}', '\\${x}', '#{', '}', 'Use key #{1}', 'email me at a#{b}c', 'Agent #{7}'];

function hostileStory(text, { extraLine } = {}) {
  const repositoryState = state();
  const scenes = repositoryState.scenes.items;
  const prologue = Object.values(scenes).find((s) => s.name === 'Prologue');
  prologue.name = `Prologue ${text}`;
  const section = Object.values(prologue.sections.items)[0];
  section.name = `Section ${text}`;
  const ui = byName(repositoryState.layouts, 'layout')['Default ADV'].id;
  const choiceUi = byName(repositoryState.layouts, 'layout')['Default Choice']?.id
    ?? Object.values(repositoryState.layouts.items).find((l) => l.layoutType === 'choice').id;
  repositoryState.characters.items.hostile = { id: 'hostile', type: 'character', name: text, sprites: { items: {}, tree: [] } };
  repositoryState.characters.tree.push({ id: 'hostile', children: [] });
  const ids = section.lines.tree.map((n) => n.id);
  const control = section.lines.items[ids[0]].actions.control;
  section.lines.items[ids[0]].actions = { dialogue: { ui: { resourceId: ui }, mode: 'adv', content: [{ text }], character: { name: text } }, control };
  section.lines.items[ids[1]].actions = {
    dialogue: { ui: { resourceId: ui }, mode: 'adv', content: [{ text: `said ${text}` }], characterId: 'hostile' },
    choice: { resourceId: choiceUi, items: [{ content: text, events: { click: { actions: { nextLine: {} } } } }] },
  };
  if (extraLine) section.lines.items[ids[2]].actions = extraLine;
  return { repositoryState, sceneId: prologue.id, sectionName: section.name, sceneName: prologue.name };
}

const textsOf = (nodes, out = []) => {
  for (const n of nodes ?? []) {
    if (typeof n?.content === 'string') out.push(n.content);
    if (Array.isArray(n?.content)) out.push(n.content.map((s) => s?.text ?? '').join(''));
    textsOf(n?.children, out);
  }
  return out;
};

test('hostile names and texts play as typed in a release: speaker, character, dialogue and choice', async () => {
  const { startStory } = await import('../../tests/js/lib/engineStory.js');
  for (const text of HOSTILE_TEXTS) {
    const { repositoryState, sceneId } = hostileStory(text);
    const { projectData } = releaseBuild({ repositoryState });
    projectData.story.initialSceneId = sceneId;
    const story = startStory({ projectData });
    const first = textsOf(story.last().elements);
    assert.ok(first.filter((t) => t === text).length >= 2, `${text}: speaker name and line as typed, got ${JSON.stringify(first)}`);
    story.engine.handleActions({ nextLine: {} });
    story.engine.handleActions({ nextLine: {} });
    const second = textsOf(story.last().elements);
    assert.ok(second.includes(`said ${text}`), `${text}: second line, got ${JSON.stringify(second)}`);
    assert.ok(second.filter((t) => t === text).length >= 2, `${text}: character name and choice as typed, got ${JSON.stringify(second)}`);
    assert.ok(!second.some((t) => /\d{13}/.test(t)), `${text}: nothing evaluated`);
  }
});

test('a release whose story would stop at a line is refused with the line and the reason', () => {
  const { repositoryState, sceneName, sectionName } = hostileStory('#{1}', {
    extraLine: { updateVariable: { id: 'u', operations: [{ variableId: 'v', op: 'set', value: 'key #{1}' }] } },
  });
  assert.throws(() => releaseBuild({ repositoryState }), (err) => err.code === 'story_not_renderable'
    && err.message.startsWith(`The story cannot be played past line 3 of section "${sectionName}" in scene "${sceneName}": Render Error: Path reference '#{1}'`)
    && err.message.endsWith("Change that line's actions and export again."));
});
