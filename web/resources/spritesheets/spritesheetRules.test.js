import { test } from 'node:test';
import assert from 'node:assert/strict';
import { MESSAGES, buildSpritesheetData, checkDroppedPair, clipButtons, initialDialogValues, spritesheetDetailFields, withClipFps } from './spritesheetRules.js';

const named = (...names) => names.map((name) => ({ name }));

test('a drop imports exactly one PNG and one JSON, whatever the case of their endings', () => {
  const cases = [
    [named('sheet.PNG', 'sheet.Json'), true],
    [named('a.png', 'b.png'), false],
    [named('a.png', 'a.json', 'b.json'), false],
    [named('a.png'), false],
    [named('a.json', 'b.json'), false],
  ];
  for (const [files, ok] of cases) {
    const got = checkDroppedPair(files);
    assert.deepEqual(got.error === undefined, ok, files.map((f) => f.name).join());
    if (!ok) assert.equal(got.error, MESSAGES.pair);
  }
});

test('clip buttons: loop text and the rate as formatFps writes it', () => {
  const buttons = clipButtons({ walk: { frames: [0, 1, 2], fps: 12.5, loop: true }, jump: { frames: [3], animationSpeed: 0.2, loop: false } }, 'jump');
  assert.deepEqual(buttons.map((b) => [b.name, b.loopText, b.line, b.stateClass]), [
    ['walk', 'Loop', '3 frames • 12.5 fps', 'plain'],
    ['jump', 'Once', '1 frames • 12 fps', 'selected'],
  ]);
  assert.deepEqual(withClipFps({ walk: { frames: [0], animationSpeed: 0.4 } }, 'walk', 12.5), { walk: { frames: [0], fps: 12.5 } });
  assert.deepEqual(withClipFps({ walk: { frames: [0] } }, '__proto__', 3), { walk: { frames: [0] } });
});

test('saving: an edit without new files keeps image, atlas and sizes; an import and an upload win; rates by the clip rule', () => {
  const item = {
    name: 'Hero', fileId: 'f-old', thumbnailFileId: 't-old', jsonData: { frames: { a: {}, b: {} }, meta: { size: { w: 64, h: 32 } } },
    animations: { idle: { frames: [0, 1], animationSpeed: 0.5, loop: true } }, width: 32, height: 32,
  };
  const kept = buildSpritesheetData({ values: { name: ' Hero ', description: '', tagIds: [], width: 32, height: '32.4' }, item });
  assert.deepEqual(kept, {
    name: 'Hero', description: '', tagIds: [], fileId: 'f-old', width: 32, height: 32, jsonData: item.jsonData,
    animations: { idle: { frames: [0, 1], loop: true, fps: 30 } }, thumbnailFileId: 't-old', sheetWidth: 64, sheetHeight: 32, frameCount: 2,
  });
  const importData = { jsonData: { frames: { x: {} }, meta: {} }, animations: { run: { frames: [0], fps: 24, loop: true } }, sheetWidth: 10, sheetHeight: 5, frameCount: 1 };
  const upload = { fileId: 'f-new', thumbnailFileId: 't-new', dimensions: { width: 99, height: 99 } };
  const replaced = buildSpritesheetData({ values: { name: 'Hero', width: '', height: 0 }, item, importData, upload, draftAnimations: { run: { frames: [0], fps: 12.5, loop: true } } });
  assert.deepEqual([replaced.fileId, replaced.thumbnailFileId, replaced.jsonData, replaced.animations, replaced.sheetWidth, replaced.frameCount, 'width' in replaced, 'height' in replaced],
    ['f-new', 't-new', importData.jsonData, { run: { frames: [0], fps: 12.5, loop: true } }, 10, 1, false, false]);
});

test('dialog values: the form wins for the name, the import wins for the size; detail sizes fall back to the atlas', () => {
  const importData = { suggestedName: 'walk', defaultWidth: 48, defaultHeight: 64 };
  assert.deepEqual(initialDialogValues({ values: { name: 'Typed', width: 10 }, importData }), { name: 'Typed', description: '', tagIds: [], width: 48, height: 64 });
  assert.deepEqual(initialDialogValues({ pngFile: { name: 'hero.png' } }).name, 'hero');
  const fields = spritesheetDetailFields({ jsonData: { frames: { a: {} }, meta: { size: { w: 8, h: 4 } } }, animations: {} });
  const value = (label) => fields.find((f) => f.label === label)?.value;
  assert.deepEqual([value('Sheet Size'), value('Frames'), value('Animations'), value('Default Size')], ['8 × 4', '1', '', '']);
});
