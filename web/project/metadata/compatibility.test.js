// Open-error texts, compatibility classification and the pure parts of
// "projectInfo" and "versions".
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  DATABASE_OPEN_MESSAGE, SCHEMA_RESET_MESSAGE, STORE_FORMAT_MESSAGE, UNEXPECTED_OPEN_MESSAGE, createProjectionGapError,
  getProjectCompatibilityMessage, getProjectOpenErrorMessage, isProjectCompatibilityError,
} from './compatibility.js';
import { normalizeProjectInfo, patchProjectInfo } from './projectInfo.js';

const withCode = (code, message = 'x') => Object.assign(new Error(message), { code });

test('getProjectOpenErrorMessage gives the exact text for every kind of failure', () => {
  const version = "You're trying to open an incompatible project with version 1 using Quillmere Ziroruv project format 2. For assistance, please reach out to Quillmere staff for support.";
  const cases = [
    [withCode('project_store_format_unsupported', 'This project contains multiple bootstrap events.'), STORE_FORMAT_MESSAGE],
    [new Error(version), version],
    [new Error('Client store requires reset for schema version 4; runtime expects 6'), SCHEMA_RESET_MESSAGE],
    [new Error('Repository project resolution is required and must include positive integer width and height values.'), 'Project is missing required resolution settings.'],
    ['error returned from database: (code: 14) unable to open database file', DATABASE_OPEN_MESSAGE],
    [new Error('something (code: 14) else'), DATABASE_OPEN_MESSAGE],
    [new Error(''), UNEXPECTED_OPEN_MESSAGE],
    [undefined, UNEXPECTED_OPEN_MESSAGE],
    [new Error('  Failed to open project.  '), UNEXPECTED_OPEN_MESSAGE],
    [new Error('FAILED TO OPEN PROJECT: disk'), 'FAILED TO OPEN PROJECT: disk'],
    [new Error('disk full'), 'Failed to open project. disk full'],
    ['<b>text</b>', 'Failed to open project. <b>text</b>'],
  ];
  for (const [error, expected] of cases) assert.equal(getProjectOpenErrorMessage(error), expected, String(error?.message ?? error));
});

test('compatibility errors: codes, texts, and the projection gap message', () => {
  const gap = createProjectionGapError({ commandType: 'scene.update', remoteSchemaVersion: 2, supportedSchemaVersion: 1, message: 'from server' });
  assert.equal(gap.code, 'project_projection_gap_incompatible');
  assert.equal(
    gap.message,
    "This project contains committed changes that this Quillmere Ziroruv build cannot project safely. Update Quillmere Ziroruv before opening the project. Last incompatible command 'scene.update' uses schemaVersion 2, while this client supports 1. from server",
  );
  assert.deepEqual(gap.details.projectionGap.commandType, 'scene.update');
  assert.match(createProjectionGapError({ remoteSchemaVersion: 0 }).message, /project\. Last incompatible command 'unknown'\.$/);
  assert.equal(getProjectOpenErrorMessage(gap), gap.message);
  for (const e of [gap, withCode('project_store_format_unsupported'), 'an incompatible project with version 3', new Error('cannot project safely')]) assert.ok(isProjectCompatibilityError(e));
  assert.equal(isProjectCompatibilityError(new Error('disk full')), false);
  assert.equal(getProjectCompatibilityMessage(undefined), '');
});

test('projectInfo keeps exactly five fields; a patch takes only its own keys', () => {
  const stored = { id: 'p', namespace: 'n', name: 'N', description: 7, iconFileId: '', extra: 'dropped' };
  assert.deepEqual(normalizeProjectInfo(stored), { id: 'p', namespace: 'n', name: 'N', description: '', iconFileId: null });
  assert.deepEqual(normalizeProjectInfo(Object.create({ name: 'inherited' })), { id: '', namespace: '', name: '', description: '', iconFileId: null });
  const info = normalizeProjectInfo({ id: 'p', namespace: 'n', name: 'N', iconFileId: 'file1' });
  assert.equal(patchProjectInfo(info, { iconFileId: undefined }).iconFileId, null);
  assert.equal(patchProjectInfo(info, {}).iconFileId, 'file1');
  assert.deepEqual(patchProjectInfo(info, { name: null, description: 'd', bogus: 1 }), { id: 'p', namespace: 'n', name: '', description: 'd', iconFileId: 'file1' });
});
