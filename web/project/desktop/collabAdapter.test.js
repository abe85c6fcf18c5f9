import { test } from 'node:test';
import assert from 'node:assert/strict';
import { COLLAB_LOG_PREFIX, ONLINE_SESSION_UNAVAILABLE, createCollabLog, createDesktopCollabAdapter } from './collabAdapter.js';

test('the collaboration log writes only warnings and errors, with its label', () => {
  const written = [];
  const log = createCollabLog({ warn: (...a) => written.push(['warn', ...a]), error: (...a) => written.push(['error', ...a]) });
  log('info', 'quiet', { a: 1 });
  log('debug', 'quieter');
  log('warn', 'careful', { b: 2 });
  log('error', 'broken');
  assert.deepEqual(written, [['warn', `${COLLAB_LOG_PREFIX}careful`, { b: 2 }], ['error', `${COLLAB_LOG_PREFIX}broken`, {}]]);
  assert.equal(COLLAB_LOG_PREFIX, '[quillmere.collab.hostkit] ');
});

test('online sessions and transports fail clearly; local sessions start over the project store', async () => {
  const logged = [];
  const adapter = createDesktopCollabAdapter({ collabLog: (level, message, meta) => logged.push([level, message, meta]), assertRepositoryState: () => {} });
  assert.throws(() => adapter.createTransport({ endpointUrl: 'wss://example.invalid' }), { message: ONLINE_SESSION_UNAVAILABLE, code: 'online_session_unavailable' });
  for (const hook of ['beforeCreateRepository', 'afterCreateRepository', 'onEnsureLocalSession', 'onSessionCleared', 'onSessionTransportUpdated']) {
    assert.equal(await adapter[hook]({}), undefined, hook);
  }
  const inserted = [];
  const lookups = {
    getRepositoryByProject: async () => ({ getState: () => ({}) }),
    getStoreByProject: async () => ({ insertDraft: async (d) => inserted.push(d) }),
  };
  const explicit = { projectId: 'p1', token: 't', userId: 'u', clientId: 'c', mode: 'explicit', ...lookups };
  await assert.rejects(adapter.createSessionForProject(explicit), { message: ONLINE_SESSION_UNAVAILABLE });
  await assert.rejects(adapter.createSessionForProject({ ...explicit, mode: 'local', endpointUrl: 'wss://x' }), { message: ONLINE_SESSION_UNAVAILABLE });

  const session = await adapter.createSessionForProject({ projectId: 'p1', token: 'user:local-p1:client:local-1', userId: 'local-p1', clientId: 'local-1', mode: 'local', ...lookups });
  assert.deepEqual(session.getStatus(), { phase: 'ready', transportState: 'offline' });
  assert.deepEqual(session.getActor(), { userId: 'local-p1', clientId: 'local-1' });
  assert.deepEqual(logged.at(-2), ['debug', 'local-session', { event: 'local_session_started' }]);
  assert.deepEqual(logged.at(-1), ['info', 'local-only session started', { projectId: 'p1', mode: 'local' }]);
  assert.deepEqual(logged.find(([, m]) => m === 'create session requested')[2], { projectId: 'p1', endpointUrl: null, mode: 'explicit', hasToken: true, userId: 'u', clientId: 'c' });
});

test('with the online pieces, createTransport gives the hostkit-labelled WebSocket transport; ws: to another host is refused', async () => {
  const made = [];
  const online = {
    createCollabWebSocketTransport: (o) => {
      made.push(o);
      return { connect() {}, disconnect() {}, send() {}, onMessage() {} };
    },
  };
  const adapter = createDesktopCollabAdapter({ collabLog: () => {}, online });
  adapter.createTransport({ endpointUrl: 'wss://sync.example.com/s' });
  assert.deepEqual(made, [{ url: 'wss://sync.example.com/s', label: 'quillmere.collab.hostkit.transport' }]);

  const { createCollabWebSocketTransport } = await import('../../collab/webSocketTransport.js');
  const real = createDesktopCollabAdapter({ collabLog: () => {}, online: { createCollabWebSocketTransport } });
  assert.throws(() => real.createTransport({ endpointUrl: 'ws://sync.example.com/s' }), { code: 'insecure_endpoint' });
});
