// A release holds what its story plays and nothing kept only for the editor.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { collectUsedResourceIds, findItemUsage, pruneProjectDataToUsedIds } from './usage.js';
import { toEngineProjectData } from './engineData.js';
import { collectScenesAssets, getLinkedSceneIds } from './preload.js';
import { buildDomainState } from './domainState.js';
import { smallDocument } from './fixtures.testdata.js';

/** The small project with a masked fade, an extra scene reached only by a line jump and a layout preview. */
function project() {
  const doc = smallDocument();
  doc.files.items.fmask = { id: 'fmask', mimeType: 'image/png', size: 5, sha256: 'm' };
  doc.files.tree.push({ id: 'fmask' });
  doc.images.items.maskImg = { id: 'maskImg', type: 'image', name: 'Mask', fileId: 'fmask' };
  doc.images.tree.push({ id: 'maskImg' });
  doc.animations.items.FADE = { id: 'FADE', type: 'animation', name: 'Fade', animation: { type: 'transition', mask: { kind: 'single', imageId: 'maskImg' } } };
  doc.animations.tree.push({ id: 'FADE' });
  const l1 = doc.scenes.items.intro.sections.items.s1.lines.items.l1.actions;
  l1.background = { ...l1.background, animations: 'FADE' };
  // "lost" is reached only through a jump to one of its lines
  doc.scenes.items.later.sections.items.s9.lines.items.l9.actions.jumpToLine = { sectionId: 's0', lineId: 'l0' };
  // the layout editor's sample speaker is not part of the game
  doc.layouts.items.nvlbox.preview = { dialogue: { character: { resourceId: 'c2' }, text: 'Hello' } };
  return doc;
}

function release(doc) {
  const usage = collectUsedResourceIds(doc);
  const data = toEngineProjectData(pruneProjectDataToUsedIds(doc, usage));
  return { usage, data };
}

test('a release holds what the story plays and nothing only the editor shows', () => {
  const { usage, data } = release(project());
  const cases = [
    ['a plain-string animations value keeps the animation', usage.usedIds.animations.includes('FADE'), true],
    ['and its mask image', usage.usedIds.images.includes('maskImg'), true],
    ['a jump to a line of another section keeps its scene', usage.story.sceneIds.includes('lost'), true],
    ['and that section', Object.hasOwn(data.story.scenes.lost?.sections ?? {}, 's0'), true],
    ['and what it shows', usage.usedIds.images.includes('unusedImage'), true],
    ['a preview-only character is dropped', usage.usedIds.characters.includes('c2'), false],
  ];
  for (const [name, actual, expected] of cases) assert.equal(actual, expected, name);
  assert.deepEqual(usage.usedIds.sprites, ['hero'], 'the sprite of l9 only');
  assert.deepEqual(usage.fileIds.sort(), ['fbg', 'fbutton', 'ffont', 'fhero', 'fmask', 'fmusic', 'fsprite', 'funused'].sort());
  // the files the player preloads are all in the release; "hero" names both an
  // image and a sprite, and the player draws the sprite's file
  const preloaded = collectScenesAssets(data, usage.story.sceneIds).map((asset) => asset.url);
  assert.deepEqual([...new Set(preloaded)].sort(), usage.fileIds.filter((id) => id !== 'fhero').sort());
});

test('preload follows plain-string animations and jumps to lines', () => {
  const data = toEngineProjectData(project());
  assert.ok(collectScenesAssets(data, ['intro']).some((asset) => asset.url === 'fmask'), 'the mask of the fade');
  assert.deepEqual(getLinkedSceneIds(data, 'later'), ['lost']);
});

test('usage warnings see a plain-string animations value and the layout preview', () => {
  const state = buildDomainState({ repositoryState: project() });
  assert.deepEqual(findItemUsage({ state, itemId: 'FADE', checkTargets: ['scenes'] }).inProps, { lines: [{ property: 'animations' }] });
  assert.deepEqual(findItemUsage({ state, itemId: 'maskImg', checkTargets: ['scenes'] }).inProps, { animations: [{ property: 'mask' }] });
  assert.equal(findItemUsage({ state, itemId: 'c2', checkTargets: ['layouts'] }).isUsed, true, 'the editor still warns');
});

test('the released story plays a jump to a line of another scene', async () => {
  const { startStory } = await import('../../../tests/js/lib/engineStory.js');
  const { data } = release(project());
  const warnings = [];
  const warn = console.warn;
  console.warn = (...parts) => warnings.push(parts.join(' '));
  try {
    const story = startStory({ projectData: data });
    story.engine.handleActions({ jumpToLine: { sectionId: 's0', lineId: 'l0' } });
    assert.deepEqual(story.pointer(), { sectionId: 's0', lineId: 'l0' });
  } finally {
    console.warn = warn;
  }
  assert.deepEqual(warnings, []);
});
