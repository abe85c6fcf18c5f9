import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  applyRepositoryEvents, assertRepositoryState, cloneCommandObject, createEmptyRepositoryState, createProjectCreateCommand,
  normalizeRepositoryEvent, projectCommandsIntoRepository,
} from './modelAdapter.js';

const base = { id: 'e1', projectId: 'p', partition: 'm', type: 'story.update', schemaVersion: 1, payload: { data: { initialSceneId: null } }, clientTs: 3 };

test('event normalisation: wrappers, byte payloads, clientTs and meta', () => {
  const bytes = [...new TextEncoder().encode(JSON.stringify(base.payload))];
  const cases = [
    [{ ...base, payload: bytes }, (e) => assert.deepEqual(e.payload, base.payload)],
    [{ ...base, payload: new Uint8Array(bytes) }, (e) => assert.deepEqual(e.payload, base.payload)],
    [{ event: { ...base } }, (e) => assert.equal(e.id, 'e1')],
    [{ id: 'outer', partition: 'm', projectId: 'p', type: 't', schemaVersion: 1, payload: {}, clientTs: 1, event: { ...base } }, (e) => assert.equal(e.id, 'outer')],
    [{ ...base, clientTs: undefined, meta: { clientTs: 42, clientId: '' } }, (e) => assert.deepEqual([e.clientTs, e.meta], [42, { clientTs: 42 }])],
    [{ ...base, meta: { clientId: 'c' } }, (e) => assert.deepEqual(e.meta, { clientId: 'c', clientTs: 3 })],
  ];
  for (const [input, check] of cases) check(normalizeRepositoryEvent(input));
  const failures = [
    [null, 'repository event is required'],
    [{ ...base, partition: '' }, 'repository event partition is required'],
    [{ ...base, id: undefined }, 'repository event id is required'],
    [{ ...base, type: '' }, 'repository event type is required'],
    [{ ...base, schemaVersion: 0 }, 'repository event schemaVersion must be a positive integer'],
    [{ ...base, payload: 'x' }, 'repository event payload is required'],
    [{ ...base, projectId: '' }, 'repository event projectId is required'],
    [{ ...base, userId: '' }, 'repository event userId must be a non-empty string when provided'],
    [{ ...base, clientTs: undefined }, 'repository event clientTs must be a finite number'],
  ];
  for (const [input, message] of failures) assert.throws(() => normalizeRepositoryEvent(input), { message, code: 'validation_failed' }, message);
});

test('bootstrap command defaults, unknown types, resolution checks', async () => {
  const cmd = createProjectCreateCommand({ projectId: 'p9', state: createEmptyRepositoryState() });
  assert.deepEqual([cmd.id, cmd.partition, cmd.actor, cmd.clientTs, cmd.schemaVersion], ['project-create:p9', 'm', { userId: 'system', clientId: 'system-p9' }, 0, 1]);
  assert.throws(() => createProjectCreateCommand({ projectId: '', state: {} }), { message: 'projectId is required for project.create command' });
  assert.throws(() => createProjectCreateCommand({ projectId: 'p', state: [] }), { message: 'state is required for project.create command' });

  const result = applyRepositoryEvents({ repositoryState: createEmptyRepositoryState(), events: [base, { ...base, id: 'e2', type: 'no.such' }] });
  assert.equal(result.valid, false);
  assert.equal(result.error.message, "No command projection handler for command type 'no.such'");
  assert.equal(result.error.details.commandIndex, 1);

  const bad = createEmptyRepositoryState();
  bad.project.resolution.width = 0;
  assert.throws(() => assertRepositoryState(bad), { message: 'Repository project resolution is required and must include positive integer width and height values.' });
  assert.throws(() => cloneCommandObject({ command: [] }), { message: 'command must be an object', name: 'CreatorModelAdapterError' });

  const added = [];
  const repository = { addEvents: async (events) => added.push(...events) };
  await assert.rejects(projectCommandsIntoRepository({ repository, commands: [base, { ...base, type: 'nope' }], projectId: 'p' }), { message: "No command projection handler for command type 'nope'" });
  assert.equal(added.length, 0, 'all checked before any is added');
  const out = await projectCommandsIntoRepository({ repository, commands: [null, { ...base, projectId: undefined, actor: { userId: 'u', clientId: 'c' } }], projectId: 'px' });
  assert.deepEqual(out, { mode: 'command_event', events: [{ type: 'story.update', payload: base.payload }] });
  assert.equal(added[0].projectId, 'px');
});
