// The project file id check.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { assertProjectFileId } from './projectFileId.js';

test('assertProjectFileId keeps plain ids and refuses anything that could leave the files folder', () => {
  for (const [id, want] of [['abc_DEF-09', 'abc_DEF-09'], ['  x1  ', 'x1'], ['a'.repeat(128), 'a'.repeat(128)]]) {
    assert.equal(assertProjectFileId(id), want);
  }
  for (const bad of ['', '   ', 'a'.repeat(129), '../x', 'a/b', 'a.b', 'ü', null, 12, undefined]) {
    assert.throws(() => assertProjectFileId(bad), { message: 'Project file id is invalid.' }, String(bad));
  }
  assert.throws(() => assertProjectFileId('..', { label: 'Project icon file id' }), { message: 'Project icon file id is invalid.' });
});
