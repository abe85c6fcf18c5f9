import { test } from 'node:test';
import assert from 'node:assert/strict';
import { checkRemoteCommandCompatibility, createRemoteProjectionPolicy } from './remoteProjection.js';
import { createProjectSyncSession } from './projectSyncSession.js';

const colorCreate = (id, extra = {}) => ({
  id, projectId: 'p', partition: 'm', type: 'color.create', schemaVersion: 1,
  payload: { colorId: id, data: { type: 'color', name: 'C', hex: '#000000' } }, actor: { userId: 'u2', clientId: 'c2' }, clientTs: 1, ...extra,
});

test('compatibility of a remote command', () => {
  const cases = [
    [colorCreate('a'), { status: 'compatible', reason: 'ok', message: 'ok', remoteSchemaVersion: 1 }],
    [colorCreate('b', { schemaVersion: 2 }), { status: 'future', reason: 'schema_version_future', message: 'schemaVersion 2 is newer than supported 1', remoteSchemaVersion: 2 }],
    [colorCreate('c', { schemaVersion: 0 }), { status: 'compatible', reason: 'ok', message: 'ok', remoteSchemaVersion: 1 }],
    [{ ...colorCreate('d'), type: 'foo.bar' }, { status: 'invalid', reason: 'unsupported_command_type', message: 'Unsupported command type: foo.bar', remoteSchemaVersion: 1 }],
    [{ ...colorCreate('e'), type: undefined }, { status: 'invalid', reason: 'unsupported_command_type', message: 'Unsupported command type: unknown', remoteSchemaVersion: 1 }],
    [{ ...colorCreate('f'), type: 'toString' }, { status: 'invalid', reason: 'unsupported_command_type', message: 'Unsupported command type: toString', remoteSchemaVersion: 1 }],
  ];
  for (const [command, expected] of cases) {
    assert.deepEqual(checkRemoteCommandCompatibility(command), { supportedSchemaVersion: 1, ...expected }, command.id);
  }
  const bad = checkRemoteCommandCompatibility({ ...colorCreate('g'), payload: { colorId: 'g' } });
  assert.deepEqual([bad.status, bad.reason], ['invalid', 'validation_failed']);
  assert.ok(bad.message.length > 0);
  assert.equal(checkRemoteCommandCompatibility(colorCreate('h', { schemaVersion: 2 }), { supportedSchemaVersion: 2 }).status, 'compatible');
});

test('the projection policy keeps the first gap; own commands pass unchecked; a refused command becomes the gap', () => {
  const policy = createRemoteProjectionPolicy();
  const own = policy.resolveCommittedCommand({ command: { ...colorCreate('o'), type: 'foo.bar' }, isFromCurrentActor: true });
  assert.deepEqual(own, { compatibility: { status: 'compatible', reason: 'ok', message: 'ok' }, projectionStatus: 'applied' });
  assert.equal(policy.resolveCommittedCommand({ command: colorCreate('r1') }).projectionStatus, 'applied');

  const future = policy.resolveCommittedCommand({ command: colorCreate('r2', { schemaVersion: 2 }), committedEvent: { id: 'e2', committedId: 9 }, sourceType: 'sync_page' });
  const gap = {
    committedId: 9, eventId: 'e2', commandId: 'r2', commandType: 'color.create', remoteSchemaVersion: 2, supportedSchemaVersion: 1,
    sourceType: 'sync_page', reason: 'schema_version_future', message: 'schemaVersion 2 is newer than supported 1',
  };
  assert.deepEqual([future.projectionStatus, future.projectionGap], ['skipped_future', gap]);
  for (const command of [colorCreate('r3'), { ...colorCreate('r4'), type: 'foo.bar' }]) {
    const later = policy.resolveCommittedCommand({ command, sourceType: 'broadcast' });
    assert.deepEqual([later.projectionStatus, later.projectionGap], ['skipped_due_to_gap', gap], command.id);
  }
  assert.deepEqual(policy.recordProjectionFailure({ command: colorCreate('r5'), error: new Error('no') }), gap, 'the first gap stays');
  future.projectionGap.reason = 'changed';
  assert.equal(policy.getProjectionGap().reason, 'schema_version_future', 'handed out as copies');

  const fresh = createRemoteProjectionPolicy();
  const refused = fresh.recordProjectionFailure({ command: colorCreate('x1'), committedEvent: { id: 'x1', committedId: 'n/a' }, sourceType: 'broadcast', error: new Error('refused here') });
  assert.deepEqual(refused, {
    eventId: 'x1', commandId: 'x1', commandType: 'color.create', remoteSchemaVersion: 1, supportedSchemaVersion: 1,
    sourceType: 'broadcast', reason: 'creator_model_projection_failed', message: 'refused here',
  });
  assert.equal(fresh.resolveCommittedCommand({ command: colorCreate('x2') }).projectionStatus, 'skipped_due_to_gap');
  assert.equal(fresh.recordProjectionFailure({ command: colorCreate('x3'), error: {} }).message, 'refused here');
  assert.equal(createRemoteProjectionPolicy().recordProjectionFailure({ command: colorCreate('x4'), error: {} }).message, 'projection failed');
});

test('the online session wrapper answers submits with values and keeps the last submit error', async () => {
  const session = createProjectSyncSession({ projectId: 'p', token: 't', actor: { userId: 'u', clientId: 'c' } });
  await session.start();
  assert.deepEqual(await session.submitCommands([null, undefined]), { valid: true, commandIds: [] });
  const failed = await session.submitCommand({ ...colorCreate('np'), partition: '' });
  assert.deepEqual(failed, { valid: false, error: { code: 'submit_failed', message: 'Command must include a partition' } });
  assert.deepEqual(session.getLastError(), failed.error);
  session.clearLastError();
  assert.equal(session.getLastError(), null);
  assert.deepEqual(await session.submitCommand(colorCreate('ok1')), { valid: true, commandId: 'ok1' });
  assert.deepEqual(await session.submitCommands([colorCreate('ok2'), null, colorCreate('ok3')]), { valid: true, commandIds: ['ok2', 'ok3'] });
  assert.equal(session.getStatus().connected, true, 'the offline transport answers the handshake');
  assert.deepEqual(session.getActor(), { userId: 'u', clientId: 'c' });
  await session.stop();
});
