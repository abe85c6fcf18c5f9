import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Subject, firstValueFrom, take, toArray } from 'rxjs';
import { createInMemoryClientStore } from '../../consortine/inMemoryClientStore.js';
import { createCollabSessionManager, createCollabTargetMatcher, createLocalCommandSession, subscribeCollabRemoteEvents } from './commandSessions.js';

const command = (id, extra = {}) => ({ id, projectId: 'p1', partition: 'm', type: 'story.update', payload: { data: {} }, actor: { userId: 'local-p1', clientId: 'local-x' }, clientTs: 42, schemaVersion: 1, ...extra });

test('the local session writes drafts and reports failures as values', async () => {
  const store = createInMemoryClientStore();
  const logs = [];
  const session = createLocalCommandSession({ actor: { userId: 'local-p1', clientId: 'local-x' }, clientStore: store, logger: (r) => logs.push(r.event) });
  assert.deepEqual(session.getStatus(), { phase: 'idle', transportState: 'offline' });
  assert.deepEqual(await session.submitCommand(command('a')), { valid: true, commandId: 'a' });
  assert.deepEqual(session.getStatus(), { phase: 'ready', transportState: 'offline' });
  assert.deepEqual(await session.submitCommands([null, command('b'), command('c', { clientTs: undefined, meta: { clientTs: 7 } })]), { valid: true, commandIds: ['b', 'c'] });
  assert.deepEqual(await session.submitCommands([]), { valid: true, commandIds: [] });
  const drafts = await store.listDraftsOrdered();
  assert.deepEqual(drafts.map((d) => [d.id, d.userId, d.createdAt]), [['a', 'local-p1', 42], ['b', 'local-p1', 42], ['c', 'local-p1', 7]]);
  const failed = await session.submitCommand(command('a'));
  assert.deepEqual(failed, { valid: false, error: { code: 'submit_failed', message: 'draft with id a already exists' } });
  assert.deepEqual(session.getLastError(), failed.error);
  session.setOnlineTransport({});
  await session.stop();
  assert.deepEqual(logs, ['local_submit_failed', 'local_transport_attach_ignored', 'local_session_stopped']);
  assert.equal(session.getStatus().phase, 'stopped');
});

test('the manager keeps one local actor and session per project and replaces it with an explicit one', async () => {
  let current = 'p1';
  const created = [];
  const cleared = [];
  let ids = 0;
  const manager = createCollabSessionManager({
    getCurrentProjectId: () => current,
    idGenerator: () => `id${++ids}`,
    createSessionForProject: async (args) => {
      created.push(args);
      const s = { args, stopped: false, transports: [], stop: async () => { s.stopped = true; }, setOnlineTransport: async (t) => s.transports.push(t), submitCommand: async (c) => ({ valid: true, commandId: c.id }) };
      return s;
    },
    createTransport: ({ endpointUrl }) => ({ endpointUrl }),
    onSessionCleared: (e) => cleared.push(e),
  });
  await assert.rejects(manager.submitCommand(command('x')), { message: 'Collaboration session not initialized. Call createCollabSession() first.' });
  const local = await manager.ensureCommandSessionForProject('p1');
  assert.equal(await manager.ensureCommandSessionForProject('p1'), local);
  assert.deepEqual(created[0], { projectId: 'p1', token: 'user:local-p1:client:local-id1', userId: 'local-p1', clientId: 'local-id1', mode: 'local' });
  assert.notEqual(manager.getOrCreateLocalActor('p2').clientId, manager.getOrCreateLocalActor('p1').clientId);
  assert.deepEqual(manager.getOrCreateLocalActor('p1'), { userId: 'local-p1', clientId: 'local-id1' });

  // Without a token: only the transport is attached.
  assert.equal(await manager.createCollabSession({ endpointUrl: 'wss://x' }), local);
  assert.deepEqual(local.transports, [{ endpointUrl: 'wss://x' }]);
  const explicit = await manager.createCollabSession({ token: 't', userId: 'u' });
  assert.equal(local.stopped, true);
  assert.deepEqual(cleared, [{ projectId: 'p1', reason: 'replaced_local' }]);
  assert.equal(manager.getCollabSessionMode(), 'explicit');
  assert.equal(manager.getCollabSession(), explicit);
  assert.deepEqual(await manager.submitCommand(command('y')), { valid: true, commandId: 'y' });
  await manager.stopCollabSession();
  assert.equal(manager.getCollabSession(), null);
  current = undefined;
  await assert.rejects(manager.createCollabSession({}), { message: 'No project selected (missing ?p= in URL)' });
  assert.equal(manager.scenePartitionFor('p1', 'abc').startsWith('s:'), true);
  assert.equal(manager.storyScenePartitionFor('p1', 'abc').startsWith('m:s:'), true);
});

test('remote-change matching', async () => {
  const match = createCollabTargetMatcher(['layouts', null]);
  const cases = [
    [{ target: 'layouts' }, true],
    [{ target: 'layouts.abc' }, true],
    [{ target: 'layoutsX' }, false],
    [{ target: 'scenes' }, false],
    [{ eventType: 'project.create' }, true],
    [{}, false],
  ];
  for (const [payload, want] of cases) assert.equal(match(payload), want, JSON.stringify(payload));
  const subject = new Subject();
  const refreshed = [];
  const stream = subscribeCollabRemoteEvents({ deps: { subject }, refresh: (_d, p) => refreshed.push(p.target), matches: match });
  const done = firstValueFrom(stream.pipe(take(2), toArray()));
  subject.next({ action: 'collab.remote.event', payload: { target: 'scenes' } });
  subject.next({ action: 'other', payload: { target: 'layouts' } });
  subject.next({ action: 'collab.remote.event', payload: { target: 'layouts.a' } });
  subject.next({ action: 'collab.remote.event', payload: { target: 'layouts' } });
  await done;
  assert.deepEqual(refreshed, ['layouts.a', 'layouts']);
});
