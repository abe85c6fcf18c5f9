// What playing and releasing an unchanged template reaches: the title leads to
// the prologue, which speaks through the ADV box with the Default Control; the
// menu, its pages and the files they show come along.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { collectUsedResourceIds, normalizeRepositoryState, rescaleRepositoryToResolution, toEngineProjectData } from '../../web/project/model/index.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const state = normalizeRepositoryState(JSON.parse(readFileSync(path.join(here, 'repository.json'), 'utf8')));
const byName = (coll, type) => Object.fromEntries(Object.values(coll.items).filter((i) => i.type === type).map((i) => [i.name, i]));
const scenes = byName(state.scenes, 'scene');
const layouts = byName(state.layouts, 'layout');
const control = byName(state.controls, 'control')['Default Control'];

test('the prologue is reachable from the title, and so are the menu, its pages and the control', () => {
  const usage = collectUsedResourceIds(state);
  assert.equal(usage.story.initialSceneId, scenes.Title.id);
  assert.deepEqual([...usage.story.sceneIds].sort(), [scenes.Title.id, scenes.Prologue.id].sort());
  const lineCount = Object.values(scenes).reduce((n, s) => n + Object.values(s.sections.items).reduce((m, sec) => m + Object.keys(sec.lines.items).length, 0), 0);
  assert.equal(usage.story.lineIds.length, lineCount);

  const used = new Set(usage.usedIds.layouts);
  for (const name of ['Title', 'Default ADV', 'Dialogue Menu', 'Menu Page', 'Save', 'Load', 'Options', 'Confirm go to title']) {
    assert.ok(used.has(layouts[name].id), `${name} is used`);
  }
  for (const name of ['Default NVL', 'Default Choice']) assert.ok(!used.has(layouts[name].id), `${name} is not used by the story`);
  assert.deepEqual(usage.usedIds.controls, [control.id]);

  const files = new Set(usage.fileIds);
  const images = byName(state.images, 'image');
  for (const name of ['title_background', 'menu_background', 'dialogue_box', 'confirm_box', 'slot_idle', 'slider_thumb']) {
    assert.ok(files.has(images[name].fileId), `${name} ships`);
  }
  assert.ok(files.has(byName(state.fonts, 'font').sample_font.fileId), 'the font ships');
  assert.ok(!files.has(images.dialogue_box_nvl.fileId), 'the unused NVL box does not');
});

test('in the engine data the story starts at Title and the prologue uses the ADV box and the control', () => {
  const data = toEngineProjectData(rescaleRepositoryToResolution(state, { width: 1280, height: 720 }));
  assert.deepEqual(data.screen, { width: 1280, height: 720, backgroundColor: '#000000' });
  assert.equal(data.story.initialSceneId, scenes.Title.id);
  const [section] = Object.values(data.story.scenes[scenes.Prologue.id].sections);
  assert.equal(section.lines.length, 5);
  const first = section.lines[0].actions;
  assert.deepEqual(first.dialogue.ui, { resourceId: layouts['Default ADV'].id });
  assert.equal(first.dialogue.mode, 'adv');
  assert.equal(first.control.resourceId, control.id);
  for (const l of Object.values(layouts)) assert.ok(data.resources.layouts[l.id]?.elements.length > 0, l.name);
  assert.ok(data.resources.controls[control.id].elements.length === 1);
  assert.deepEqual(Object.keys(data.resources.controls[control.id].keyboard ?? {}).sort(), ['ctrl', 'enter', 'space']);
});
