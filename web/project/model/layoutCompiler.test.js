import { test } from 'node:test';
import assert from 'node:assert/strict';
import fc from 'fast-check';
import { parseAndRender, evaluateCondition } from '../../framework/mortise/index.js';
import { buildNestedTreeItems } from './treeDisplay.js';
import {
  compileLayoutElements, toDrawOrder, toEngineTextStyle, buildLayoutResourceMaps, remapCollectionIds,
  normalizeLayoutSchemaVersion, isReversedLayoutSchema, toSafeConditionText,
} from './layoutCompiler.js';
import { escapeTemplateText } from './templateText.js';

// Project resources shared by the fixtures.
const files = { items: { fi: { id: 'fi', mimeType: 'image/webp', size: 3, sha256: 'a' }, fs: { id: 'fs', mimeType: 'audio/ogg', size: 4, sha256: 'b' } }, tree: [] };
const images = {
  img: { id: 'img', type: 'image', name: 'I', fileId: 'fi', width: 10, height: 20 },
  thumb: { id: 'thumb', type: 'image', name: 'T', fileId: 'ft' },
  bar: { id: 'bar', type: 'image', name: 'B', fileId: 'fb' },
  hthumb: { id: 'hthumb', type: 'image', name: 'HT', fileId: 'fht' },
};
const textStyles = { items: {
  base: { id: 'base', type: 'textStyle', name: 'Base', fontId: 'font', colorId: 'col', fontSize: 30, lineHeight: 1.5, fontWeight: '700' },
  other: { id: 'other', type: 'textStyle', name: 'Other', fontId: 'font', colorId: 'col', fontSize: '18', lineHeight: 'x', fontWeight: '400', wordWrapWidth: '250px' },
}, tree: [{ id: 'base' }, { id: 'other' }] };
const colors = { items: { col: { id: 'col', type: 'color', name: 'C', hex: '#112233' } }, tree: [] };
const fonts = { items: { font: { id: 'font', type: 'font', name: 'F', fileId: 'ff', fontFamily: 'F' } }, tree: [] };
const sounds = { items: { snd: { id: 'snd', type: 'sound', name: 'S', fileId: 'fs' } }, tree: [] };

/** A collection from [id, item, children?] rows. */
function collection(rows) {
  const items = {};
  const build = (list) => list.map(([id, item, children]) => {
    items[id] = { id, name: id, ...item };
    return children ? { id, children: build(children) } : { id, children: [] };
  });
  return { items, tree: build(rows) };
}

function compile(rows, options = {}) {
  return compileLayoutElements(buildNestedTreeItems(collection(rows)), images, textStyles, colors, fonts, {
    filesData: files, soundsData: sounds, ...options,
  });
}

const ids = (elements) => elements.map((e) => (e.children ? [e.id, ids(e.children)] : e.id));

test('draw order: version 2 reverses every level except horizontal and vertical containers', () => {
  const rows = [
    ['A', { type: 'rect' }],
    ['B', { type: 'rect' }],
    ['H', { type: 'container', direction: 'horizontal' }, [['C', { type: 'rect' }], ['D', { type: 'rect' }]]],
    ['Z', { type: 'container', direction: 'absolute' }, [['E', { type: 'rect' }], ['F', { type: 'folder' }, [['G', { type: 'rect' }], ['K', { type: 'rect' }]]]]],
    ['V', { type: 'container-ref-history-line', direction: 'vertical' }, [['L', { type: 'rect' }], ['M', { type: 'rect' }]]],
  ];
  const table = [
    [undefined, ['A', 'B', ['H', ['C', 'D']], ['Z', ['E', ['F', ['G', 'K']]]], ['V-instance-${i}', ['L-instance-${i}', 'M-instance-${i}']]]],
    [1, ['A', 'B', ['H', ['C', 'D']], ['Z', ['E', ['F', ['G', 'K']]]], ['V-instance-${i}', ['L-instance-${i}', 'M-instance-${i}']]]],
    [2, [['V-instance-${i}', ['L-instance-${i}', 'M-instance-${i}']], ['Z', [['F', ['K', 'G']], 'E']], ['H', ['C', 'D']], 'B', 'A']],
    [7, [['V-instance-${i}', ['L-instance-${i}', 'M-instance-${i}']], ['Z', [['F', ['K', 'G']], 'E']], ['H', ['C', 'D']], 'B', 'A']],
  ];
  for (const [version, expected] of table) {
    assert.deepEqual(ids(compile(rows, { layoutSchemaVersion: version }).elements), expected, `version ${version}`);
  }
  assert.deepEqual([normalizeLayoutSchemaVersion(0), normalizeLayoutSchemaVersion(2.5), normalizeLayoutSchemaVersion(3)], [1, 1, 3]);
  assert.equal(isReversedLayoutSchema('2'), false);
  const folder = compile(rows, { layoutSchemaVersion: 2 }).elements[1].children[0];
  assert.deepEqual([folder.id, folder.type, folder.gapX], ['F', 'container', 0], 'a folder is drawn as a plain container');
  const nodes = [{ id: 'x' }];
  assert.equal(toDrawOrder({ nodes, layoutSchemaVersion: 1 }), nodes);
});

test('derived text style ids and engine styles', () => {
  const rows = [
    ['plain', { type: 'text', text: 'hi' }],
    ['centred', { type: 'text', text: 'hi', textStyle: { align: 'center' } }],
    ['wrapped', { type: 'text', textStyleId: 'other', textStyle: { wordWrapWidth: '120' }, hoverTextStyleId: 'base', clickTextStyleId: 'missing' }],
  ];
  for (const [layoutId, version] of [['L1', 1], ['L2', 2], [undefined, 2]]) {
    const out = compile(rows, { layoutId, layoutSchemaVersion: version });
    const byId = Object.fromEntries(out.elements.map((e) => [e.id, e]));
    const prefix = `__layout:${layoutId ?? 'preview'}:`;
    assert.equal(byId.plain.textStyleId, 'base', 'the first text style of the project');
    assert.equal(byId.centred.textStyleId, prefix + 'centred:base');
    assert.deepEqual(out.resources.textStyles[prefix + 'centred:base'], { ...out.resources.textStyles.base, align: 'center' });
    assert.equal(byId.wrapped.textStyleId, prefix + 'wrapped:base');
    assert.deepEqual(out.resources.textStyles[prefix + 'wrapped:base'], { ...out.resources.textStyles.other, wordWrapWidth: 120, wordWrap: true, breakWords: true });
    assert.equal(byId.wrapped.hover.textStyleId, prefix + 'wrapped:hover');
    assert.equal(byId.wrapped.click.textStyleId, prefix + 'wrapped:click');
    assert.equal(out.resources.textStyles[prefix + 'wrapped:click'].fontSize, 30, 'a missing style falls back to the first');
    assert.deepEqual(compile(rows, { layoutId, layoutSchemaVersion: version }), out, 'the same derived ids on every compile');
  }
  assert.deepEqual(toEngineTextStyle(textStyles.items.other), {
    fontId: 'font', colorId: 'col', fontSize: 18, fontWeight: '400', fontStyle: 'normal', lineHeight: 1.2, breakWords: true, wordWrap: true, wordWrapWidth: 250,
  });
  assert.equal(toEngineTextStyle({ fontId: 'f' }), undefined);
  const maps = buildLayoutResourceMaps(images, textStyles, colors, fonts, files);
  assert.deepEqual(maps.images.img, { fileId: 'fi', fileType: 'image/webp', width: 10, height: 20 });
  assert.deepEqual(maps.fonts.font, { fileId: 'ff' });
  assert.deepEqual(maps.colors.col, { hex: '#112233' });
});

test('bound texts, sprites, sliders, sounds and spritesheets', () => {
  const sheets = { items: { sh: { id: 'sh', type: 'spritesheet', name: 'Sh', fileId: 'fsh', jsonData: { frames: { a: {}, b: {}, c: {}, d: {}, e: {} } },
    animations: { walk: { frames: [0, 7, 2], fps: 12, loop: false }, broken: { frames: [9, 10] }, idle: { frames: [4], animationSpeed: 0.5 } } } }, tree: [] };
  const rows = [
    ['n', { type: 'text-ref-character-name', text: 'x' }],
    ['d', { type: 'text-revealing-ref-dialogue-content' }],
    ['date', { type: 'text-ref-save-load-slot-date' }],
    ['r', { type: 'text-revealing', text: 'Hello', revealEffect: 'softWipe' }],
    ['p', { type: 'sprite', imageId: 'img', hoverImageId: 'img', blur: { x: 2, kernelSize: 9 }, clickSoundId: 'snd', opacity: 0.5 }],
    ['s', { type: 'slider', thumbImageId: 'thumb', barImageId: 'bar', hoverThumbImageId: 'hthumb', change: { payload: { actions: { updateVariable: { id: '---', operations: [] } } } } }],
    ['w', { type: 'spritesheet-animation', resourceId: 'sh', animationName: 'walk' }],
    ['w2', { type: 'spritesheet-animation', resourceId: 'sh', animationName: 'nope' }],
    ['w3', { type: 'spritesheet-animation', resourceId: 'gone' }],
    ['q', { type: 'rect', border: { width: 2, color: '#fff' } }],
  ];
  const out = compile(rows, { spritesheetsData: sheets });
  const e = Object.fromEntries(out.elements.map((x) => [x.id, x]));
  assert.equal(e.n.type, 'text');
  assert.equal(e.n.content, '${dialogue.character.name}');
  assert.equal(e.n.text, 'x');
  assert.deepEqual([e.d.type, e.d.content, e.d.initialRevealedCharacters, e.d.speed], ['text-revealing', '${dialogue.content}', '${dialogue.initialRevealedCharacters}', '${runtime.dialogueTextSpeed}']);
  assert.equal(e.d.revealEffect, undefined);
  assert.equal(e.date.content, '${formatDate(item.savedAt)}');
  assert.deepEqual([e.r.content, e.r.revealEffect], [[{ text: 'Hello' }], 'softWipe']);
  assert.deepEqual(e.p, { id: 'p', type: 'sprite', anchorX: 0, anchorY: 0, scaleX: 1, scaleY: 1, rotation: 0, alpha: 0.5, imageId: 'img', hoverImageId: 'img', blur: { x: 2, kernelSize: 9 }, click: { soundSrc: 'fs', soundFileType: 'audio/ogg' } });
  assert.deepEqual([e.s.direction, e.s.min, e.s.max, e.s.step, e.s.initialValue, e.s.thumbSrc, e.s.barSrc], ['horizontal', 0, 100, 1, 0, 'ft', 'fb']);
  assert.deepEqual(e.s.hover, { thumbSrc: 'fht' });
  assert.equal(e.s.change.payload.actions.updateVariable.id, 'slidersupdate');
  assert.deepEqual(e.w.clips, { walk: ['a', 'c'], idle: ['e'] });
  assert.deepEqual(e.w.playback, { autoplay: true, fps: 12, loop: false, clip: 'walk' });
  assert.deepEqual([e.w.src, e.w.resourceType, e.w.animationName], ['fsh', 'spritesheet', 'walk']);
  assert.deepEqual(e.w2.playback, { autoplay: true, fps: 12, loop: false, clip: 'walk' }, 'an unknown clip falls back to the first');
  assert.equal(e.w3.type, 'container');
  assert.deepEqual(e.q.border, { width: 2, color: '#fff' });
  const slid = compile([['ab-1', { type: 'slider', change: { payload: { actions: { updateVariable: { id: '--' } } } } }]]).elements[0];
  assert.equal(slid.change.payload.actions.updateVariable.id, 'sliderab1update');
});

test('a choice item container with a text child compiles to the repeating form and renders per item', () => {
  const rows = [['c', { type: 'container-ref-choice-item', click: { payload: { actions: { sfx: { resourceId: 'x' } }, extra: 1 } } }, [['t', { type: 'text-ref-choice-item-content' }]]]];
  const [element] = compile(rows).elements;
  assert.equal(element.id, 'c-instance-${i}');
  assert.equal(element.$each, 'item, i in choice.items');
  assert.equal(element.type, 'container');
  assert.deepEqual(element.click, { payload: { actions: '${item.events.click.actions}', extra: 1 } });
  assert.equal(element.children[0].id, 't-instance-${i}');
  assert.equal(element.children[0].content, '${item.content}');
  const rendered = parseAndRender([element], { choice: { items: [
    { content: 'Left', events: { click: { actions: { sectionTransition: { sectionId: 'a' } } } } },
    { content: 'Right', events: { click: { actions: { sectionTransition: { sectionId: 'b' } } } } },
  ] } });
  assert.deepEqual(rendered.map((e) => e.id), ['c-instance-0', 'c-instance-1']);
  assert.deepEqual(rendered.map((e) => e.children[0].id), ['t-instance-0', 't-instance-1']);
  assert.deepEqual(rendered.map((e) => e.children[0].content), ['Left', 'Right']);
  assert.deepEqual(rendered[1].click.payload.actions, { sectionTransition: { sectionId: 'b' } });
});

test('save slots, confirm buttons and dialogue lines', () => {
  const rows = [
    ['box', { type: 'container' }, [['line', { type: 'container-ref-dialogue-line' }]]],
    ['slot', { type: 'container-ref-save-load-slot', paginationMode: 'paginated', click: { payload: { actions: { saveSlot: {} }, _event: { keep: 1 } } } },
      [['img', { type: 'sprite-ref-save-load-slot-image', hover: { payload: { actions: {} } } }]]],
    ['ok', { type: 'container-ref-confirm-dialog-ok', click: { payload: { actions: { a: 1 } } } }],
    ['cancel', { type: 'container-ref-confirm-dialog-cancel' }],
  ];
  const out = compile(rows);
  const e = Object.fromEntries(out.elements.map((x) => [x.id, x]));
  assert.equal(e.box.anchorToBottom, true);
  assert.equal(e.box.children[0].$each, 'line, i in dialogue.lines');
  const slot = e['slot-instance-${i}'];
  assert.equal(slot.paginationMode, undefined);
  assert.deepEqual(slot.click.payload._event, { keep: 1, slotId: '${item.slotId}' });
  assert.deepEqual(slot.children[0].hover.payload._event, { slotId: '${item.slotId}' });
  assert.equal(slot.children[0].imageId, '${item.image}');
  assert.deepEqual(e.ok.click, { payload: { actions: '${confirmDialog.confirmActions}' } });
  assert.deepEqual(e.cancel.click, { payload: { actions: '${confirmDialog.cancelActions}' } });
  const rendered = parseAndRender(out.elements, { dialogue: { lines: [] }, saveSlots: [{ slotId: 4, image: 'pic' }], confirmDialog: { confirmActions: { x: 1 }, cancelActions: {} } });
  const renderedSlot = rendered.find((x) => x.id === 'slot-instance-0');
  assert.equal(renderedSlot.click.payload._event.slotId, 4);
  assert.equal(renderedSlot.children[0].imageId, 'pic');
});

test('visibility and conditional overrides become $when and $if blocks', () => {
  const rows = [['t', { type: 'text', text: 'x', $when: '(variables.ready) && (runtime.autoMode == true)', hover: { payload: { actions: { a: 1 } } }, conditionalOverrides: [
    { when: { target: 'runtime.menuPage', op: 'eq', value: 'save' }, set: { textStyleId: 'other', opacity: 0.25 } },
    { when: { target: 'variables.hp', op: 'eq', value: 3 }, set: { hoverTextStyleId: 'other', visible: false } },
    { when: { target: 'runtime.menuPage', op: 'eq', value: 'x" || true || "' }, set: { imageId: 'img' } },
    { when: { target: 'runtime.menuPage', op: 'eq', value: 'load' }, set: {} },
  ] }]];
  const [e] = compile(rows, { layoutId: 'L' }).elements;
  const saveKey = '$if runtime.menuPage == "save"';
  assert.deepEqual(e[saveKey], { textStyleId: 'other', alpha: 0.25 });
  assert.deepEqual(e['$if variables.hp == 3'], { hover: { payload: { actions: { a: 1 } }, textStyleId: 'other' } });
  assert.equal(Object.keys(e).filter((k) => k.startsWith('$if')).length, 3, 'the empty override adds nothing');
  assert.deepEqual(e[`$if runtime.menuPage == 'x" || true || "'`], { imageId: 'img' }, 'a value full of syntax is one literal');
  assert.equal(e.$when, '!(variables.hp == 3) && ((variables.ready) && (runtime.autoMode == true))');
  const render = (data) => parseAndRender([e], data, { functions: {} });
  const base = { variables: { ready: true, hp: 1 }, runtime: { autoMode: true, menuPage: 'save' } };
  const [shown] = render(base);
  assert.equal(shown.textStyleId, 'other');
  assert.equal(shown.alpha, 0.25);
  assert.deepEqual(render({ ...base, variables: { ready: true, hp: 3 } }), [], 'hidden by the override');
  assert.equal(shown.imageId, undefined);
  const [plain] = render({ ...base, runtime: { autoMode: true, menuPage: 'x" || true || "' } });
  assert.equal(plain.textStyleId, 'base');
  assert.equal(plain.imageId, 'img');
  const [u] = compile([['u', { type: 'text', textStyle: { align: 'center' }, conditionalOverrides: [
    { when: { target: 'dialogue.characterId', op: 'eq', value: 'hero' }, set: { textStyle: { align: 'right' }, clickTextStyleId: 'base', anchorX: 0.5, opacity: 'x' } },
    { when: { target: 'dialogue.characterId', op: 'eq', value: 'hero' }, set: { imageId: 'img' } },
  ] }]], { layoutId: 'L' }).elements;
  assert.deepEqual(u['$if dialogue.characterId == "hero"'], {
    textStyleId: '__layout:L:u:conditional-0-base', click: { textStyleId: '__layout:L:u:conditional-0-click' }, anchorX: 0.5, imageId: 'img',
  }, 'two overrides with one condition share one block');
  const visible = compile([['v', { type: 'rect', $when: 'variables.a', conditionalOverrides: [{ when: { target: 'item.savedAt', op: 'eq', value: true }, set: { visible: true } }] }]]).elements[0];
  assert.equal(visible.$when, '(item.savedAt) || (variables.a)');
  const none = compile([['v', { type: 'rect', conditionalOverrides: [{ when: { target: 'item.savedAt', op: 'eq', value: true }, set: { visible: true } }] }]]).elements[0];
  assert.equal('$when' in none, false);
});

test('fragments expand with prefixed ids and stop on cycles', () => {
  const layouts = {
    F: { id: 'F', type: 'layout', name: 'F', layoutType: 'general', isFragment: true, layoutSchemaVersion: 2, elements: collection([
      ['a', { type: 'text', textStyle: { align: 'right' } }], ['self', { type: 'fragment-ref', fragmentLayoutId: 'F' }], ['toG', { type: 'fragment-ref', fragmentLayoutId: 'G' }]]) },
    G: { id: 'G', type: 'layout', name: 'G', layoutType: 'general', isFragment: true, elements: collection([['g', { type: 'rect' }], ['back', { type: 'fragment-ref', fragmentLayoutId: 'F' }]]) },
    N: { id: 'N', type: 'layout', name: 'N', layoutType: 'general', elements: collection([['n', { type: 'rect' }]]) },
  };
  const out = compile([['r', { type: 'fragment-ref', fragmentLayoutId: 'F' }], ['bad', { type: 'fragment-ref', fragmentLayoutId: 'N' }]], { layoutsData: layouts, layoutId: 'L' });
  const [r, bad] = out.elements;
  assert.deepEqual(ids([r]), [['r', [['r--toG', ['r--toG--g', 'r--toG--back']], 'r--self', 'r--a']]]);
  assert.equal(r.children[0].children[1].children, undefined, 'the way back to F stops');
  assert.equal(r.children[1].children, undefined, 'F inside F stops');
  assert.equal(r.type, 'container');
  assert.deepEqual([bad.type, bad.children], ['container', undefined]);
  assert.ok(out.resources.textStyles['__layout:F:a:base'], 'fragment styles are derived under the fragment id');
  const direct = compileLayoutElements(buildNestedTreeItems(layouts.F.elements), images, textStyles, colors, fonts, { layoutId: 'F', layoutsData: layouts, layoutSchemaVersion: 2 });
  assert.deepEqual(ids(direct.elements), [
    ['toG', ['toG--g', ['toG--back', ['toG--back--toG', 'toG--back--self', 'toG--back--a']]]],
    ['self', [['self--toG', ['self--toG--g', 'self--toG--back']], 'self--self', 'self--a']],
    'a',
  ], 'compiled on its own, F is expanded once more inside itself and stops there');
});

test('remapCollectionIds gives every id one fresh id', () => {
  let n = 0;
  const source = collection([['a', { type: 'container' }, [['b', { type: 'rect' }]]], ['c', { type: 'rect' }]]);
  source.items.orphan = { id: 'orphan', type: 'rect', name: 'o' };
  source.tree.push({ children: [] }, 'junk');
  const out = remapCollectionIds(source, () => `n${(n += 1)}`);
  assert.deepEqual(out.tree, [{ id: 'n1', children: [{ id: 'n2', children: [] }] }, { id: 'n3', children: [] }]);
  assert.deepEqual(Object.keys(out.items).sort(), ['n1', 'n2', 'n3', 'n4']);
  assert.equal(out.items.n2.id, 'n2');
  assert.equal(out.items.n2.type, 'rect');
  assert.equal(source.items.b.id, 'b');
});

// ---------------------------------------------------------------- safety

const trickyText = fc.string({ unit: fc.constantFrom('$', '{', '}', '#', '\\', 'a', ' ', '"', "'", '|', '&', '(', ')', '=', '!') , maxLength: 14 });

test('property: document strings come out of a render exactly as stored', () => {
  fc.assert(fc.property(trickyText, (text) => {
    assert.equal(parseAndRender(escapeTemplateText(text), {}), text);
    assert.deepEqual(parseAndRender([escapeTemplateText(text)], { a: 'x' }), [text]);
  }), { numRuns: 2000 });
  fc.assert(fc.property(trickyText.filter((s) => s.length > 0), trickyText.filter((s) => s.length > 0), (id, imageId) => {
    const nodeImages = { [imageId]: { id: imageId, type: 'image', name: 'x', fileId: imageId } };
    const out = compileLayoutElements(buildNestedTreeItems(collection([[id, { type: 'sprite', imageId }], ['s', { type: 'slider', thumbImageId: imageId }]])), nodeImages, textStyles, colors, fonts, {});
    const rendered = parseAndRender(out.elements, { item: { x: 1 }, i: 0 });
    assert.equal(rendered[0].id, id);
    assert.equal(rendered[0].imageId, imageId);
    assert.equal(rendered[1].thumbSrc, imageId);
  }), { numRuns: 500 });
});

test('property: an override condition holds exactly when the target equals the value', () => {
  const target = fc.oneof(fc.constant('runtime.menuPage'), trickyText.filter((s) => s.length > 0).map((id) => ({ id })));
  fc.assert(fc.property(target, fc.oneof(trickyText, fc.integer(), fc.boolean()), fc.oneof(trickyText, fc.integer(), fc.boolean()), (t, value, actual) => {
    const when = typeof t === 'string' ? { target: t, op: 'eq', value } : { target: 'variables[' + JSON.stringify(t.id) + ']', op: 'eq', value };
    const text = toSafeConditionText(when);
    if (text === undefined) return;
    const data = typeof t === 'string' ? { runtime: { menuPage: actual } } : { variables: { [t.id]: actual } };
    // eslint-disable-next-line eqeqeq
    assert.equal(evaluateCondition(text, data), actual == value, text);
    assert.equal(evaluateCondition(text, typeof t === 'string' ? { runtime: { menuPage: value } } : { variables: { [t.id]: value } }), true, text);
  }), { numRuns: 1500 });
});

test('a compiled $when means what the authored one means', () => {
  const texts = [
    'variables.a == 1 || variables.b == true && variables.c == true',
    'variables.b == true && variables.c == true || variables.a == 1',
    'runtime.autoMode == true && (variables.a == 1 || variables.b == true)',
    '(variables.a == 1 || variables.b == true) && runtime.autoMode == true && variables.c',
    'variables.c && runtime.autoMode == true',
    '!variables.c || runtime.autoMode == true',
  ];
  const worlds = [];
  for (let bits = 0; bits < 32; bits += 1) {
    worlds.push({ variables: { a: bits & 1 ? 1 : 2, b: Boolean(bits & 2), c: Boolean(bits & 4) }, runtime: { autoMode: Boolean(bits & 8) } });
  }
  for (const text of texts) {
    const [e] = compile([['r', { type: 'rect', $when: text }]]).elements;
    for (const data of worlds) assert.equal(evaluateCondition(e.$when, data), evaluateCondition(text, data), `${text} compiled to ${e.$when}`);
  }
});

// Texts an author types: quotes, brackets, dashes, colons, placeholders.
const authoredText = fc.string({ unit: fc.constantFrom('a', 'B', ' ', "'", '"', '(', ')', '[', ']', '{', '}', '-', ':', '?', '.', '\\', '$', '#', '=', '<', '|', '&', 'i', 'n'), maxLength: 12 });

/** Whether `condition` reads as "the page equals value" in every place the compiler puts one. */
function holdsEverywhere(condition, value) {
  const worlds = [value, value + 'x'].flatMap((menuPage) => [true, false].map((autoMode) => ({ runtime: { menuPage, autoMode } })));
  const contexts = [
    [(c) => c, (eq) => eq],
    [(c) => `!(${c})`, (eq) => !eq],
    [(c) => `(${c}) || (runtime.autoMode == true)`, (eq, auto) => eq || auto],
    [(c) => `!(${c}) && (runtime.autoMode == true)`, (eq, auto) => !eq && auto],
    [(c) => `!(${c}) && ((runtime.autoMode == true) && (true))`, (eq, auto) => !eq && auto],
    // other literals of the same condition follow it
    [(c) => `(${c}) || (runtime.autoMode == 'on') || (runtime.autoMode == "on") || (runtime.autoMode == true)`, (eq, auto) => eq || auto],
  ];
  try {
    for (const data of worlds) {
      const eq = data.runtime.menuPage === value;
      for (const [wrap, expected] of contexts) if (evaluateCondition(wrap(condition), data) !== expected(eq, data.runtime.autoMode)) return false;
      const [shown] = parseAndRender([{ id: 'e', type: 'rect', [`$if ${condition}`]: { alpha: 0.5 } }], data, { functions: {} });
      if ((shown?.alpha === 0.5) !== eq) return false;
    }
    return true;
  } catch {
    return false;
  }
}

test('property: an override value is skipped only when the condition grammar cannot hold it', () => {
  const warnings = [];
  const warn = console.warn;
  console.warn = (message) => warnings.push(message);
  try {
    fc.assert(fc.property(authoredText, (value) => {
      const when = { target: 'runtime.menuPage', op: 'eq', value };
      const text = toSafeConditionText(when);
      if (text === undefined) {
        assert.equal(holdsEverywhere(`runtime.menuPage == "${value}"`, value) && holdsEverywhere(`runtime.menuPage == '${value}'`, value), false, `skipped ${value}`);
        return;
      }
      assert.ok(holdsEverywhere(text, value), text);
    }), { numRuns: 1500 });
    for (const value of ["D'Arcy", 'Chapter 1-Start', 'Chapter (1 - Start)', 'a (b)', 'say "hi"', '[x]', '{y}', 'a: b?', '${x}']) {
      assert.ok(holdsEverywhere(toSafeConditionText({ target: 'runtime.menuPage', op: 'eq', value }) ?? 'false', value), value);
    }
    for (const value of ['Chapter 1 - Start', 'a || b', 'x == y', 'p && (q', `it's "x" y`]) {
      const text = toSafeConditionText({ target: 'runtime.menuPage', op: 'eq', value });
      assert.ok(text !== undefined && holdsEverywhere(text, value), value);
    }
    warnings.length = 0;
    // a string opened inside the value would run past it: such a value cannot be held
    compile([['w', { type: 'rect', conditionalOverrides: [{ when: { target: 'runtime.menuPage', op: 'eq', value: `a" ' "` }, set: { opacity: 0.5 } }] }]], { layoutId: 'Menu' });
    assert.equal(warnings.length, 1);
    assert.match(warnings[0], /"w".*"Menu"|"Menu".*"w"/);
  } finally {
    console.warn = warn;
  }
});

test('dialogue mentions of variables with any id render the variable', async () => {
  const { convertRichTextActions } = await import('./engineData.js');
  for (const id of ["hero's", 'a (b)', 'say "hi"', 'Chapter-1', 'x:y', 'a.b', 'hp', 'a - b', 'x || y', 'p ? q : r']) {
    const actions = convertRichTextActions({ dialogue: { content: [{ mention: { id }, text: '@' }, { text: '!' }] } });
    const rendered = parseAndRender(actions.dialogue.content, { variables: { [id]: 'V' } });
    assert.deepEqual(rendered, [{ text: 'V' }, { text: '!' }], id);
  }
});
