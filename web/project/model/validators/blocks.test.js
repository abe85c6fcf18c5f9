import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as blocks from './blocks.js';
import { createPayloadValidationError, createStateValidationError } from '../validation.js';

const errorFactory = createPayloadValidationError;

// [block, arguments, expected message or undefined]
const CASES = [
  ['validateExactKeys', { value: { a: 1, c: 2 }, expectedKeys: ['a', 'b'], path: 'payload' }, 'payload.c is not allowed'],
  ['validateExactKeys', { value: { a: 1 }, expectedKeys: ['a', 'b'], path: 'payload' }, 'payload.b is required'],
  ['validateExactKeys', { value: [], expectedKeys: ['a'], path: 'payload' }, 'payload must be an object'],
  ['validateExactKeys', { value: JSON.parse('{"__proto__": 1}'), expectedKeys: ['a'], path: 'p' }, 'p.__proto__ is not allowed'],
  ['validateAllowedKeys', { value: { a: 1 }, allowedKeys: ['a', 'b'], path: 'payload' }, undefined],
  ['validateIdList', { value: ['a', 'a'], path: 'payload.lineIds' }, 'payload.lineIds[1] must be unique'],
  ['validateIdList', { value: [], path: 'payload.lineIds' }, 'payload.lineIds must be a non-empty array'],
  ['validateIdList', { value: ['a', ''], path: 'p' }, 'p[1] must be a non-empty string'],
  ['validateIdList', { value: ['toString', 'constructor'], path: 'p' }, undefined],
  ['validateOptionalIdList', { value: 'a', path: 'p', allowEmpty: false }, 'p must be a non-empty array when provided'],
  ['validateOptionalIdList', { value: 'a', path: 'p' }, 'p must be an array when provided'],
  ['validateOptionalIdList', { value: [], path: 'p' }, undefined],
  ['validateOptionalIdList', { value: undefined, path: 'p', allowEmpty: false }, undefined],
  ['validateSpriteGroups', { value: [{ name: 'G', tags: ['t'] }], path: 'd.spriteGroups' }, 'd.spriteGroups[0].id must be a non-empty string'],
  ['validateSpriteGroups', { value: [{ name: 'G', tags: ['t'] }], path: 'd', allowMissingId: true }, undefined],
  ['validateSpriteGroups', { value: [{ id: 'g', name: 'G', tags: ['t'] }, { id: 'g', name: 'H', tags: ['t'] }], path: 'd' }, 'd[1].id must be unique within spriteGroups'],
  ['validateSpriteGroups', { value: [{ id: 'g', name: ' ', tags: ['t'] }], path: 'd' }, 'd[0].name must be a non-empty string'],
  ['validateSpriteGroups', { value: [{ id: 'g', name: 'G', tags: [], x: 1 }], path: 'd' }, 'd[0].x is not allowed'],
  ['validateSpriteGroups', { value: [{ id: 'g', name: 'G', tags: [] }], path: 'd' }, 'd[0].tags must be a non-empty array'],
  ['validateSpriteGroups', { value: [], path: 'd', allowEmpty: false }, 'd must be a non-empty array when provided'],
  ['validateTypedValue', { value: undefined, variableType: 'boolean', path: 'v' }, 'v must be a boolean'],
  ['validateTypedValue', { value: Infinity, variableType: 'number', path: 'v' }, 'v must be a finite number'],
  ['validateTypedValue', { value: 1, variableType: 'string', path: 'v' }, 'v must be a string'],
  ['validateEnumFields', { data: { isEnum: 1 }, variableType: 'string', path: 'd' }, 'd.isEnum must be a boolean when provided'],
  ['validateEnumFields', { data: { enumValues: ['a', 2] }, variableType: 'string', path: 'd' }, 'd.enumValues[1] must be a string'],
  ['validateEnumFields', { data: { isEnum: true }, variableType: 'number', path: 'd' }, 'd.isEnum and d.enumValues are only supported for string variables'],
  ['validateScenePosition', { value: {}, path: 'p' }, "p must contain at least one of 'x' or 'y'"],
  ['validateScenePosition', { value: { x: 1, z: 2 }, path: 'p' }, 'p.z is not allowed'],
  ['validateScenePosition', { value: { y: 'a' }, path: 'p' }, 'p.y must be a finite number'],
  ['validateKeyBindings', { value: { tab: {} }, path: 'k' }, "k.tab must be one of: 'enter', 'space', 'esc', 'ctrl', 'left', 'right', 'up', 'down'"],
  ['validateKeyBindings', { value: { ' ': {} }, path: 'k' }, 'k keys must be non-empty strings'],
  ['validateKeyBindings', { value: { esc: 1 }, path: 'k' }, 'k.esc must be an object'],
  ['validateKeyBindings', { value: 3, path: 'k' }, 'k must be an object when provided'],
  ['validatePreviewObject', { value: [], path: 'p' }, 'p must be an object when provided'],
  ['validateAnimationPreview', { value: { target: { transformId: '' } }, path: 'p' }, 'p.target.transformId must be a non-empty string when provided'],
  ['validateAnimationPreview', { value: { background: { transformId: 't' } }, path: 'p' }, 'p.background.transformId is not allowed'],
  ['validateAnimationPreview', { value: { side: {} }, path: 'p' }, 'p.side is not allowed'],
  ['validateTransformPreview', { value: { outgoing: {} }, path: 'p' }, 'p.outgoing is not allowed'],
  ['validateTransformPreview', { value: { target: 5 }, path: 'p' }, 'p.target must be an object when provided'],
  ['validateTransformPreview', { value: { target: { imageId: '' } }, path: 'p' }, 'p.target.imageId must be a non-empty string when provided'],
];

test('building block messages', () => {
  for (const [name, args, expected] of CASES) {
    const result = blocks[name]({ ...args, errorFactory });
    assert.equal(result?.error.message, expected, `${name} ${JSON.stringify(args)}`);
    if (expected) assert.equal(result.error.kind, 'payload');
  }
});

test('the factory decides the kind', () => {
  const r = blocks.validateIdList({ value: [], path: 'p', errorFactory: createStateValidationError });
  assert.equal(r.error.kind, 'state');
});
