// Resource, layout, control, tag and sprite commands over the real host
// (--bridge-stdio), read back from the drafts in project.db.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { startBridgeStdio, tempDir } from '../../../tests/e2e/lib/host.js';
import { createCommandHarness } from '../../../tests/js/lib/commandHarness.js';
import { RESOURCE_COMMAND_FAMILIES } from './resourceCommands.js';

let host;
let folder;
let harness;
before(() => {
  folder = tempDir('qz-resource-');
  host = startBridgeStdio({ grant: [folder.dir] });
  harness = createCommandHarness({ invoke: (cmd, args) => host.invoke(cmd, args), root: folder.dir });
});
after(async () => {
  await host.close();
  folder.remove();
});

const FONT = '7qfJUbP9iD32';
const COLOR = 'LmjyAZX8huq1';
const sha = 'cd'.repeat(32);
const record = (id) => ({ id, mimeType: 'application/octet-stream', size: 8, sha256: sha });
const rows = (drafts) => drafts.map((d) => [d.type, d.partition, d.payload]);

// Create data per family; `file` names a file that the create registers.
const CREATE_DATA = {
  image: (file) => ({ type: 'image', name: 'Pic', fileId: file }),
  spritesheet: (file) => ({ type: 'spritesheet', name: 'Sheet', fileId: file, jsonData: {}, animations: { idle: { frames: [0] } } }),
  sound: (file) => ({ type: 'sound', name: 'Snd', fileId: file, waveformDataFileId: null }),
  video: (file) => ({ type: 'video', name: 'Vid', fileId: file, thumbnailFileId: file }),
  font: (file) => ({ type: 'font', name: 'Font', fileId: file, fontFamily: 'Sans' }),
  animation: () => ({ type: 'animation', name: 'Anim', animation: { type: 'update', tween: { x: { keyframes: [] } } } }),
  particle: () => ({ type: 'particle', name: 'Part', width: 10, height: 10, seed: null, modules: { emission: {}, appearance: {} } }),
  character: () => ({ type: 'character', name: 'Char' }),
  transform: () => ({ type: 'transform', name: 'T', x: 0, y: 0, scaleX: 1, scaleY: 1, anchorX: 0, anchorY: 0, rotation: 0 }),
  color: () => ({ type: 'color', name: 'C', hex: '#123456' }),
  textStyle: () => ({ type: 'textStyle', name: 'TS', fontId: FONT, colorId: COLOR, fontSize: 10, lineHeight: 1, fontWeight: '400' }),
  variable: () => ({ type: 'variable', name: 'V', variableType: 'boolean', scope: 'context', default: false, value: true }),
};

test('the twelve families: create, update, move and delete round trip in "m"', async () => {
  const project = await harness.open();
  try {
    const { api } = project;
    assert.deepEqual(RESOURCE_COMMAND_FAMILIES.map((f) => f.family), Object.keys(CREATE_DATA));
    for (const { family, collection, idField, deleteField, takesFiles } of RESOURCE_COMMAND_FAMILIES) {
      const Name = family[0].toUpperCase() + family.slice(1);
      const id = `${family}New`;
      const file = `file${Name}`;
      const data = CREATE_DATA[family](file);
      const topLevel = project.state()[collection].tree.length;
      const before = (await project.drafts()).length;
      // Families without file records ignore them.
      const created = await api[`create${Name}`]({ [idField]: id, data, fileRecords: [record(file)], position: 'first' });
      assert.equal(created, id, `${family}: ${created?.error?.message}`);
      assert.equal((await api[`update${Name}`]({ [idField]: id, data: { name: 'Renamed' }, fileRecords: [record(file)] })).valid, true, family);
      assert.equal(project.state()[collection].items[id].name, 'Renamed', family);
      assert.equal((await api[`move${Name}`]({ [idField]: id, position: 'last' })).valid, true, family);
      assert.equal(project.state()[collection].tree.at(-1).id, id, family);
      assert.equal((await api[`delete${Name}s`]({ [deleteField]: [id] })).valid, true, family);
      assert.equal(project.state()[collection].items[id], undefined, family);

      const expected = [
        ...(takesFiles ? [['file.create', 'm', { fileId: file, data: { mimeType: record(file).mimeType, size: 8, sha256: sha } }]] : []),
        [`${family}.create`, 'm', { [idField]: id, data, parentId: null, index: 0 }],
        [`${family}.update`, 'm', { [idField]: id, data: { name: 'Renamed' } }],
        [`${family}.move`, 'm', { [idField]: id, parentId: null, index: topLevel }],
        [`${family}.delete`, 'm', { [deleteField]: [id] }],
      ];
      assert.deepEqual(rows((await project.drafts()).slice(before)), expected, family);
    }
    const refused = await api.createColor({ colorId: 'c2', data: { type: 'color', name: 'C' } });
    assert.deepEqual([refused.valid, refused.error.kind, typeof refused.error.code], [false, 'payload', 'string']);
  } finally {
    await project.close();
  }
});

test('duplicates keep every field and sit right after their source; folders are not found', async () => {
  const project = await harness.open();
  try {
    const { api } = project;
    await api.ensureCommandContext();
    const source = structuredClone(project.state().animations.items.bAkqX8FQYtZ1);
    project.ids.push('animCopy');
    assert.equal(await api.duplicateAnimation({ animationId: 'bAkqX8FQYtZ1' }), 'animCopy');
    project.ids.push('styleCopy');
    assert.equal(await api.duplicateTextStyle({ textStyleId: 'rVK6CPTf6xST' }), 'styleCopy');
    const layout = structuredClone(project.state().layouts.items.uZJXyWr52c8Q);
    project.ids.push(...layout.elements.tree.map((_, i) => `el${i}`), 'layoutCopy');
    assert.equal(await api.duplicateLayoutItem({ layoutId: 'uZJXyWr52c8Q' }), 'layoutCopy');

    const drafts = await project.drafts();
    const { id: _a, ...animationData } = source;
    assert.deepEqual(rows(drafts.slice(0, 1)), [['animation.create', 'm', { animationId: 'animCopy', data: animationData, parentId: 'sLAY59dp8tDf', index: 1 }]]);
    assert.equal(drafts[1].payload.index, 1);
    const copy = drafts[2].payload;
    assert.deepEqual([copy.parentId, copy.index, copy.data.name, copy.data.layoutSchemaVersion, copy.data.layoutType], ['5iCbXBULL1ux', 1, layout.name, 2, layout.layoutType]);
    assert.deepEqual(copy.data.elements.tree.map((n) => n.id), layout.elements.tree.map((_, i) => `el${i}`));
    assert.deepEqual(Object.values(copy.data.elements.items).map(({ id, ...rest }) => rest), Object.values(layout.elements.items).map(({ id, ...rest }) => rest));
    const state = project.state();
    assert.deepEqual(state.layouts.tree[0].children.slice(0, 2).map((n) => n.id), ['uZJXyWr52c8Q', 'layoutCopy']);

    const missing = [
      [() => api.duplicateTextStyle({ textStyleId: 'EcNMRwNW5RcH' }), 'Text style not found.'],
      [() => api.duplicateAnimation({ animationId: 'constructor' }), 'Animation not found.'],
      [() => api.duplicateLayoutItem({ layoutId: '5iCbXBULL1ux' }), 'Layout not found.'],
      [() => api.duplicateLayoutItem({ layoutId: '__proto__' }), 'Layout not found.'],
    ];
    for (const [run, message] of missing) assert.deepEqual(await run(), { valid: false, error: { code: 'not_found', message } });
    assert.equal((await project.drafts()).length, 3);
  } finally {
    await project.close();
  }
});

test('tags, layouts, controls, their elements and character sprites', async () => {
  const project = await harness.open();
  try {
    const { api } = project;
    assert.equal(await api.createCharacter({ characterId: 'hero', data: { type: 'character', name: 'Hero' } }), 'hero');
    const scopes = [
      ['images', true],
      ['characterSprites:hero', true],
      ['scenes', false],
      ['__proto__', false],
      ['characterSprites', false],
      [undefined, false],
    ];
    for (const [scopeKey, supported] of scopes) {
      const result = await api.createTag({ scopeKey, tagId: `tag${scopes.findIndex((s) => s[0] === scopeKey)}`, data: { name: 'Night' } });
      if (supported) assert.equal(result.valid, true, `${scopeKey}: ${result.error?.message}`);
      else assert.deepEqual(result, { valid: false, error: { code: 'unsupported_tag_scope', message: 'Unsupported tag scope.' } }, String(scopeKey));
    }
    assert.equal((await api.updateTag({ scopeKey: 'images', tagId: 'tag0', data: { name: 'Day' } })).valid, true);
    assert.equal((await api.deleteTags({ scopeKey: 'images', tagIds: ['tag0'] })).valid, true);

    assert.deepEqual(await api.upgradeLayoutSchemaVersion({}), { valid: true, migratedCount: 0 });
    // A layout from before schema versions (none stored counts as 1).
    const older = { layoutId: 'old1', data: { type: 'layout', name: 'Old', layoutType: 'general', elements: { items: {}, tree: [] } }, parentId: null, position: 'last' };
    assert.equal((await api.submitCommandWithContext({ context: await api.ensureCommandContext(), scope: 'layouts', type: 'layout.create', payload: older })).valid, true);
    const upgraded = await api.upgradeLayoutSchemaVersion({ layoutIds: ['old1', 'uZJXyWr52c8Q', 'constructor'] });
    assert.deepEqual([upgraded.valid, upgraded.migratedCount], [true, 1]);
    assert.equal(project.state().layouts.items.old1.layoutSchemaVersion, 2);
    assert.deepEqual(await api.upgradeLayoutSchemaVersion({}), { valid: true, migratedCount: 0 });
    const layoutId = await api.createLayoutItem({ layoutId: 'lay1', name: 'Mine' });
    assert.equal(layoutId, 'lay1');
    assert.equal(await api.createLayoutItem({ layoutId: 'dir1', name: 'Dir', data: { type: 'folder' } }), 'dir1');
    const rect = { type: 'rect', name: 'Box', x: 0, y: 0, width: 10, height: 10 };
    assert.equal(await api.createLayoutElement({ layoutId, elementId: 'e1', data: rect }), 'e1');
    assert.equal(await api.createLayoutElement({ layoutId, elementId: 'e2', data: rect, position: 'first' }), 'e2');
    assert.equal((await api.updateLayoutElement({ layoutId, elementId: 'e1', data: { ...rect, name: 'B1' } })).valid, true);
    assert.equal((await api.updateLayoutElement({ layoutId, elementId: 'e1', data: { name: 'B2' }, replace: 'yes' })).valid, true);
    assert.equal((await api.moveLayoutElement({ layoutId, elementId: 'e2', position: 'after', positionTargetId: 'e1' })).valid, true);
    assert.equal((await api.deleteLayoutElement({ layoutId, elementIds: ['e1'] })).valid, true);
    assert.equal((await api.renameLayoutItem({ layoutId, name: 'Renamed' })).valid, true);
    assert.equal((await api.reorderLayoutItem({ layoutId, parentId: 'dir1' })).valid, true);

    const controlId = await api.createControlItem({ controlId: 'ctl1', name: 'Keys', parentId: '_root' });
    assert.equal(controlId, 'ctl1');
    assert.equal(await api.createControlElement({ controlId, elementId: 'c1', data: rect }), 'c1');
    assert.equal((await api.updateControlElement({ controlId, elementId: 'c1', data: { name: 'C' }, replace: false })).valid, true);
    assert.equal((await api.deleteControlItem({ controlIds: [controlId] })).valid, true);

    const spriteId = await api.createCharacterSpriteItem({ characterId: 'hero', spriteId: 'sp1', data: { type: 'image', name: 'Smile', fileId: 'spriteFile' }, fileRecords: [record('spriteFile')] });
    assert.equal(spriteId, 'sp1', spriteId?.error?.message);
    assert.equal((await api.moveCharacterSpriteItem({ characterId: 'hero', spriteId, position: 'first' })).valid, true);
    assert.equal((await api.deleteCharacterSpriteItem({ characterId: 'hero', spriteIds: [spriteId] })).valid, true);

    const drafts = rows(await project.drafts());
    assert.ok(drafts.every(([, partition]) => partition === 'm'));
    const pick = (type) => drafts.filter(([t]) => t === type).map(([, , payload]) => payload);
    assert.deepEqual(pick('tag.create').map((p) => p.scopeKey), ['images', 'characterSprites:hero']);
    assert.deepEqual(pick('layout.schema.upgrade'), [{ layoutIds: ['old1'], targetSchemaVersion: 2 }]);
    const [, created, createdFolder] = pick('layout.create');
    assert.deepEqual(created, {
      layoutId: 'lay1', data: { type: 'layout', name: 'Mine', layoutSchemaVersion: 2, layoutType: 'general', elements: { items: {}, tree: [] } },
      parentId: null, index: project.state().layouts.tree.length - 1,
    });
    assert.deepEqual(createdFolder.data, { type: 'folder', name: 'Dir' });
    assert.deepEqual(pick('layout.element.create').map((p) => [p.elementId, p.index]), [['e1', 0], ['e2', 0]]);
    assert.deepEqual(pick('layout.element.update').map((p) => p.replace), [true, false]);
    assert.deepEqual(pick('layout.element.move'), [{ layoutId, elementId: 'e2', parentId: null, index: 1 }]);
    assert.deepEqual(pick('layout.move'), [{ layoutId, parentId: 'dir1', index: 0 }]);
    assert.deepEqual(pick('control.create')[0].data, { type: 'control', name: 'Keys', elements: { items: {}, tree: [] } });
    assert.equal(pick('control.create')[0].parentId, null);
    assert.deepEqual(pick('control.element.update'), [{ controlId, elementId: 'c1', data: { name: 'C' }, replace: false }]);
    assert.deepEqual(drafts.map(([t]) => t).filter((t) => t.startsWith('file.') || t.startsWith('character.sprite')), ['file.create', 'character.sprite.create', 'character.sprite.move', 'character.sprite.delete']);
    const state = project.state();
    assert.deepEqual(state.layouts.items.lay1.elements.tree.map((n) => n.id), ['e2']);
    assert.equal(state.layouts.items.lay1.name, 'Renamed');
    assert.equal(state.controls.items.ctl1, undefined);
    const replayed = await project.replay();
    assert.deepEqual(replayed.state, state);
  } finally {
    await project.close();
  }
});
