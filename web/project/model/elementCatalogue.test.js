import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  ELEMENT_TEMPLATES, DEFAULT_TRANSFORM_VALUES, createElementFromCreateType, getElementTypeDefinition, getElementFamily,
  supportsHorizontalResize, supportsVerticalResize, getResizeHandles, canResizeElementWidth, canResizeElementHeight,
  getResizableEdges, isImmediatePersistField, BASE_CAPABILITIES,
} from './elementCatalogue.js';

const T = DEFAULT_TRANSFORM_VALUES;
const HD = { width: 1920, height: 1080 };
const SMALL = { width: 1280, height: 720 };
const text = (wordWrapWidth, align = 'left') => ({ text: 'text', textStyle: { wordWrapWidth, align } });

// [create type, resolution, expected template]
const TABLE = [
  ['container', HD, { ...T, type: 'container', name: 'Container', direction: 'absolute', gapX: 0, gapY: 0 }],
  ['sprite', HD, { ...T, type: 'sprite', name: 'Sprite', aspectRatioLock: 1, width: 0, height: 0 }],
  ['particle', HD, { ...T, type: 'particle', name: 'Particle', width: 0, height: 0 }],
  ['spritesheet-animation', HD, { ...T, type: 'spritesheet-animation', name: 'Spritesheet Animation', width: 0, height: 0 }],
  ['text', HD, { ...T, type: 'text', name: 'Text', text: 'text', textStyle: { align: 'left' } }],
  ['slider', HD, { ...T, type: 'slider', name: 'Slider', width: 400, height: 20, direction: 'horizontal', min: 0, max: 100, step: 1, initialValue: 0 }],
  ['slider-horizontal', SMALL, { ...T, type: 'slider', name: 'Slider', width: 400, height: 20, direction: 'horizontal', min: 0, max: 100, step: 1, initialValue: 0 }],
  ['slider-vertical', SMALL, { ...T, type: 'slider', name: 'Slider', width: 20, height: 400, direction: 'vertical', min: 0, max: 100, step: 1, initialValue: 0 }],
  ['fragment-ref', HD, { ...T, type: 'fragment-ref', name: 'Fragment' }],
  ['text-dialogue-content', SMALL, { ...T, type: 'text-revealing-ref-dialogue-content', name: 'Text (Dialogue Content)', ...text(300) }],
  ['text-character-name', SMALL, { ...T, type: 'text-ref-character-name', name: 'Text (Character Name)', ...text(300) }],
  ['container-dialogue-line', HD, { ...T, type: 'container-ref-dialogue-line', name: 'Container (Dialogue Line)', direction: 'absolute', width: 1640, height: 120 }],
  ['container-dialogue-line', SMALL, { ...T, type: 'container-ref-dialogue-line', name: 'Container (Dialogue Line)', direction: 'absolute', width: 1093, height: 80 }],
  ['text-dialogue-line-character-name', HD, { ...T, type: 'text-ref-dialogue-line-character-name', name: 'Text (Line Character Name)', $when: 'line.characterName', width: 280, height: 40, ...text(300) }],
  ['text-dialogue-line-character-name', SMALL, { ...T, type: 'text-ref-dialogue-line-character-name', name: 'Text (Line Character Name)', $when: 'line.characterName', width: 187, height: 27, ...text(200) }],
  ['text-dialogue-line-content', HD, { ...T, type: 'text-revealing', name: 'Text (Line Content)', y: 44, width: 1640, height: 72, text: '${line.content[0].text}', textStyle: { wordWrapWidth: 300, align: 'left' } }],
  ['text-dialogue-line-content', SMALL, { ...T, type: 'text-revealing', name: 'Text (Line Content)', y: 29, width: 1093, height: 48, text: '${line.content[0].text}', textStyle: { wordWrapWidth: 200, align: 'left' } }],
  ['container-history-line', HD, { ...T, type: 'container-ref-history-line', name: 'Container (History Item)', width: 920, gapX: 5, gapY: 5, direction: 'vertical' }],
  ['container-history-line', SMALL, { ...T, type: 'container-ref-history-line', name: 'Container (History Item)', width: 613, gapX: 3, gapY: 3, direction: 'vertical' }],
  ['text-history-line-character-name', SMALL, { ...T, type: 'text-ref-history-line-character-name', name: 'Text (History Character Name)', $when: 'item.characterName', width: 613, height: 27, ...text(200) }],
  ['text-history-line-content', HD, { ...T, type: 'text-ref-history-line-content', name: 'Text (History Line Content)', width: 920, height: 72, ...text(300) }],
  ['text-history-line-content', SMALL, { ...T, type: 'text-ref-history-line-content', name: 'Text (History Line Content)', width: 613, height: 48, ...text(200) }],
  ['container-choice-item', SMALL, { ...T, type: 'container-ref-choice-item', name: 'Container (Choice Item)', direction: 'absolute' }],
  ['container-save-load-slot', SMALL, { ...T, type: 'container-ref-save-load-slot', name: 'Container (Save/Load Slot)', direction: 'absolute', paginationMode: 'continuous', paginationSize: 3 }],
  ['container-confirm-dialog-ok', SMALL, { ...T, type: 'container-ref-confirm-dialog-ok', name: 'Container (Confirm OK)', direction: 'absolute', width: 160, height: 64 }],
  ['container-confirm-dialog-cancel', SMALL, { ...T, type: 'container-ref-confirm-dialog-cancel', name: 'Container (Confirm Cancel)', direction: 'absolute', width: 160, height: 64 }],
  ['sprite-save-load-slot-image', HD, { ...T, type: 'sprite-ref-save-load-slot-image', name: 'Sprite (Save Image)', aspectRatioLock: 320 / 180, width: 320, height: 180 }],
  ['sprite-save-load-slot-image', SMALL, { ...T, type: 'sprite-ref-save-load-slot-image', name: 'Sprite (Save Image)', aspectRatioLock: 320 / 180, width: 213, height: 120 }],
  ['text-save-load-slot-date', HD, { ...T, type: 'text-ref-save-load-slot-date', name: 'Text (Save Date)', y: 192, ...text(320) }],
  ['text-save-load-slot-date', SMALL, { ...T, type: 'text-ref-save-load-slot-date', name: 'Text (Save Date)', y: 128, ...text(213) }],
  ['text-choice-item-content', HD, { ...T, type: 'text-ref-choice-item-content', name: 'Text (Choice Item Content)', x: 960, y: 24, anchorX: 0.5, ...text(300, 'center') }],
  ['text-choice-item-content', SMALL, { ...T, type: 'text-ref-choice-item-content', name: 'Text (Choice Item Content)', x: 640, y: 16, anchorX: 0.5, ...text(200, 'center') }],
  ['rect', HD, { type: 'rect', name: 'Rect', x: 0, y: 0, width: 100, height: 100 }],
  ['rect', SMALL, { type: 'rect', name: 'Rect', x: 0, y: 0, width: 100, height: 100 }],
];

test('every create type at two resolutions', () => {
  const covered = new Set(TABLE.map(([type]) => type));
  assert.deepEqual([...covered].sort(), Object.keys(ELEMENT_TEMPLATES).sort(), 'the table covers every create type');
  for (const [createType, projectResolution, expected] of TABLE) {
    const created = createElementFromCreateType(createType, { projectResolution });
    assert.deepEqual(created.template, expected, `${createType} at ${projectResolution.width}`);
    assert.equal(created.itemType, expected.type);
    assert.equal(created.createType, createType);
    assert.deepEqual(created.capabilities, getElementTypeDefinition(expected.type).capabilities);
  }
  const first = createElementFromCreateType('text');
  first.template.textStyle.align = 'right';
  assert.equal(createElementFromCreateType('text').template.textStyle.align, 'left', 'templates are copied');
  assert.deepEqual(createElementFromCreateType('nope').template, {});
  assert.equal(createElementFromCreateType('toString').itemType, undefined);
});

test('type definitions combine the base, the family and the type', () => {
  const dialogue = getElementTypeDefinition('text-revealing-ref-dialogue-content');
  assert.equal(dialogue.capabilities.supportsTextRevealEffect, true);
  assert.equal(dialogue.capabilities.supportsTextAlignment, false);
  assert.equal(dialogue.capabilities.supportsHeight, false);
  assert.equal(dialogue.capabilities.supportsActions, false);
  assert.deepEqual(dialogue.panelFeatures, ['layout', 'appearance', 'visibility', 'text', 'textStyles', 'revealEffect']);
  assert.deepEqual(dialogue.previewDependencies, { dialogue: true });
  assert.ok(dialogue.immediatePersistFields.includes('conditionalOverrides'));
  assert.equal(dialogue.isText, true);

  const folder = getElementTypeDefinition('folder');
  assert.deepEqual(folder.capabilities, BASE_CAPABILITIES);
  assert.deepEqual(folder.panelFeatures, ['layout', 'appearance', 'visibility']);
  assert.deepEqual(folder.typeRules, {});
  assert.deepEqual(folder.previewDependencies, {});
  assert.equal(folder.isContainer, false);

  const rows = [
    // [type, flag, value]
    ['container', 'supportsSize', false], ['container', 'supportsScroll', true], ['container-ref-confirm-dialog-ok', 'supportsDirection', true],
    ['fragment-ref', 'supportsHeight', false], ['fragment-ref', 'supportsAnchor', true], ['sprite', 'supportsSpriteBlur', true],
    ['sprite-ref-save-load-slot-image', 'supportsSpriteBlur', false], ['sprite-ref-save-load-slot-image', 'supportsSpriteImages', true],
    ['particle', 'supportsParticleSelection', true], ['spritesheet-animation', 'supportsSpritesheetAnimation', true],
    ['text', 'supportsTextEditing', true], ['text', 'supportsActions', true], ['text-ref-character-name', 'supportsActions', false],
    ['text-revealing', 'supportsTextRevealEffect', true], ['slider', 'supportsSliderValues', true], ['slider', 'supportsAnchor', false],
    ['rect', 'supportsActions', true], ['rect', 'supportsHeight', true],
  ];
  for (const [type, flag, value] of rows) assert.equal(getElementTypeDefinition(type).capabilities[flag], value, `${type} ${flag}`);
  assert.deepEqual(getElementTypeDefinition('container-ref-save-load-slot').panelFeatures.slice(3), ['actions', 'pagination', 'childInteraction']);
  assert.deepEqual(getElementTypeDefinition('text-ref-history-line-content').panelFeatures.slice(3), ['textStyles']);
  assert.deepEqual(getElementTypeDefinition('container-ref-history-line').previewDependencies, { historyDialogue: true });
  assert.deepEqual(getElementTypeDefinition('container-ref-save-load-slot').immediatePersistFields.slice(-2), ['paginationMode', 'paginationSize']);
  assert.equal(getElementTypeDefinition('rect').immediatePersistFields.includes('conditionalOverrides'), false);
  assert.equal(getElementFamily('toString'), undefined);
  const fields = getElementTypeDefinition('rect').immediatePersistFields;
  assert.equal(isImmediatePersistField(fields, 'click.payload.actions'), true);
  assert.equal(isImmediatePersistField(fields, 'clicked'), false);
});

test('field rules per family', () => {
  const rule = (type) => getElementTypeDefinition(type).typeRules;
  assert.equal(rule('container').normalizeFieldValue('direction', null), undefined);
  assert.equal(rule('container-ref-save-load-slot').normalizeFieldValue('paginationMode', ''), 'continuous');
  assert.equal(rule('container').normalizeFieldValue('gapX', ''), '');
  assert.equal(rule('container').normalizeFieldValue('direction', 'vertical'), 'vertical');
  assert.equal(rule('fragment-ref').normalizeFieldValue('fragmentLayoutId', ''), undefined);
  assert.equal(rule('particle').normalizeFieldValue('particleId', null), undefined);
  assert.equal(rule('spritesheet-animation').normalizeFieldValue('animationName', null), undefined);
  assert.equal(rule('text').normalizeFieldValue, undefined);

  const images = { items: { i: { id: 'i', type: 'image', width: 300, height: 150 } }, tree: [] };
  const finalize = rule('sprite').finalizeFieldChange;
  assert.deepEqual(finalize({ element: { imageId: 'i', width: 0, height: 0, aspectRatioLock: 1 }, images }), { imageId: 'i', width: 300, height: 150, aspectRatioLock: 2 });
  assert.deepEqual(finalize({ element: { imageId: 'i', width: 60, height: 0 }, images }), { imageId: 'i', width: 60, height: 150, aspectRatioLock: 0.4 });
  const sized = { imageId: 'i', width: 10, height: 10, aspectRatioLock: 3 };
  assert.equal(finalize({ element: sized, images }), sized, 'a sized sprite keeps its lock');
  assert.deepEqual(finalize({ element: { imageId: 'gone', width: 0, height: 5 }, images }), { imageId: 'gone', width: 0, height: 5 });
});

test('resize handles under both names', () => {
  const table = [
    [{ type: 'sprite' }, ['left', 'right', 'top', 'bottom']],
    [{ type: 'text' }, []],
    [{ type: 'text', width: 200 }, ['left', 'right']],
    [{ type: 'container' }, []],
    [{ type: 'fragment-ref' }, []],
    [{ type: 'rect' }, ['left', 'right', 'top', 'bottom']],
    [{ type: 'folder' }, ['left', 'right', 'top', 'bottom']],
  ];
  for (const [element, handles] of table) {
    assert.deepEqual(getResizeHandles(element), handles, element.type);
    assert.deepEqual(getResizableEdges(element), handles);
    assert.equal(canResizeElementWidth(element), supportsHorizontalResize(element));
    assert.equal(canResizeElementHeight(element), supportsVerticalResize(element));
  }
});
