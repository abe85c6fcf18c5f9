import { test } from 'node:test';
import assert from 'node:assert/strict';
import { applyCommandsToState } from '../engine.js';
import { deepFreeze, richDocument } from '../testing.js';

const base = deepFreeze(richDocument());
const run = (commands, state = base) => applyCommandsToState({ state, commands: deepFreeze(commands) });
const ids = (list) => list.map((n) => [n.id, ...(n.children?.length ? [ids(n.children)] : [])]);

test('layout.schema.upgrade reverses non-directional levels only', () => {
  const doc = richDocument();
  doc.layouts.items.old = {
    id: 'old', type: 'layout', name: 'Old', layoutType: 'general',
    elements: {
      items: {
        A: { id: 'A', type: 'rect', name: 'A' }, B: { id: 'B', type: 'rect', name: 'B' },
        H: { id: 'H', type: 'container', name: 'H', direction: 'horizontal' }, C: { id: 'C', type: 'rect', name: 'C' }, D: { id: 'D', type: 'rect', name: 'D' },
        F: { id: 'F', type: 'folder', name: 'F' }, E: { id: 'E', type: 'rect', name: 'E' }, G: { id: 'G', type: 'rect', name: 'G' },
      },
      tree: [{ id: 'A' }, { id: 'B' }, { id: 'H', children: [{ id: 'C' }, { id: 'D' }] }, { id: 'F', children: [{ id: 'E' }, { id: 'G' }] }],
    },
  };
  doc.layouts.tree.push({ id: 'old', children: [] });
  const upgrade = { type: 'layout.schema.upgrade', payload: { layoutIds: ['old'], targetSchemaVersion: 2 } };
  const r = run([upgrade], deepFreeze(doc));
  const layout = r.state.layouts.items.old;
  assert.deepEqual(ids(layout.elements.tree), [['F', [['G'], ['E']]], ['H', [['C'], ['D']]], ['B'], ['A']]);
  assert.equal(layout.layoutSchemaVersion, 2);
  assert.deepEqual(layout.elements.items, doc.layouts.items.old.elements.items);
  assert.deepEqual(run([upgrade], deepFreeze(r.state)).state, r.state);
  assert.equal(run([{ ...upgrade, payload: { layoutIds: ['old'], targetSchemaVersion: 3 } }], deepFreeze(doc)).error.message, 'payload.targetSchemaVersion must be 2');
  assert.deepEqual(run([{ ...upgrade, payload: { layoutIds: ['keys'], targetSchemaVersion: 2 } }]).error.details, { layoutId: 'keys', commandIndex: 0, commandType: 'layout.schema.upgrade' });
});

const create = (owner, data, extra = {}) => ({ type: `${owner}.element.create`, payload: { [`${owner}Id`]: owner === 'layout' ? 'main' : 'keys', elementId: 'new', data, ...extra } });
const update = (owner, elementId, data, extra = {}) => ({ type: `${owner}.element.update`, payload: { [`${owner}Id`]: owner === 'layout' ? 'main' : 'keys', elementId, data, ...extra } });

test('element commands check references in order, for layouts and controls alike', () => {
  for (const owner of ['layout', 'control']) {
    const W = owner;
    const cases = [
      [create(owner, { type: 'rect', name: 'R', blur: {} }), 'payload', 'payload.data.blur can only be provided for sprite elements'],
      [create(owner, { type: 'spritesheet-animation', name: 'S', resourceId: 'nope', animationName: 'run' }), 'precondition', `${W} element resourceId must reference an existing non-folder spritesheet`],
      [create(owner, { type: 'spritesheet-animation', name: 'S', resourceId: 'sheet', animationName: 'walk' }), 'precondition', `${W} element animationName must reference an existing spritesheet animation`],
      [create(owner, { type: 'particle', name: 'P', particleId: 'hero' }), 'precondition', `${W} element particleId must reference an existing non-folder particle`],
      [create(owner, { type: 'slider', name: 'S', thumbImageId: 'imgFolder' }), 'precondition', `${W} element thumbImageId must reference an existing non-folder image`],
      [create(owner, { type: 'text', name: 'T', hoverTextStyleId: 'nope' }), 'precondition', `${W} element hoverTextStyleId must reference an existing non-folder text style`],
      [create(owner, { type: 'sprite', name: 'S', conditionalOverrides: [{ when: { target: 'runtime.autoMode', op: 'eq', value: true }, set: { imageId: 'gone' } }] }), 'precondition', `${W} element conditionalOverrides.0.set.imageId must reference an existing non-folder image`],
      [create(owner, { type: 'sprite', name: 'S', conditionalOverrides: [{ when: { target: "variables['gone']", op: 'eq', value: 1 }, set: {} }] }), 'precondition', `${W} element conditionalOverrides.0.when.target must reference an existing variable or supported layout condition`],
      [create(owner, { type: 'slider', name: 'S', variableId: 'gone' }), 'precondition', `${W} element variableId must reference an existing non-folder variable`],
      [create(owner, { type: 'fragment-ref', name: 'F', fragmentLayoutId: 'main' }), 'precondition', `${W} element fragmentLayoutId must reference an existing fragment layout`],
      [create(owner, { type: 'rect', name: 'R' }, { parentId: owner === 'layout' ? 'pic' : 'hit' }), 'precondition', `payload.parentId must reference a folder or container ${W} element`],
      [create(owner, { type: 'rect', name: 'R', id: 'x' }), 'payload', 'payload.data.id is not allowed'],
      [update(owner, owner === 'layout' ? 'pic' : 'hit', { type: 'text' }), 'precondition', `${W} element type cannot be changed`],
      [update(owner, owner === 'layout' ? 'pic' : 'hit', { type: 'text' }, { replace: true }), 'payload', 'payload.data.name must be a non-empty string'],
      [update(owner, owner === 'layout' ? 'pic' : 'hit', {}), 'payload', 'payload.data must include at least one updatable field'],
      [update(owner, 'gone', { name: 'X' }), 'precondition', `payload.elementId must reference an existing ${W} element`],
      [{ type: `${owner}.element.delete`, payload: { [`${owner}Id`]: 'nope', elementIds: ['x'] } }, 'precondition', `payload.${owner}Id must reference an existing ${owner}`],
    ];
    for (const [command, kind, message] of cases) {
      const e = run([command]).error;
      assert.equal(e?.message, message, `${owner}: ${message}`);
      assert.equal(e.kind, kind, message);
    }
  }
  // The image exists within the batch before the element needs it.
  const r = run([
    { type: 'image.create', payload: { imageId: 'fresh', data: { type: 'image', name: 'Fresh', fileId: 'f1' } } },
    create('layout', { type: 'sprite', name: 'S', imageId: 'fresh' }, { parentId: 'box', index: 0 }),
  ]);
  assert.equal(r.valid, true, r.error?.message);
  assert.deepEqual(r.state.layouts.items.main.elements.tree[0].children.map((n) => n.id), ['new', 'pic', 'label']);
  const gone = run([{ type: 'image.delete', payload: { imageIds: ['img1'] } }]).error;
  assert.deepEqual([gone.kind, gone.message, gone.details.commandIndex], ['invariant', 'layout element imageId must reference an existing non-folder image', undefined]);
});

test('element update merges, replaces, and keeps folders to renames', () => {
  let r = run([update('layout', 'label', { text: 'Hello' })]);
  assert.deepEqual(r.state.layouts.items.main.elements.items.label, { id: 'label', type: 'text', name: 'Label', textStyleId: 'body', clickSoundId: 'snd', text: 'Hello' });
  r = run([update('layout', 'label', { type: 'text', name: 'Plain' }, { replace: true })]);
  assert.deepEqual(r.state.layouts.items.main.elements.items.label, { id: 'label', type: 'text', name: 'Plain' });
  const withFolder = richDocument();
  withFolder.controls.items.keys.elements.items.dir = { id: 'dir', type: 'folder', name: 'Dir' };
  withFolder.controls.items.keys.elements.tree.push({ id: 'dir', children: [] });
  const doc = deepFreeze(withFolder);
  assert.equal(run([update('control', 'dir', { x: 1 })], doc).error.message, 'folder control elements cannot update non-name fields');
  assert.equal(run([update('control', 'dir', { name: 'Renamed' })], doc).valid, true);
  r = run([{ type: 'control.element.move', payload: { controlId: 'keys', elementId: 'hit', parentId: 'dir' } }], doc);
  assert.deepEqual(r.state.controls.items.keys.elements.tree, [{ id: 'dir', children: [{ id: 'hit', children: [] }] }]);
  assert.equal(run([{ type: 'control.element.move', payload: { controlId: 'keys', elementId: 'dir', parentId: 'dir' } }], doc).error.message, 'payload.parentId must not target the moved control element or its descendants');
  r = run([{ type: 'layout.element.delete', payload: { layoutId: 'main', elementIds: ['box'] } }]);
  assert.deepEqual(Object.keys(r.state.layouts.items.main.elements.items), ['runner', 'fx', 'ref', 'slider']);
});

const tag = (type, payload) => ({ type: `tag.${type}`, payload });

test('tags: scopes, names compared trimmed and lower-cased, deletion strips users', () => {
  for (const [command, message] of [
    [tag('create', { scopeKey: 'scenes', tagId: 'x', data: { name: 'X' } }), 'payload.scopeKey must be a supported tag scope key'],
    [tag('create', { scopeKey: 'characterSprites:ghost', tagId: 'x', data: { name: 'X' } }), 'payload.scopeKey must reference an existing character sprite tag scope'],
    [tag('create', { scopeKey: 'images', tagId: 'x', data: { name: ' BLUE ' } }), 'payload.data.name must be unique within its tag scope'],
    [tag('create', { scopeKey: 'images', tagId: 't1', data: { name: 'New' } }), 'payload.tagId must not already exist'],
    [tag('create', { scopeKey: 'images', tagId: 'x', data: { name: 'X', color: '#12345' } }), 'payload.data.color must be a hex color when provided'],
    [tag('update', { scopeKey: 'images', tagId: 't1', data: {} }), 'payload.data must include at least one field'],
    [tag('update', { scopeKey: 'images', tagId: 't1', data: { name: 'blue' } }), 'payload.data.name must be unique within its tag scope'],
    [tag('update', { scopeKey: 'images', tagId: 'zz', data: { name: 'Q' } }), 'payload.tagId must reference an existing tag in payload.scopeKey'],
    [tag('delete', { scopeKey: 'images', tagIds: ['zz'] }), 'payload.tagIds must reference existing tags in payload.scopeKey'],
  ]) {
    assert.equal(run([command]).error?.message, message);
  }
  let r = run([tag('update', { scopeKey: 'images', tagId: 't1', data: { color: null, name: 'red ' } })]);
  assert.deepEqual(r.state.tags.images.items.t1, { id: 't1', type: 'tag', name: 'red ' });
  r = run([tag('create', { scopeKey: 'colors', tagId: 'warm', data: { type: 'tag', name: 'Warm', color: '#ff8800' } })]);
  assert.deepEqual(r.state.tags.colors, { items: { warm: { id: 'warm', type: 'tag', name: 'Warm', color: '#ff8800' } }, tree: [{ id: 'warm' }] });
  r = run([tag('delete', { scopeKey: 'images', tagIds: ['t1'] })]);
  assert.equal(Object.hasOwn(r.state.images.items.img1, 'tagIds'), false);
  r = run([tag('delete', { scopeKey: 'characterSprites:hero', tagIds: ['st'] })]);
  const hero = r.state.characters.items.hero;
  assert.equal(Object.hasOwn(hero, 'spriteGroups'), false);
  assert.equal(Object.hasOwn(hero.sprites.items.sp1, 'tagIds'), false);
  // A group keeps its other tags.
  r = run([
    tag('create', { scopeKey: 'characterSprites:hero', tagId: 'st2', data: { name: 'Sad' } }),
    { type: 'character.update', payload: { characterId: 'hero', data: { spriteGroups: [{ id: 'g1', name: 'Both', tags: ['st', 'st2'] }, { id: 'g2', name: 'One', tags: ['st'] }] } } },
    tag('delete', { scopeKey: 'characterSprites:hero', tagIds: ['st'] }),
  ]);
  assert.deepEqual(r.state.characters.items.hero.spriteGroups, [{ id: 'g1', name: 'Both', tags: ['st2'] }]);
});

const sprite = (type, payload) => ({ type: `character.sprite.${type}`, payload: { characterId: 'hero', ...payload } });

test('character sprites', () => {
  let r = run([sprite('create', { spriteId: 'sp2', parentId: 'spf', data: { type: 'image', name: 'Wink', fileId: 'f2', tagIds: [] } })]);
  assert.deepEqual(r.state.characters.items.hero.sprites.items.sp2, { id: 'sp2', type: 'image', name: 'Wink', fileId: 'f2' });
  assert.deepEqual(r.state.characters.items.hero.sprites.tree.at(-1), { id: 'spf', children: [{ id: 'sp2', children: [] }] });
  r = run([sprite('update', { spriteId: 'sp1', data: { tagIds: [] } })]);
  assert.equal(Object.hasOwn(r.state.characters.items.hero.sprites.items.sp1, 'tagIds'), false);
  for (const [command, message] of [
    [sprite('create', { characterId: 'nope', spriteId: 'x', data: { type: 'image', name: 'X', fileId: 'f1' } }), 'payload.characterId must reference an existing character'],
    [sprite('create', { spriteId: 'sp1', data: { type: 'image', name: 'X', fileId: 'f1' } }), 'payload.spriteId must not already exist'],
    [sprite('create', { spriteId: 'x', parentId: 'sp1', data: { type: 'image', name: 'X', fileId: 'f1' } }), 'payload.parentId must reference a folder sprite item'],
    [sprite('create', { spriteId: 'x', data: { type: 'image', name: 'X', fileId: 'f1', width: 'w' } }), 'payload.data.width must be a finite number when provided'],
    [sprite('create', { spriteId: 'x', data: { type: 'image', name: 'X', fileId: 'ff' } }), 'payload.data.fileId must reference an existing non-folder file'],
    [sprite('create', { spriteId: 'x', data: { type: 'image', name: 'X', fileId: 'f1', tagIds: ['t1'] } }), "payload.data.tagIds[0] must reference an existing tag in scope 'characterSprites:hero'"],
    [sprite('update', { spriteId: 'spf', data: { fileId: 'f1' } }), 'folder sprite items cannot update image fields'],
    [sprite('move', { spriteId: 'sp1', position: 'after', positionTargetId: 'sp1' }), 'payload.positionTargetId must not reference the moved sprite item'],
    [sprite('delete', { spriteIds: ['zz'] }), 'payload.spriteIds must reference existing sprite items'],
  ]) {
    assert.equal(run([command]).error?.message, message);
  }
  assert.deepEqual(run([sprite('delete', { spriteIds: ['spf', 'sp1'] })]).state.characters.items.hero.sprites, { items: {}, tree: [] });
});

test('a folder element update renames it and keeps every other stored field', () => {
  const withFolder = richDocument();
  const stored = { id: 'dir', type: 'folder', name: 'Dir', x: 12, hover: { alpha: 0.5 } };
  withFolder.layouts.items.main.elements.items.dir = stored;
  withFolder.layouts.items.main.elements.tree.push({ id: 'dir', children: [] });
  const doc = deepFreeze(withFolder);
  const cases = [
    ['rename', { name: 'Renamed' }, {}, { ...stored, name: 'Renamed' }],
    ['rename restating the type', { type: 'folder', name: 'Renamed' }, {}, { ...stored, name: 'Renamed' }],
    ['whole-element replace', { type: 'folder', name: 'Renamed' }, { replace: true }, { ...stored, name: 'Renamed' }],
    ['replace without a name', { type: 'folder' }, { replace: true }, 'payload.data.name must be a non-empty string'],
    ['type alone', { type: 'folder' }, {}, 'payload.data.name must be a non-empty string'],
  ];
  for (const [name, data, extra, expected] of cases) {
    const r = run([update('layout', 'dir', data, extra)], doc);
    if (typeof expected === 'string') assert.equal(r.error?.message, expected, name);
    else assert.deepEqual(r.state?.layouts.items.main.elements.items.dir, expected, name);
  }
});
