import { test } from 'node:test';
import assert from 'node:assert/strict';
import { controlSections, layoutSections, blurSummary, paginationSummary } from './sections.js';
import { layoutFlags, shownValues, actionEntries } from './shownValues.js';

const titles = (element, ctx) => layoutSections(shownValues(element), ctx).map((s) => s.title);
const rowNames = (sections, title) => sections.find((s) => s.title === title)?.rows.map((r) => r.name ?? r.kind);

const CONTAINER = ['Position', 'Appearance', 'Direction', 'Scroll', 'Child Interaction', 'Visibility', 'Actions'];
const SIZED = (middle, tail = ['Visibility', 'Actions']) => ['Position', 'Layout', 'Appearance', ...middle, ...tail];
const TEXT_REF = ['Position', 'Layout', 'Appearance', 'Text Styles', 'Sound', 'Text Alignment', 'Visibility', 'Conditional'];

test('sections per element type', () => {
  const table = [
    [['container', 'container-ref-choice-item', 'container-ref-dialogue-line', 'container-ref-history-line', 'container-ref-confirm-dialog-ok', 'container-ref-confirm-dialog-cancel'], CONTAINER],
    [['container-ref-save-load-slot'], [...CONTAINER.slice(0, -1), 'Pagination', 'Actions']],
    [['fragment-ref'], ['Position', 'Appearance', 'Visibility', 'Fragment']],
    [['sprite'], SIZED(['Image', 'Blur'], ['Visibility', 'Actions', 'Conditional'])],
    [['sprite-ref-save-load-slot-image'], SIZED(['Image'], ['Visibility', 'Actions', 'Conditional'])],
    [['particle'], SIZED(['Particle'])],
    [['spritesheet-animation'], SIZED(['Spritesheet'])],
    [['text'], SIZED(['Text', 'Text Styles', 'Sound', 'Text Alignment'], ['Visibility', 'Actions', 'Conditional'])],
    [['text-revealing'], SIZED(['Text', 'Revealing', 'Text Styles', 'Sound', 'Text Alignment'], ['Visibility', 'Actions', 'Conditional'])],
    [['text-revealing-ref-dialogue-content'], SIZED(['Revealing', 'Text Styles', 'Sound'], ['Visibility', 'Conditional'])],
    [['text-ref-character-name', 'text-ref-choice-item-content', 'text-ref-save-load-slot-date', 'text-ref-dialogue-line-character-name',
      'text-ref-dialogue-line-content', 'text-ref-history-line-character-name', 'text-ref-history-line-content'], TEXT_REF],
    [['slider'], SIZED(['Slider Bar', 'Slider Thumb', 'Slider Values'])],
    [['rect'], SIZED([])],
  ];
  for (const [types, expected] of table) for (const type of types) assert.deepEqual(titles({ type }), expected, type);
  // rows the table names within sections
  const sprite = layoutSections(shownValues({ type: 'sprite', width: 10, height: 10 }));
  assert.deepEqual(rowNames(sprite, 'Layout'), ['width', 'height', 'aspectRatioMode']);
  assert.deepEqual(rowNames(sprite, 'Appearance'), ['opacity', 'anchor']);
  const text = layoutSections(shownValues({ type: 'text' }));
  assert.deepEqual(rowNames(text, 'Layout'), ['widthMode'], 'a text without width: Auto, no width field');
  assert.deepEqual(rowNames(layoutSections(shownValues({ type: 'text', width: 200 })), 'Layout'), ['widthMode', 'width']);
  assert.deepEqual(rowNames(layoutSections(shownValues({ type: 'slider' })), 'Appearance'), ['opacity'], 'no anchor on sliders');
  assert.ok(!titles({ type: 'sprite' }, { isInsideDirectedContainer: true }).includes('Position'));
});

test('directed containers get a Layout section with both modes', () => {
  const vertical = layoutSections(shownValues({ type: 'container', direction: 'vertical', width: 300 }));
  assert.deepEqual(rowNames(vertical, 'Layout'), ['widthMode', 'heightMode', 'width']);
  assert.deepEqual(rowNames(vertical, 'Direction'), ['direction', 'gapX', 'gapY']);
  assert.ok(!titles({ type: 'container', direction: 'absolute' }).includes('Layout'));
  const flags = layoutFlags({ type: 'container', direction: 'horizontal', height: 80 }, shownValues({ type: 'container', direction: 'horizontal', height: 80 }));
  assert.deepEqual([flags.widthMode, flags.heightMode, flags.showAspectRatioMode], ['auto', 'fixed', false]);
});

test('plus buttons follow what is missing', () => {
  const plus = (element, id) => layoutSections(shownValues(element)).find((s) => s.id === id).plus;
  const all = { hover: { inheritToChildren: true }, click: { inheritToChildren: true }, rightClick: { inheritToChildren: true }, scrollUp: { inheritToChildren: true } };
  assert.equal(plus({ type: 'container', ...all }, 'childInteraction'), true);
  assert.equal(plus({ type: 'container', ...all, scrollDown: { inheritToChildren: true } }, 'childInteraction'), false);
  assert.equal(plus({ type: 'sprite', imageId: 'a', hoverImageId: 'b', clickImageId: 'c' }, 'images'), false);
  assert.equal(plus({ type: 'sprite', blur: {} }, 'blur'), false);
  assert.equal(plus({ type: 'text', hoverTextStyleId: 'a', clickTextStyleId: 'b' }, 'textStyles'), false);
});

test('control sections', () => {
  const t = (element) => controlSections(shownValues(element)).map((s) => s.title);
  assert.deepEqual(t({ type: 'rect' }), ['Position', 'Layout', 'Appearance', 'Visibility', 'Actions']);
  assert.deepEqual(t({ type: 'fragment-ref' }), ['Position', 'Appearance', 'Visibility']);
  assert.deepEqual(rowNames(controlSections(shownValues({ type: 'sprite' })), 'Appearance'), ['opacity']);
  assert.deepEqual(rowNames(controlSections(shownValues({ type: 'text' })), 'Layout'), ['widthMode', 'height']);
});

test('shown values and the action list', () => {
  const shown = shownValues({ type: 'slider', initialValue: '${runtime.dialogueTextSpeed}', aspectRatioLock: 2, anchorX: 1 },
    { textStyles: { items: { s: { type: 'textStyle', name: 'S' } }, tree: [{ id: 's', children: [] }] } });
  assert.deepEqual([shown.sliderRuntimeValueId, shown.sliderManualInitialValue, shown.aspectRatioMode, shown.opacity, shown.textStyleId], ['dialogueTextSpeed', 0, 'fixed', 1, 's']);
  assert.deepEqual(shown.anchor, { x: 1, y: undefined });
  assert.equal(shownValues({ type: 'slider', initialValue: 7 }).sliderManualInitialValue, 7);
  assert.equal(shownValues({ type: 'text-revealing' }).revealEffect, 'typewriter');
  assert.equal(shownValues({ type: 'container', direction: 'diagonal' }).direction, 'absolute');
  assert.deepEqual(actionEntries({
    rightClick: { payload: { actions: { popOverlay: {} } } },
    click: { payload: { actions: { nextLine: {}, conditional: {}, setMenuPage: {}, custom: {} } } },
  }), [
    { id: 'nextLine', interactionType: 'click', label: 'Click: Next Line', svg: 'settings' },
    { id: 'setMenuPage', interactionType: 'click', label: 'Click: Set Current Menu Page', svg: 'settings' },
    { id: 'custom', interactionType: 'click', label: 'Click: custom', svg: 'action-custom' },
    { id: 'popOverlay', interactionType: 'rightClick', label: 'Right Click: Pop Overlay', svg: 'action-popOverlay' },
  ]);
});

test('blur and pagination summaries', () => {
  assert.equal(blurSummary(undefined), 'No blur');
  assert.equal(blurSummary({ kernelSize: 8 }), 'X 6, Y 9, quality 3, kernel 9, repeat edge');
  assert.equal(blurSummary({ x: 2, kernelSize: 12, repeatEdgePixels: false }), 'X 2, Y 9, quality 3, kernel 11, no repeat edge');
  assert.equal(paginationSummary({ paginationMode: 'paginated', paginationSize: 4 }), 'Paginated: runtime.saveLoadPagination • 4 per page');
  assert.equal(paginationSummary({ paginationMode: 'continuous' }), 'Continuous');
});
