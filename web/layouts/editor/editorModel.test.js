import { test } from 'node:test';
import assert from 'node:assert/strict';
import { buildLayoutEditorPayload, getLayoutEditorBackRoute, readLayoutEditorRoute } from './route.js';
import { applyElementFieldChange, applyPanelFieldChange } from './fieldChange.js';
import { buildElementUpdateData } from './updateData.js';
import { buildFlatItems, buildLayoutEditorData, createLayoutEditorState, normalizeLayoutType, positionFlagsOf, syncRepositoryState } from './editorState.js';

test('route: c wins over l, l over layoutId; only non-empty own strings count', () => {
  const cases = [
    [{ p: 'P', c: 'C', l: 'L' }, { projectId: 'P', ownerId: 'C', resourceType: 'controls' }],
    [{ layoutId: 'old' }, { projectId: undefined, ownerId: 'old', resourceType: 'layouts' }],
    [{ l: 'L', layoutId: 'old' }, { projectId: undefined, ownerId: 'L', resourceType: 'layouts' }],
    [{ c: '', l: 'L' }, { projectId: undefined, ownerId: 'L', resourceType: 'layouts' }],
    [{ l: 7, layoutId: 'old' }, { projectId: undefined, ownerId: 'old', resourceType: 'layouts' }],
    [Object.create({ l: 'inherited' }), { projectId: undefined, ownerId: undefined, resourceType: 'layouts' }],
    [undefined, { projectId: undefined, ownerId: undefined, resourceType: 'layouts' }],
  ];
  for (const [query, expected] of cases) assert.deepEqual(readLayoutEditorRoute(query), expected, JSON.stringify(query));
  assert.deepEqual(buildLayoutEditorPayload({ p: 'P', layoutId: 'x', c: 'y', tab: 1 }, { ownerId: 'L' }), { p: 'P', tab: 1, l: 'L' });
  assert.deepEqual(buildLayoutEditorPayload({ p: 'P', l: 'x' }, { ownerId: 'C', resourceType: 'controls' }), { p: 'P', c: 'C' });
  assert.equal(getLayoutEditorBackRoute('controls'), '/project/controls');
  assert.equal(getLayoutEditorBackRoute('layouts'), '/project/layouts');
});

test('an owner id such as "__proto__" or "constructor" finds no owner', () => {
  const repo = { project: { resolution: { width: 1920, height: 1080 } }, layouts: { items: { a: { type: 'layout', name: 'A' } }, tree: [{ id: 'a' }] } };
  for (const id of ['__proto__', 'constructor', 'toString']) {
    const data = buildLayoutEditorData(repo, id, 'layouts');
    assert.equal(data.layout, undefined, id);
    assert.deepEqual(data.layoutData, { items: {}, tree: [] });
  }
  assert.equal(buildLayoutEditorData(repo, 'a', 'layouts').layout.name, 'A');
});

test('layout types: save and load are save-load, none is general, a control keeps its own', () => {
  assert.equal(normalizeLayoutType('layouts', 'save'), 'save-load');
  assert.equal(normalizeLayoutType('layouts', 'load'), 'save-load');
  assert.equal(normalizeLayoutType('layouts', undefined), 'general');
  assert.equal(normalizeLayoutType('layouts', 'choice'), 'choice');
  assert.equal(normalizeLayoutType('controls', undefined), undefined);
});

test('field changes: rounding, opacity, anchor, dotted removal, aspect lock', () => {
  const sprite = { id: 's', type: 'sprite', x: 0, y: 0, width: 200, height: 100, aspectRatioLock: 2, opacity: 0.5 };
  const text = { id: 't', type: 'text', text: 'a', textStyle: { align: 'left' }, click: { inheritToChildren: true } };
  const cases = [
    ['x rounds', sprite, 'x', 10.6, (e) => e.x === 11],
    ['x from text', sprite, 'x', '7.4', (e) => e.x === 7],
    ['opacity clamps', sprite, 'opacity', 1.4, (e) => e.opacity === 1],
    ['opacity clears', sprite, 'opacity', '', (e) => !Object.hasOwn(e, 'opacity')],
    ['lock: width sets height', sprite, 'width', 300, (e) => e.width === 300 && e.height === 150],
    ['lock: height sets width', sprite, 'height', 50, (e) => e.width === 100 && e.height === 50],
    ['anchor preset', sprite, 'anchor', { x: 0.5, y: 1 }, (e) => e.anchorX === 0.5 && e.anchorY === 1 && !Object.hasOwn(e, 'anchor')],
    ['dotted set', text, 'textStyle.align', 'center', (e) => e.textStyle.align === 'center'],
    ['dotted removal prunes', text, 'click.inheritToChildren', undefined, (e) => !Object.hasOwn(e, 'click')],
    ['dotted creates parents', text, 'rightClick.payload.actions', { a: 1 }, (e) => e.rightClick.payload.actions.a === 1],
    ['plain removal', text, 'text', undefined, (e) => !Object.hasOwn(e, 'text')],
  ];
  for (const [label, element, name, value, check] of cases) {
    const next = applyElementFieldChange(element, name, value, { items: {} });
    assert.ok(check(next), `${label}: ${JSON.stringify(next)}`);
  }
  assert.equal(sprite.x, 0, 'the input stays as it was');
  // an emptied container direction is removed; an empty pagination mode is "continuous"
  const slot = { id: 'c', type: 'container-ref-save-load-slot', direction: 'vertical', paginationMode: 'paginated' };
  assert.equal(Object.hasOwn(applyElementFieldChange(slot, 'direction', ''), 'direction'), false);
  assert.equal(applyElementFieldChange(slot, 'paginationMode', '').paginationMode, 'continuous');
});

test('panel changes: aspect mode, spritesheet pick, partner size from the panel', () => {
  const sprite = { id: 's', type: 'sprite', width: 200, height: 100 };
  assert.equal(applyPanelFieldChange(sprite, { name: 'aspectRatioMode', value: 'fixed', formValues: { width: 300, height: 100 } }).aspectRatioLock, 3);
  const free = applyPanelFieldChange({ ...sprite, aspectRatioLock: 2, aspectRatioMode: 'x' }, { name: 'aspectRatioMode', value: 'free' });
  assert.equal(Object.hasOwn(free, 'aspectRatioLock') || Object.hasOwn(free, 'aspectRatioMode'), false);
  assert.equal(Object.hasOwn(applyPanelFieldChange(sprite, { name: 'aspectRatioMode', value: 'fixed', formValues: { width: 0 } }), 'aspectRatioLock'), false);
  const picked = applyPanelFieldChange({ id: 'a', type: 'spritesheet-animation' }, { name: 'spritesheetSelection', value: 'sheet::walk' });
  assert.deepEqual([picked.resourceId, picked.animationName], ['sheet', 'walk']);
  const partner = applyPanelFieldChange(sprite, { name: 'width', value: 301, formValues: { aspectRatioLock: 3, width: 301.4, height: 100.2 } });
  assert.deepEqual([partner.width, partner.height, partner.aspectRatioLock], [301, 100, 3]);
});

test('update data: top-level patch, nested and removed keys replace, interactions get a payload', () => {
  const stored = { id: 'e', type: 'text', x: 1, textStyle: { align: 'left', size: 2 }, click: { actions: {} } };
  const cases = [
    ['no change', { ...stored }, undefined, { hasChanges: false }],
    ['top-level patch', { ...stored, x: 5 }, undefined, { hasChanges: true, replace: false, data: { x: 5 } }],
    ['new key patch', { ...stored, name: 'N' }, undefined, { hasChanges: true, replace: false, data: { name: 'N' } }],
  ];
  for (const [label, updated, replace, expected] of cases) assert.deepEqual(buildElementUpdateData(stored, updated, replace), expected, label);
  const nested = buildElementUpdateData(stored, { ...stored, textStyle: { align: 'center', size: 2 } });
  assert.equal(nested.replace, true);
  assert.deepEqual(nested.data.textStyle, { align: 'center', size: 2 });
  assert.equal(Object.hasOwn(nested.data, 'id'), false);
  assert.deepEqual(nested.data.click, { actions: {}, payload: {} }, 'a written interaction carries a payload');
  const { x, ...removed } = stored;
  assert.equal(buildElementUpdateData(stored, removed).replace, true);
  assert.equal(buildElementUpdateData(stored, { ...stored, x: 2 }, true).replace, true, 'replace asked for');
  // an interaction stored without payload is not a change by itself
  assert.deepEqual(buildElementUpdateData({ id: 'e', click: {} }, { id: 'e', click: { payload: {} } }), { hasChanges: false });
});

const repoWith = (preview, layoutType = 'save') => ({
  project: { resolution: { width: 1280, height: 720 } },
  layouts: { items: { a: { type: 'layout', name: 'A', layoutType, preview, elements: { items: {}, tree: [] } }, b: { type: 'layout', name: 'B', preview: { v: 'b' } } }, tree: [] },
});

test('sync: an untouched preview follows the store; edited preview data survives a re-sync; another owner resets it', () => {
  const state = createLayoutEditorState();
  syncRepositoryState(state, buildLayoutEditorData(repoWith({ v: 1 }), 'a', 'layouts'));
  assert.equal(state.layout.layoutType, 'save-load');
  assert.deepEqual([state.previewData, state.initialPreviewData], [{ v: 1 }, { v: 1 }]);
  state.previewData = { v: 'edited' };
  syncRepositoryState(state, buildLayoutEditorData(repoWith({ v: 1 }), 'a', 'layouts'));
  assert.deepEqual([state.previewData, state.initialPreviewData], [{ v: 'edited' }, { v: 1 }]);
  // saved: stored equals the shown data, and the next sync hydrates from it
  syncRepositoryState(state, buildLayoutEditorData(repoWith({ v: 'edited' }), 'a', 'layouts'));
  assert.deepEqual([state.previewData, state.initialPreviewData], [{ v: 'edited' }, { v: 'edited' }]);
  state.previewData = { v: 'again' };
  syncRepositoryState(state, buildLayoutEditorData(repoWith({ v: 'edited' }), 'b', 'layouts'));
  assert.deepEqual(state.previewData, { v: 'b' });
  assert.throws(() => syncRepositoryState(state, { ...buildLayoutEditorData(repoWith({}), 'a', 'layouts'), projectResolution: undefined }), /Project resolution/);
  assert.equal(state.layoutId, 'b', 'a failed sync writes nothing');
});

test('tree entries and position flags', () => {
  const layoutData = {
    items: {
      row: { type: 'container', direction: 'horizontal', name: 'Row' }, t: { type: 'text', name: 'T' },
      slot: { type: 'container-ref-save-load-slot', name: 'Slot' }, box: { type: 'container', name: 'Box' }, img: { type: 'sprite-ref-save-load-slot-image' },
      anim: { type: 'spritesheet-animation' },
    },
    tree: [{ id: 'row', children: [{ id: 't' }] }, { id: 'slot', children: [{ id: 'box', children: [{ id: 'img' }] }] }, { id: 'anim' }],
  };
  const menus = { containerMenu: ['full'], elementMenu: ['edit'] };
  const items = Object.fromEntries(buildFlatItems(layoutData, menus).map((e) => [e.id, e]));
  assert.deepEqual(Object.keys(items), ['row', 't', 'slot', 'box', 'img', 'anim']);
  assert.deepEqual([items.row.contextMenuItems, items.t.contextMenuItems], [['full'], ['edit']]);
  assert.deepEqual([items.row.dragOptions.canReceiveChildren, items.t.dragOptions.canReceiveChildren], [true, false]);
  assert.equal(items.anim.svg, 'spritesheets');
  assert.deepEqual([items.slot.trailingSvg, items.t.trailingSvg], ['component', undefined]);
  assert.deepEqual(positionFlagsOf(layoutData, 't'), { isInsideSaveLoadSlot: false, isInsideDirectedContainer: true });
  assert.deepEqual(positionFlagsOf(layoutData, 'img'), { isInsideSaveLoadSlot: true, isInsideDirectedContainer: false });
});
