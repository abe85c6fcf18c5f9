import { test } from 'node:test';
import assert from 'node:assert/strict';
import { COMMAND_PAYLOAD_KEYS, COMMAND_SCOPES, COMMAND_TYPES, getCommandScope, isKnownCommandType, resourceCollectionForTagScope } from './catalogue.js';

test('89 types, each with a constant name, a scope and payload keys', () => {
  const types = Object.keys(COMMAND_SCOPES);
  assert.equal(types.length, 89);
  assert.equal(Object.keys(COMMAND_TYPES).length, 89);
  assert.deepEqual(Object.values(COMMAND_TYPES).sort(), [...types].sort());
  assert.deepEqual(Object.keys(COMMAND_PAYLOAD_KEYS).sort(), [...types].sort());
  const counts = {};
  for (const scope of Object.values(COMMAND_SCOPES)) counts[scope] = (counts[scope] ?? 0) + 1;
  assert.deepEqual(counts, { settings: 1, story: 13, layouts: 5, controls: 4, resources: 66 });
  for (const [name, type] of [['PROJECT_CREATE', 'project.create'], ['LINE_UPDATE_ACTIONS', 'line.update_actions'], ['CHARACTER_SPRITE_MOVE', 'character.sprite.move'], ['LAYOUT_SCHEMA_UPGRADE', 'layout.schema.upgrade']]) {
    assert.equal(COMMAND_TYPES[name], type);
  }
  assert.ok(Object.isFrozen(COMMAND_TYPES) && Object.isFrozen(COMMAND_SCOPES));
});

test('scope lookup', () => {
  assert.deepEqual(getCommandScope('layout.element.update'), { scope: 'layouts' });
  for (const type of ['file.update', '', null, 'toString', '__proto__', 'constructor']) {
    assert.equal(getCommandScope(type), undefined, String(type));
    assert.equal(isKnownCommandType(type), false);
  }
  assert.deepEqual(COMMAND_PAYLOAD_KEYS['image.delete'], { mode: 'exact', keys: ['imageIds'] });
  assert.deepEqual(COMMAND_PAYLOAD_KEYS['textStyle.delete'].keys, ['textStyleIds']);
});

test('tag scope to collection', () => {
  assert.equal(resourceCollectionForTagScope('images'), 'images');
  assert.equal(resourceCollectionForTagScope('characterSprites:abc'), 'characters');
  assert.equal(resourceCollectionForTagScope('scenes'), undefined);
  assert.equal(resourceCollectionForTagScope('constructor'), undefined);
});
