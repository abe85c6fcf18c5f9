import { test } from 'node:test';
import assert from 'node:assert/strict';
import { VALID, asPayloadResult, createInvariantValidationError, createPayloadValidationError, createPreconditionValidationError, createStateValidationError, failWith, runValidation, stateError } from './validation.js';

test('the four kinds, codes and factory names', () => {
  for (const [factory, kind, name] of [
    [createPayloadValidationError, 'payload', 'PayloadValidationError'],
    [createPreconditionValidationError, 'precondition', 'PreconditionValidationError'],
    [createStateValidationError, 'state', 'StateValidationError'],
    [createInvariantValidationError, 'invariant', 'InvariantValidationError'],
  ]) {
    const error = factory('m', { a: 1 });
    assert.equal(error.name, name);
    assert.equal(error.code, `${kind}_validation_failed`);
    assert.deepEqual(failWith(factory, 'm', { a: 1 }), { valid: false, error: { kind, code: `${kind}_validation_failed`, message: 'm', details: { a: 1 } } });
    // A factory wrapped by a caller is recognised by the error's name.
    assert.equal(failWith((m, d) => factory(m, d), 'm').error.kind, kind);
    assert.deepEqual(runValidation(() => { throw factory('t', { path: 'p' }); }).error, { kind, code: `${kind}_validation_failed`, message: 't', path: 'p', details: { path: 'p' } });
  }
});

test('path and details presence', () => {
  assert.deepEqual(stateError('x', { path: 'x', field: 'y' }).error, { kind: 'state', code: 'state_validation_failed', message: 'x', path: 'x', details: { path: 'x', field: 'y' } });
  assert.deepEqual(Object.keys(stateError('x').error), ['kind', 'code', 'message']);
  assert.deepEqual(Object.keys(stateError('x', { path: '' }).error), ['kind', 'code', 'message', 'details']);
});

test('runValidation passes results, treats nothing as success, lets faults through', () => {
  assert.equal(runValidation(() => undefined), VALID);
  assert.ok(Object.isFrozen(VALID));
  const ok = { valid: true, state: 1 };
  assert.equal(runValidation(() => ok), ok);
  assert.throws(() => runValidation(() => { throw new TypeError('boom'); }), TypeError);
});

test('asPayloadResult remakes other kinds as payload failures', () => {
  const r = asPayloadResult(stateError('state.story is required', { path: 'state.story' }));
  assert.deepEqual(r.error, { kind: 'payload', code: 'payload_validation_failed', message: 'state.story is required', path: 'state.story', details: { path: 'state.story' } });
  assert.equal(asPayloadResult({ valid: false }).error.message, 'payload validation failed');
  assert.equal(asPayloadResult(VALID), VALID);
});
