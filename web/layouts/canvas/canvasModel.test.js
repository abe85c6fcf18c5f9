import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { applyCanvasItemDragChange, applyCanvasItemKeyboardChange, applyCanvasItemResizeChange, dragStartOf } from './canvasRules.js';
import { buildSelectionOverlay, findSelectedPath } from './overlay.js';
import { normalizeLayoutPreviewData } from './previewData.js';
import { BACKGROUND_ID, buildLayoutCanvasElements } from './canvasElements.js';
import { fontTypeOf, loadLayoutFileAssets } from './assets.js';

const sprite = { id: 's', type: 'sprite', x: 100, y: 50, width: 200, height: 100 };
const text = { id: 't', type: 'text', x: 10, y: 10 };

test('arrow keys: move, Shift steps 10, Ctrl or Meta resizes along resizable axes only, never below 1', () => {
  const cases = [
    [sprite, { key: 'ArrowRight' }, { x: 101 }],
    [sprite, { key: 'ArrowRight', shiftKey: true }, { x: 110 }],
    [sprite, { key: 'ArrowUp' }, { y: 49 }],
    [sprite, { key: 'ArrowDown', metaKey: true }, { height: 101 }],
    [sprite, { key: 'ArrowLeft', ctrlKey: true, shiftKey: true }, { width: 190 }],
    [sprite, { key: 'ArrowDown', disableMoveDrag: true }, { height: 101 }],
    [{ ...sprite, width: 1 }, { key: 'ArrowLeft', ctrlKey: true }, {}],
    [{ ...sprite, height: 5 }, { key: 'ArrowUp', metaKey: true, shiftKey: true }, { height: 1 }],
    [text, { key: 'ArrowDown', metaKey: true }, {}],
    [text, { key: 'ArrowRight', metaKey: true }, {}],
    [{ ...text, width: 300 }, { key: 'ArrowRight', metaKey: true }, { width: 301 }],
    [{ id: 'c', type: 'container', x: 0, y: 0 }, { key: 'ArrowRight', disableMoveDrag: true }, {}],
    [sprite, { key: 'Enter' }, {}],
  ];
  for (const [item, press, change] of cases) {
    const next = applyCanvasItemKeyboardChange(item, press);
    assert.deepEqual(next, { ...item, ...change }, `${item.type} ${JSON.stringify(press)}`);
    if (Object.keys(change).length === 0) assert.equal(next, item, 'unchanged items keep their identity');
  }
});

test('drags: moving, resizing from each edge, the lock, and the floor of 1', () => {
  const start = dragStartOf(sprite, { x: 500, y: 500 });
  assert.deepEqual(applyCanvasItemDragChange(sprite, { start, x: 530, y: 490 }), { ...sprite, x: 130, y: 40 });
  const resize = (item, mode, x, y) => applyCanvasItemResizeChange(item, { mode, start: dragStartOf(item, { x: 500, y: 500 }), x, y });
  assert.deepEqual(resize(sprite, 'left', 530, 500), { ...sprite, width: 170, x: 130 });
  assert.deepEqual(resize({ ...sprite, aspectRatioLock: 2 }, 'left', 530, 500), { ...sprite, aspectRatioLock: 2, width: 170, x: 130, height: 85 });
  assert.deepEqual(resize(sprite, 'right', 800, 500), { ...sprite, width: 1 + 499 });
  assert.deepEqual(resize(sprite, 'right', 100, 500), { ...sprite, width: 1 }, 'past the opposite edge');
  assert.deepEqual(resize(sprite, 'top', 500, 900), { ...sprite, height: 1, y: 149 });
  assert.deepEqual(resize({ ...sprite, aspectRatioLock: 2 }, 'bottom', 500, 510), { ...sprite, aspectRatioLock: 2, height: 110, width: 220 });
  assert.equal(resize(text, 'left', 530, 500), text, 'a text without width has no horizontal edges');
  assert.equal(resize({ ...text, width: 100 }, 'top', 500, 530).height, undefined, 'texts have no height');
});

const parsed = [{
  id: 'row', type: 'container', x: 100, y: 200, width: 400, height: 100, originX: 0, originY: 0,
  children: [
    { id: 'zero', type: 'text', x: 0, y: 0, width: 0, height: 0, originX: 0, originY: 0 },
    { id: 's-instance-0', type: 'sprite', x: 10, y: 20, width: 200, height: 100, originX: 100, originY: 50, rotation: 15 },
  ],
}];

test('overlay: found through instances, nested in its ancestors, handles per resizable edge', () => {
  assert.deepEqual(findSelectedPath(parsed, 's').map((n) => n.id), ['row', 's-instance-0']);
  const { overlay, metrics } = buildSelectionOverlay({ parsedElements: parsed, selectedId: 's', element: sprite, draggable: true });
  assert.deepEqual(metrics, { id: 's-instance-0', type: 'sprite', width: 200, height: 100, measuredWidth: 200 });
  const [outer] = overlay;
  assert.equal(outer.id, 'selected-border-container-0');
  assert.deepEqual([outer.x, outer.y], [100, 200]);
  const group = outer.children[0];
  assert.deepEqual([group.id, group.x, group.y, group.anchorX, group.anchorY, group.rotation], ['selected-border-group', 110, 70, 0.5, 0.5, 15]);
  assert.deepEqual(group.children.map((c) => c.id), [
    'selected-border', 'selected-border-resize-left', 'selected-border-resize-right', 'selected-border-resize-top', 'selected-border-resize-bottom', 'selected-border-anchor',
  ]);
  const [border, left, right, top, bottom, anchor] = group.children;
  assert.deepEqual(border.drag, { start: {}, move: {}, end: {} });
  assert.equal(border.hover.cursor, 'all-scroll');
  assert.deepEqual([left.x, right.x, top.y, bottom.y, left.width, top.height], [-6, 194, -6, 94, 12, 12]);
  assert.deepEqual([anchor.x, anchor.y, anchor.width], [96, 46, 8]);

  const fixed = buildSelectionOverlay({ parsedElements: parsed, selectedId: 's', element: sprite, draggable: false }).overlay[0].children[0].children[0];
  assert.equal(fixed.drag, undefined, 'no border drag inside a directed container');
  const textOverlay = buildSelectionOverlay({ parsedElements: [{ ...parsed[0].children[1], id: 't' }], selectedId: 't', element: text, draggable: true });
  assert.deepEqual(textOverlay.overlay[0].children.map((c) => c.id), ['selected-border', 'selected-border-anchor'], 'a text without width has no handles');
  assert.deepEqual(buildSelectionOverlay({ parsedElements: parsed, selectedId: 'zero', draggable: true }), { overlay: [], metrics: undefined });
});

test('preview data normalisation fills every group and keeps what came', () => {
  const data = normalizeLayoutPreviewData({ backgroundImageId: '', runtime: { autoMode: true }, historyDialogue: [{ content: [{ text: 'x' }] }], dialogue: { character: {} } });
  assert.equal(Object.hasOwn(data, 'backgroundImageId'), false);
  assert.equal(data.runtime.autoMode, true);
  assert.equal(data.runtime.saveLoadPagination, 1);
  assert.deepEqual(data.historyDialogue, [{ content: [{ text: 'x' }], characterName: '', text: 'x' }]);
  assert.deepEqual(data.dialogue, { characterId: '', character: { name: '' }, content: [{ text: '' }], lines: [] });
  assert.equal(normalizeLayoutPreviewData(undefined).historyDialogue[1].characterName, 'Bob');
});

const repo = JSON.parse(readFileSync(new URL('../../../templates/default/repository.json', import.meta.url)));
const layoutStateOf = (id) => {
  const l = repo.layouts.items[id];
  return { id, layoutType: l.layoutType, layoutSchemaVersion: l.layoutSchemaVersion, elements: l.elements };
};
const texts = (nodes, out = []) => {
  for (const n of nodes) {
    if (typeof n.content === 'string') out.push(n.content);
    if (typeof n.text === 'string') out.push(n.text);
    if (Array.isArray(n.children)) texts(n.children, out);
  }
  return out;
};

test('drawn elements: the choice layout repeats over the preview choices, typed text stays literal, the background goes first', () => {
  const resolution = { width: 1920, height: 1080 };
  const imageId = Object.values(repo.images.items).find((i) => i.type === 'image').id;
  const previewData = { backgroundImageId: imageId, choice: { items: [{ content: 'One' }, { content: '${runtime.autoMode}' }] } };
  const { elements } = buildLayoutCanvasElements({ layoutState: layoutStateOf('8tAUiA4JKC41'), repositoryState: repo, previewData, resolution });
  assert.equal(elements[0].id, BACKGROUND_ID);
  const shown = texts(elements);
  assert.ok(shown.includes('One'), JSON.stringify(shown));
  assert.ok(shown.includes('${runtime.autoMode}'), 'a typed template stays as typed');
  const missing = buildLayoutCanvasElements({ layoutState: layoutStateOf('8tAUiA4JKC41'), repositoryState: repo, previewData: { backgroundImageId: 'deleted' }, resolution });
  assert.notEqual(missing.elements[0]?.id, BACKGROUND_ID, 'a deleted background is left out');
  // the pending item is drawn in place of its stored entry
  const moved = buildLayoutCanvasElements({
    layoutState: layoutStateOf('8tAUiA4JKC41'), repositoryState: repo, resolution,
    updatedItem: { ...repo.layouts.items['8tAUiA4JKC41'].elements.items.Zps41uUxL7rj, id: 'Zps41uUxL7rj', x: 777 },
  });
  assert.equal(moved.elements.find((e) => e.id === 'Zps41uUxL7rj').x, 777);
});

test('asset map: skips loaded files, caches URLs but never blob: ones, types fonts by file name', async () => {
  const asked = [];
  const cache = new Map([['stale', 'blob:x']]);
  const elements = [{ type: 'sprite', src: 'img1' }, { type: 'sprite', src: 'held' }, { type: 'sprite', src: 'stale' }, { type: 'text', fontFileId: 'font1' }];
  const repositoryState = { fonts: { items: { f: { type: 'font', fileId: 'font1', fileName: 'Sans.WOFF2' } } } };
  const getFileContent = async (id) => {
    asked.push(id);
    return { url: id === 'stale' ? 'blob:new' : `http://media/${id}` };
  };
  const map = await loadLayoutFileAssets({ elements, repositoryState, cache, hasLoadedAsset: (u) => u === 'held', getFileContent });
  assert.deepEqual(Object.keys(map).sort(), ['font1', 'img1', 'stale']);
  assert.equal(map.font1.type, 'font/woff2');
  assert.equal(map.img1.type, 'image/png');
  assert.equal(cache.has('stale'), false);
  await loadLayoutFileAssets({ elements, repositoryState, cache, getFileContent });
  assert.deepEqual(asked, ['img1', 'stale', 'font1', 'held', 'stale'], 'cached URLs are not asked again; blob: ones are');
  assert.deepEqual(['a.otf', 'a.woff', 'x'].map(fontTypeOf), ['font/otf', 'font/woff', 'font/ttf']);
});
