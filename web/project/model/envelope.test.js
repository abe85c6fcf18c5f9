import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createCommandEnvelope, deriveProjectFormatVersion, commandEnvelopeSpec } from './envelope.js';

test('project format version from the app version', () => {
  for (const [version, expected] of [['1.7.3', 1], ['12.0.0-beta', 12], ['007.1', 7]]) {
    assert.equal(deriveProjectFormatVersion(version), expected, version);
  }
  for (const [value, message] of [
    ['', 'appVersion must be a non-empty string'],
    [12, 'appVersion must be a non-empty string'],
    ['v1.2', "Cannot derive project format version from appVersion 'v1.2'"],
    ['12', "Cannot derive project format version from appVersion '12'"],
  ]) {
    assert.throws(() => deriveProjectFormatVersion(value), { message }, String(value));
  }
});

test('envelope fields, defaults and the partition requirement', () => {
  const base = { projectId: 'p', partition: 'm', type: 'image.delete', payload: { imageIds: ['a'] }, actor: { userId: 'u', clientId: 'c' } };
  const env = createCommandEnvelope({ ...base, clientTs: 'soon' });
  assert.deepEqual(Object.keys(env), commandEnvelopeSpec.requiredEnvelopeFields);
  assert.equal(env.clientTs, 0);
  assert.equal(env.schemaVersion, 1);
  assert.equal(env.id.length, 12);
  assert.notEqual(env.payload, base.payload);
  const meta = { source: { tool: 'x' } };
  const withMeta = createCommandEnvelope({ ...base, id: 'given', clientTs: 5, meta });
  assert.equal(withMeta.id, 'given');
  assert.deepEqual(withMeta.meta, meta);
  assert.notEqual(withMeta.meta.source, meta.source);
  for (const partition of [undefined, '', 3]) {
    assert.throws(() => createCommandEnvelope({ ...base, partition }), { message: 'Command partition is required' });
  }
});
