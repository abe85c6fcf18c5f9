// Reading a project's events from a real project store: paging, progress,
// the row checks, and drafts that no longer apply.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { startBridgeStdio, tempDir } from '../../../tests/e2e/lib/host.js';
import { brokenDraft, projectTemplate, quietLogger, renameScene } from '../../../tests/js/lib/projectFixtures.js';
import { openProjectStore } from '../store/projectStore.js';
import { createProjectCreateEvent } from './modelAdapter.js';
import { assertReconstructedEvent, readProjectEvents, storedRowToRepositoryEvent } from './projectEvents.js';

let host;
let folder;
before(() => {
  folder = tempDir('qz-events-');
  host = startBridgeStdio({ grant: [folder.dir] });
});
after(async () => {
  await host.close();
  folder.remove();
});

test('committed events then accepted drafts, progress by phase, a bad draft deleted with one warning', async () => {
  const projectPath = path.join(folder.dir, 'a');
  mkdirSync(projectPath);
  const store = await openProjectStore({ invoke: host.invoke, projectPath, projectId: 'p', logger: quietLogger });
  const committed = [createProjectCreateEvent({ projectId: 'p', state: projectTemplate() }), ...Array.from({ length: 600 }, (_, i) => renameScene('p', `c${i}`))];
  await store.applyCommittedBatch({ events: committed.map((e, i) => ({ ...e, committedId: i + 1, serverTs: 10 + i })) });
  await store.insertDrafts([renameScene('p', 'd1', 'd1'), brokenDraft('p', 'bad'), renameScene('p', 'd2', 'd2'), brokenDraft('p', 'bad2')]);

  const progress = [];
  const warnings = [];
  const events = await readProjectEvents(store, 'p', (e) => progress.push(e), { logger: { warn: (m, meta) => warnings.push([m, meta.draftId]) } });
  assert.equal(events.length, 603);
  assert.deepEqual(events.slice(-2).map((e) => e.id), ['d1', 'd2']);
  assert.equal(events[1].serverTs, 11);
  assert.equal(events[1].projectId, 'p');
  assert.deepEqual(warnings, [['Skipping invalid local draft during project load', 'bad'], ['Skipping invalid local draft during project load', 'bad2']]);
  assert.deepEqual((await store.listDraftsOrdered()).map((d) => d.id), ['d1', 'd2']);
  assert.deepEqual(progress[0], { phase: 'read_project_events', label: 'Reading project events...', current: 0, total: 601 });
  assert.deepEqual(progress.filter((e) => e.phase === 'read_project_events').map((e) => e.current).slice(1), [128, 256, 384, 512, 601]);
  assert.deepEqual(progress.at(-1), { phase: 'replay_local_drafts', label: 'Reading project events...', current: 605, total: 605 });
  await store.close();
});

test('a bootstrap draft the model refuses fails the open and every draft stays', async () => {
  const projectPath = path.join(folder.dir, 'bad-boot');
  mkdirSync(projectPath);
  const store = await openProjectStore({ invoke: host.invoke, projectPath, projectId: 'p', logger: quietLogger });
  const state = projectTemplate();
  for (const layout of Object.values(state.layouts.items)) if (layout.type === 'layout') layout.layoutSchemaVersion = 1;
  await store.insertDrafts([createProjectCreateEvent({ projectId: 'p', state }), renameScene('p', 'd1', 'd1')]);
  await assert.rejects(readProjectEvents(store, 'p', () => {}, { logger: quietLogger }), {
    code: 'project_store_format_unsupported',
    message: 'This project stores a bootstrap event that this Quillmere Ziroruv build cannot read.',
  });
  assert.deepEqual((await store.listDraftsOrdered()).map((d) => d.type), ['project.create', 'scene.update']);
});

test('row and event checks name what is missing', () => {
  assert.throws(() => storedRowToRepositoryEvent({ id: 'x' }, { projectId: 'p' }), { message: 'Stored collab row is missing partition' });
  assert.throws(() => storedRowToRepositoryEvent({ id: 'x', partition: 'm' }), { message: 'Stored collab row is missing projectId' });
  assert.deepEqual(storedRowToRepositoryEvent({ id: 'x', partition: 'm', type: 't', schemaVersion: 1, payload: { a: 1 }, clientTs: 'junk', meta: { clientTs: 5 } }, { projectId: 'p', created: 9 }), {
    id: 'x', partition: 'm', projectId: 'p', type: 't', schemaVersion: 1, payload: { a: 1 }, clientTs: 5, meta: { clientTs: 5 }, serverTs: 9,
  });
  const cases = [
    [null, 'Reconstructed repository event is invalid'],
    [{ id: 'x', projectId: 'p', type: 't', schemaVersion: 1 }, 'Reconstructed repository event is missing partition: {"id":"x","projectId":"p","type":"t","schemaVersion":1,"keys":["id","projectId","type","schemaVersion"]}'],
    [{ id: 'x', partition: 'm', type: 't' }, 'Reconstructed repository event is missing projectId: {"id":"x","partition":"m","type":"t"}'],
    [{ id: 'x', partition: 'm', projectId: 'p' }, 'Reconstructed repository event is missing type: {"id":"x","partition":"m","projectId":"p"}'],
    [{ id: 'x', partition: 'm', projectId: 'p', type: 't', payload: [1] }, 'Reconstructed repository event has invalid payload: {"id":"x","partition":"m","projectId":"p","type":"t","payloadType":"array"}'],
    [{ id: 'x', partition: 'm', projectId: 'p', type: 't', payload: null }, 'Reconstructed repository event has invalid payload: {"id":"x","partition":"m","projectId":"p","type":"t","payloadType":"object"}'],
  ];
  for (const [event, message] of cases) assert.throws(() => assertReconstructedEvent(event), { message });
});

test('a committed event the model refuses fails the read and names the event', async () => {
  const projectPath = path.join(folder.dir, 'bad-committed');
  mkdirSync(projectPath);
  const store = await openProjectStore({ invoke: host.invoke, projectPath, projectId: 'p', logger: quietLogger });
  const events = [createProjectCreateEvent({ projectId: 'p', state: projectTemplate() }), renameScene('p', 'c1'), brokenDraft('p', 'bad'), renameScene('p', 'c2')];
  await store.applyCommittedBatch({ events: events.map((e, i) => ({ ...e, committedId: i + 1, serverTs: 10 + i })) });
  await store.insertDrafts([renameScene('p', 'd1', 'd1')]);
  const err = await readProjectEvents(store, 'p', () => {}, { logger: quietLogger }).then(() => null, (e) => e);
  assert.ok(err, 'the read fails');
  assert.deepEqual(err.details.replay, { targetEventCount: 4, failedEventOffset: 3, failedEvent: { id: 'bad', type: 'scene.update', partition: 'm' } });
  assert.deepEqual((await store.listDraftsOrdered()).map((d) => d.id), ['d1'], 'nothing is deleted');
  await store.close();
});
