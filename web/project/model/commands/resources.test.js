import { test } from 'node:test';
import assert from 'node:assert/strict';
import { applyCommandsToState } from '../engine.js';
import { deepFreeze, richDocument } from '../testing.js';
import { RESOURCE_FAMILY_TABLE, RESOURCE_COMMANDS } from './resources.js';
import { SAMPLE_CREATE_DATA, SAMPLE_ITEM, fuzzCommands, resourceCommandFor, resourcePickArb } from './fuzzing.js';

const base = deepFreeze(richDocument());
const run = (commands, state = base) => applyCommandsToState({ state, commands: deepFreeze(commands) });
const error = (commands, state) => run(commands, state).error;
const folderData = (row) => (row.family === 'file' ? { type: 'folder', name: 'Folder' } : { type: 'folder', name: 'Folder' });
const create = (row, id, extra = {}) => ({ type: `${row.family}.create`, payload: { [row.idField]: id, data: SAMPLE_CREATE_DATA[row.family], ...extra } });
const createFolder = (row, id, extra = {}) => ({ type: `${row.family}.create`, payload: { [row.idField]: id, data: folderData(row), ...extra } });

test('59 commands, four per family and three for files', () => {
  assert.equal(RESOURCE_COMMANDS.length, 59);
  assert.deepEqual(RESOURCE_COMMANDS.slice(0, 3).map((d) => d.type), ['file.create', 'file.delete', 'file.move']);
  assert.deepEqual(RESOURCE_COMMANDS.slice(3, 7).map((d) => d.type), ['image.create', 'image.update', 'image.delete', 'image.move']);
});

test('every family creates items and folders, then refuses bad parents, cycles and unknown ids', () => {
  for (const row of RESOURCE_FAMILY_TABLE) {
    const L = row.label;
    const explicit = row.style === 'explicit';
    const ok = run([createFolder(row, 'dirA'), create(row, 'newItem', { parentId: 'dirA' }), createFolder(row, 'dirB', { parentId: 'dirA', position: 'first' })]);
    assert.equal(ok.valid, true, `${row.family}: ${ok.error?.message}`);
    const tree = ok.state[row.collectionKey].tree;
    assert.deepEqual(tree.at(-1), { id: 'dirA', children: [{ id: 'dirB', children: [] }, { id: 'newItem', children: [] }] }, row.family);

    const cases = [
      [[create(row, 'x', { parentId: 'nope' })], explicit ? `payload.parentId must reference an existing ${L}` : `payload.parentId must reference a folder ${L}`, { commandIndex: 0, commandType: `${row.family}.create` }],
      [[create(row, 'x', { parentId: SAMPLE_ITEM[row.family] })], `payload.parentId must reference a folder ${L}`, { commandIndex: 0, commandType: `${row.family}.create` }],
      [[create(row, SAMPLE_ITEM[row.family])], `payload.${row.idField} must not already exist`, undefined],
      [[createFolder(row, 'dirA'), createFolder(row, 'dirB', { parentId: 'dirA' }), { type: `${row.family}.move`, payload: { [row.idField]: 'dirA', parentId: 'dirB' } }],
        `payload.parentId must not target the moved ${L} or its descendants`, { commandIndex: 2, commandType: `${row.family}.move` }],
      [[{ type: `${row.family}.move`, payload: { [row.idField]: SAMPLE_ITEM[row.family], position: 'after', positionTargetId: SAMPLE_ITEM[row.family] } }],
        `payload.positionTargetId must not reference the moved ${L}`, undefined],
      [[{ type: `${row.family}.delete`, payload: { [`${row.idField}s`]: ['ghost'] } }], `payload.${row.idField}s must reference existing ${L}s`,
        { ...(explicit ? { [row.idField]: 'ghost' } : { itemId: 'ghost' }), commandIndex: 0, commandType: `${row.family}.delete` }],
    ];
    for (const [commands, message, details] of cases) {
      const e = error(commands);
      assert.equal(e?.message, message, row.family);
      assert.equal(e.kind, 'precondition', message);
      if (details) assert.deepEqual(e.details, details, message);
    }
    assert.equal(error([{ type: `${row.family}.move`, payload: { [row.idField]: 'ghost' } }]).message, `payload.${row.idField} must reference an existing ${L}`);
    if (row.includeUpdate !== false) {
      assert.equal(error([{ type: `${row.family}.update`, payload: { [row.idField]: 'ghost', data: { name: 'N' } } }]).message, `payload.${row.idField} must reference an existing ${L}`);
      const folderUpdate = run([createFolder(row, 'dirA'), { type: `${row.family}.update`, payload: { [row.idField]: 'dirA', data: { name: 'Renamed', tagIds: ['t1'] } } }]);
      assert.equal(folderUpdate.error.message, row.folderUpdateMessage, row.family);
      assert.equal(error([{ type: `${row.family}.update`, payload: { [row.idField]: SAMPLE_ITEM[row.family], data: {} } }]).message, 'payload.data must include at least one updatable field');
      const renamed = run([{ type: `${row.family}.update`, payload: { [row.idField]: SAMPLE_ITEM[row.family], data: { name: 'Renamed' } } }]);
      assert.equal(renamed.valid, true, `${row.family}: ${renamed.error?.message}`);
      assert.equal(renamed.state[row.collectionKey].items[SAMPLE_ITEM[row.family]].name, 'Renamed');
    }
  }
});

// Which families use a file, and what refuses deleting it.
const FILE_USES = [
  ['image', 'images', 'img1', 'thumbnailFileId'],
  ['spritesheet', 'spritesheets', 'sheet', 'fileId'],
  ['sound', 'sounds', 'snd', 'waveformDataFileId'],
  ['video', 'videos', 'vid', 'fileId'],
  ['font', 'fonts', 'font1', 'fileId'],
  ['animation', 'animations', 'fade', 'thumbnailFileId'],
  ['transform', 'transforms', 'left', 'previewFileId'],
  ['character', 'characters', 'hero', 'fileId'],
  ['particle', 'particles', 'snow', 'thumbnailFileId'],
];

test('deleting a file some family uses is refused, naming the first user', () => {
  for (const [kind, key, ownerId, field] of FILE_USES) {
    const doc = richDocument();
    doc.files.items.solo = { id: 'solo', mimeType: 'a/b', size: 1, sha256: 'ff' };
    doc.files.tree.push({ id: 'solo' });
    doc[key].items[ownerId][field] = 'solo';
    const e = error([{ type: 'file.delete', payload: { fileIds: ['solo'] } }], deepFreeze(doc));
    assert.equal(e.message, 'payload.fileIds cannot delete a referenced file', kind);
    assert.deepEqual(e.details, { fileId: 'solo', referenceKind: kind, referenceField: field, referenceOwnerId: ownerId, commandIndex: 0, commandType: 'file.delete' }, kind);
  }
  // A folder's contents count, in tree order: f1 before f2.
  const folder = error([{ type: 'file.delete', payload: { fileIds: ['ff'] } }]);
  assert.deepEqual(folder.details, { fileId: 'f1', referenceKind: 'image', referenceField: 'fileId', referenceOwnerId: 'img1', commandIndex: 0, commandType: 'file.delete' });
  const sprite = richDocument();
  sprite.images.items = { imgFolder: sprite.images.items.imgFolder };
  sprite.images.tree = [{ id: 'imgFolder', children: [] }];
  sprite.layouts.items.main.elements = { items: {}, tree: [] };
  sprite.spritesheets = { items: {}, tree: [] };
  sprite.transforms.items.left.preview = {};
  sprite.animations.items.wipe.animation.mask.imageId = undefined;
  delete sprite.animations.items.wipe.animation.mask.imageId;
  sprite.animations.items.wipe.animation.mask.texture = 'x';
  assert.deepEqual(error([{ type: 'file.delete', payload: { fileIds: ['f1'] } }], deepFreeze(sprite)).details,
    { fileId: 'f1', referenceKind: 'character.sprite', referenceField: 'fileId', referenceOwnerId: 'sp1', characterId: 'hero', commandIndex: 0, commandType: 'file.delete' });
  // Layout and control thumbnails are caught by the check after the batch.
  const thumb = richDocument();
  thumb.layouts.items.main.thumbnailFileId = 'unused';
  const after = error([{ type: 'file.delete', payload: { fileIds: ['unused'] } }], deepFreeze(thumb));
  assert.equal(after.kind, 'invariant');
  assert.equal(after.message, 'layout.thumbnailFileId must reference an existing non-folder file');
  assert.equal(run([{ type: 'file.delete', payload: { fileIds: ['unused'] } }]).valid, true);
});

test('family details: tags, folders, enums, seeds, sprite scopes', () => {
  const update = (family, idField, id, data) => ({ type: `${family}.update`, payload: { [idField]: id, data } });
  let r = run([update('image', 'imageId', 'img1', { tagIds: [] })]);
  assert.equal(Object.hasOwn(r.state.images.items.img1, 'tagIds'), false);
  r = run([update('image', 'imageId', 'img1', { tagIds: ['t2'] })]);
  assert.deepEqual(r.state.images.items.img1.tagIds, ['t2']);
  assert.equal(error([update('image', 'imageId', 'imgFolder', { width: 10 })]).message, 'folder image items cannot update file fields');
  assert.equal(run([update('image', 'imageId', 'imgFolder', { name: 'X' })]).valid, true);
  assert.equal(error([update('image', 'imageId', 'img1', { tagIds: ['zz'] })]).message, "payload.data.tagIds[0] must reference an existing tag in scope 'images'");
  assert.equal(error([update('image', 'imageId', 'img1', { fileId: 'ff' })]).message, 'payload.data.fileId must reference an existing non-folder file');
  assert.equal(error([update('variable', 'variableId', 'score', { isEnum: true })]).message, 'variable enum fields can only update string variables');
  assert.equal(error([update('variable', 'variableId', 'score', { default: 'x' })]).message, 'payload.data.default must be a finite number');
  r = run([update('variable', 'variableId', 'mood', { enumValues: [' a', 'a', ''] })]);
  assert.deepEqual([r.state.variables.items.mood.isEnum, r.state.variables.items.mood.enumValues], [true, ['a']]);
  r = run([update('variable', 'variableId', 'mood', { isEnum: false })]);
  assert.equal(Object.hasOwn(r.state.variables.items.mood, 'enumValues'), false);
  r = run([update('particle', 'particleId', 'snow', { seed: null })]);
  assert.equal(Object.hasOwn(r.state.particles.items.snow, 'seed'), false);
  r = run([{ type: 'character.delete', payload: { characterIds: ['hero'] } }]);
  assert.equal(Object.hasOwn(r.state.tags, 'characterSprites:hero'), false);
  const group = { type: 'character.create', payload: { characterId: 'c2', data: { type: 'character', name: 'C', spriteGroups: [{ id: 'g', name: 'G', tags: ['st'] }] } } };
  assert.equal(error([group]).message, 'payload.data.spriteGroups[0].tags must reference an existing character sprite tag scope');
  const style = { type: 'textStyle.create', payload: { textStyleId: 'ts2', data: { ...SAMPLE_CREATE_DATA.textStyle, tagIds: [] } } };
  assert.deepEqual([error([style]).kind, error([style]).message], ['payload', 'payload.data.draft.tagIds must be a non-empty array when provided']);
  assert.equal(error([{ type: 'textStyle.create', payload: { textStyleId: 'ts2', data: { ...SAMPLE_CREATE_DATA.textStyle, fontId: 'nope' } } }]).message, 'payload.data.fontId must reference an existing non-folder font');
  assert.equal(error([{ type: 'image.create', payload: { imageId: 'i9', data: { ...SAMPLE_CREATE_DATA.image, width: '1' } } }]).message, 'payload.data.width must be a finite number');
  r = run([{ type: 'image.create', payload: { imageId: 'i9', parentId: null, data: SAMPLE_CREATE_DATA.image } }]);
  assert.deepEqual(r.state.images.items.i9, { id: 'i9', type: 'image', name: 'Pic', fileId: 'f1' });
  assert.deepEqual(r.state.images.tree.at(-1), { id: 'i9', children: [] });
  assert.equal(error([{ type: 'image.move', payload: { imageId: 'img2', position: 'after', positionTargetId: 'img1' } }]).message, 'payload.positionTargetId must reference a sibling under payload.parentId');
  r = run([{ type: 'image.move', payload: { imageId: 'img2', parentId: 'imgFolder', index: 0 } }]);
  assert.deepEqual(r.state.images.tree, [{ id: 'imgFolder', children: [{ id: 'img2', children: [] }, { id: 'img1', children: [] }] }]);
  // Deleting a folder deletes its contents; what still uses them refuses the batch afterwards.
  assert.equal(error([{ type: 'image.delete', payload: { imageIds: ['imgFolder'] } }]).message, 'layout element imageId must reference an existing non-folder image');
  assert.equal(error([{ type: 'font.delete', payload: { fontIds: ['font1'] } }]).kind, 'invariant');
});

test('random resource command sequences never throw, never modify the input, and stay consistent', () => {
  const stats = fuzzCommands(base, resourceCommandFor, resourcePickArb);
  // The generator must reach the success paths, not only refusals.
  assert.ok(stats.accepted > stats.total / 5, JSON.stringify(stats));
});

test('ids named like Object members are created, edited, moved and deleted like any other', () => {
  for (const id of ['__proto__', 'constructor', 'toString']) {
    const created = run([
      { type: 'image.create', payload: { imageId: id, parentId: 'imgFolder', data: SAMPLE_CREATE_DATA.image } },
      { type: 'image.update', payload: { imageId: id, data: { name: 'Odd' } } },
      { type: 'image.move', payload: { imageId: id, position: 'first' } },
    ]);
    assert.equal(created.valid, true, `${id}: ${created.error?.message}`);
    const items = created.state.images.items;
    assert.ok(Object.hasOwn(items, id));
    assert.equal(Object.getPrototypeOf(items), Object.prototype);
    assert.equal(items[id].name, 'Odd');
    assert.equal(created.state.images.tree[0].id, id);
    const deleted = run([{ type: 'image.delete', payload: { imageIds: [id] } }], deepFreeze(created.state));
    assert.equal(Object.hasOwn(deleted.state.images.items, id), false);
    // Before it exists, the name is unknown, not an inherited member.
    assert.equal(error([{ type: 'image.update', payload: { imageId: id, data: { name: 'X' } } }]).message, 'payload.imageId must reference an existing image item');
  }
});

test('spritesheet.create words its number checks as the create table does', () => {
  const create = (data) => run([{ type: 'spritesheet.create', payload: { spritesheetId: 'new', data: { type: 'spritesheet', name: 'S', fileId: SAMPLE_ITEM.spritesheet?.fileId ?? 'f1', jsonData: {}, ...data } } }]);
  for (const field of ['sheetWidth', 'sheetHeight', 'frameCount', 'width', 'height']) {
    assert.equal(create({ [field]: 'x' }).error.message, `payload.data.${field} must be a finite number`, field);
  }
});

test('a text style update with a null outline colour removes it, and the payload survives JSON as the same update', () => {
  const update = { type: 'textStyle.update', payload: { textStyleId: 'body', data: { strokeColorId: null, strokeWidth: 0 } } };
  for (const commands of [[update], JSON.parse(JSON.stringify([update]))]) {
    const r = run(commands);
    assert.equal(r.valid, true);
    assert.equal(Object.hasOwn(r.state.textStyles.items.body, 'strokeColorId'), false);
    assert.equal(r.state.textStyles.items.body.strokeWidth, 0);
  }
  assert.match(error([{ type: 'textStyle.update', payload: { textStyleId: 'body', data: { strokeColorId: 'nope' } } }]).message, /strokeColorId must reference an existing non-folder color/);
});
