import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createCommandSyncSession } from './commandSession.js';
import { createOfflineTransport } from './offlineTransport.js';
import { createInMemoryClientStore } from './inMemoryClientStore.js';

const settle = async (n = 10) => {
  for (let i = 0; i < n; i++) await new Promise(setImmediate);
};
const actor = { userId: 'u1', clientId: 'c1' };
const command = (id, extra = {}) => ({ id, projectId: 'p', partition: 'm', type: 'story.update', payload: { data: { id } }, actor, clientTs: 5, schemaVersion: 1, ...extra });

/** An online peer standing in for the collaboration server. */
function onlinePeer() {
  let handler = null;
  const sent = [];
  return {
    sent,
    push: (msg) => handler?.(msg),
    async connect() {},
    async disconnect() {},
    async send(msg) {
      sent.push(msg);
    },
    onMessage(fn) {
      handler = fn;
      return () => {
        handler = null;
      };
    },
  };
}

test('creation checks the actor and the project id', () => {
  assert.throws(() => createCommandSyncSession({ actor: { userId: 'u' }, projectId: 'p' }), { message: 'createCommandSyncSession: actor.userId and actor.clientId are required' });
  assert.throws(() => createCommandSyncSession({ actor, projectId: '' }), { message: 'createCommandSyncSession: projectId is required' });
});

test('offline: the handshake and sync complete at once, the first batch is buffered, later drafts wait', async () => {
  const transport = createOfflineTransport();
  const store = createInMemoryClientStore();
  const session = createCommandSyncSession({ actor, projectId: 'p', transport, store });
  await session.start();
  await settle();
  assert.equal(session.getStatus().connected, true);
  assert.deepEqual(await session.submitCommands([command('k1')]), ['k1']);
  assert.deepEqual(transport.getState(), { connected: true, online: false, waitingForOnlineConnected: false, bufferedSubmitCount: 1 });
  await session.submitCommands([command('k2')]);
  assert.equal(transport.getState().bufferedSubmitCount, 1, 'one batch in flight; k2 waits in the store');
  assert.deepEqual((await store.listDraftsOrdered()).map((d) => d.id), ['k1', 'k2']);
  const [k1] = await store.listDraftsOrdered();
  assert.equal(k1.userId, 'u1');

  // Attaching an online peer: the remembered connect first, the buffer after its "connected".
  const peer = onlinePeer();
  await session.setOnlineTransport(peer);
  assert.deepEqual(peer.sent.map((m) => m.type), ['connect']);
  assert.equal(transport.getState().waitingForOnlineConnected, true);
  peer.push({ type: 'connected', payload: { clientId: 'c1', projectId: 'p', projectLastCommittedId: 0 } });
  await settle();
  assert.deepEqual(peer.sent.map((m) => m.type).slice(0, 2), ['connect', 'submit_events']);
  assert.deepEqual(peer.sent[1].payload.events.map((e) => e.id), ['k1']);
  await session.close();
});

test('committed events reach the application once, marked by actor; own commands are not echoed', async () => {
  const delivered = [];
  const peer = onlinePeer();
  const transport = createOfflineTransport();
  const session = createCommandSyncSession({
    actor,
    projectId: 'p',
    transport,
    onCommittedCommand: (c) => {
      delivered.push([c.command.id, c.sourceType, c.isFromCurrentActor]);
      if (c.command.id === 'boom') throw new Error('app failed');
    },
  });
  await session.start();
  await settle();
  await session.submitCommands([command('mine')]);
  await transport.setOnlineTransport(peer);
  peer.push({ type: 'connected', payload: {} });
  await settle();
  const committed = (id, n, meta) => ({ committedId: n, id, projectId: 'p', userId: meta.userId, partition: 'm', type: 'story.update', schemaVersion: 1, payload: {}, meta: { clientId: meta.clientId, clientTs: 1 }, serverTs: 10 });
  const other = committed('theirs', 2, { userId: 'u2', clientId: 'c2' });
  peer.push({ type: 'sync_response', payload: { events: [committed('mine', 1, actor), other, committed('self-elsewhere', 3, actor)], nextSinceCommittedId: 3, hasMore: false } });
  peer.push({ type: 'event_broadcast', payload: other });
  peer.push({ type: 'event_broadcast', payload: committed('boom', 4, { userId: 'u2', clientId: 'c2' }) });
  peer.push({ type: 'event_broadcast', payload: { ...committed('bad', 5, actor), schemaVersion: 0 } });
  await settle(20);
  assert.deepEqual(delivered, [['theirs', 'sync_page', false], ['self-elsewhere', 'sync_page', true], ['boom', 'broadcast', false]]);
  assert.deepEqual(session.getLastError(), { code: 'on_committed_command_failed', message: 'app failed' });
  session.clearLastError();
  assert.equal(session.getLastError(), null);
  await session.close();
});

test('submitCommands checks partitions first; lost connections are swallowed; last errors from results', async () => {
  const store = createInMemoryClientStore();
  const session = createCommandSyncSession({ actor, projectId: 'p', store });
  await assert.rejects(session.submitCommands([]), { message: 'submitCommands requires at least one command' });
  await assert.rejects(session.submitCommands([command('a'), command('b', { partition: '' })]), { message: 'Command must include a partition' });
  assert.deepEqual(await store.listDraftsOrdered(), []);

  // A store whose insert fails with a lost connection: the ids still come back.
  const flaky = createInMemoryClientStore();
  flaky.insertDrafts = async () => {
    const err = new Error('WebSocket is not connected');
    throw err;
  };
  const s2 = createCommandSyncSession({ actor, projectId: 'p', store: flaky });
  assert.deepEqual(await s2.submitCommands([command('x')]), ['x']);
  assert.equal(s2.getLastError().code, 'transport_disconnected');
  const s3 = createCommandSyncSession({ actor, projectId: 'p', store: flaky, swallowTransportDisconnect: false });
  await assert.rejects(s3.submitCommands([command('x')]), /not connected/);

  const peer = onlinePeer();
  const transport = createOfflineTransport();
  const s4 = createCommandSyncSession({ actor, projectId: 'p', transport });
  await s4.start();
  await transport.setOnlineTransport(peer);
  peer.push({ type: 'connected', payload: {} });
  await settle();
  peer.push({ type: 'submit_events_result', payload: { results: [{ id: 'zz', status: 'rejected' }] } });
  await settle();
  assert.deepEqual(s4.getLastError(), { code: 'validation_failed', message: 'Server rejected command', payload: { id: 'zz', status: 'rejected' } });
  peer.push({ type: 'submit_events_result', payload: { results: [{ id: 'zz', status: 'not_processed' }] } });
  await settle();
  assert.equal(s4.getLastError().code, 'prior_item_failed');
  const noSwap = createCommandSyncSession({ actor, projectId: 'p', transport: onlinePeer() });
  await assert.rejects(noSwap.setOnlineTransport(peer), { message: 'Current transport does not support online transport swap' });
  await s4.close();
});

test('offline transport answers locally, refuses bad messages and caps its buffer', async () => {
  const replies = [];
  const buffered = [];
  const t = createOfflineTransport({ serverLastCommittedId: 4, maxBufferedSubmits: 2, onBufferedSubmit: (b) => buffered.push(b) });
  await assert.rejects(t.send({ type: 'connect' }), { message: 'disconnected' });
  t.onMessage((m) => replies.push(m));
  await t.connect();
  await t.send({ type: 'connect', msgId: 'm1', payload: { clientId: 'c', projectId: 'p' } });
  await t.send({ type: 'sync', msgId: 'm2', payload: { projectId: 'p', sinceCommittedId: -1 } });
  await t.send({ type: 'sync', msgId: 3, payload: { projectId: 'p', sinceCommittedId: 2 } });
  for (const id of ['a', 'b', 'c']) await t.send({ type: 'submit_events', msgId: id, payload: { events: [{ id }] } });
  await t.send({ type: 'ping', msgId: 'm4' });
  await t.send(['no']);
  await settle();
  assert.deepEqual(replies, [
    { type: 'connected', protocolVersion: '1.0', msgId: 'm1', payload: { clientId: 'c', projectId: 'p', projectLastCommittedId: 4 } },
    { type: 'sync_response', protocolVersion: '1.0', msgId: 'm2', payload: { projectId: 'p', events: [], nextSinceCommittedId: 4, syncToCommittedId: 4, hasMore: false } },
    { type: 'sync_response', protocolVersion: '1.0', payload: { projectId: 'p', events: [], nextSinceCommittedId: 2, syncToCommittedId: 2, hasMore: false } },
    { type: 'error', protocolVersion: '1.0', msgId: 'c', payload: { code: 'rate_limited', message: 'offline buffered submit capacity exceeded', details: { maxBufferedSubmits: 2 } } },
    { type: 'error', protocolVersion: '1.0', msgId: 'm4', payload: { code: 'bad_request', message: 'Unknown message type: ping', details: { offline: true } } },
    { type: 'error', protocolVersion: '1.0', payload: { code: 'bad_request', message: 'Message must be an object with a string type', details: {} } },
  ]);
  assert.deepEqual(buffered, [{ id: 'a', bufferedCount: 1 }, { id: 'b', bufferedCount: 2 }]);
  await assert.rejects(t.setOnlineTransport(null), { message: 'online transport must be an object' });
  await assert.rejects(t.setOnlineTransport({ connect() {} }), { message: 'online transport must implement connect/disconnect/send/onMessage' });
  // A failed forward ends the forwarding; the failed message leaves the buffer.
  const peer = onlinePeer();
  let failures = 1;
  peer.send = async (msg) => {
    if (msg.type === 'submit_events' && failures-- > 0) throw new Error('network down');
    peer.sent.push(msg);
  };
  await t.setOnlineTransport(peer);
  peer.push({ type: 'connected', payload: {} });
  await settle();
  assert.equal(t.getState().bufferedSubmitCount, 1);
  await t.setOffline();
  assert.deepEqual(t.getState(), { connected: true, online: false, waitingForOnlineConnected: false, bufferedSubmitCount: 1 });
});

test('the 10,001st buffered submit with default capacity is rate limited', async () => {
  const replies = [];
  const t = createOfflineTransport();
  t.onMessage((m) => replies.push(m));
  await t.connect();
  for (let i = 0; i < 10001; i++) await t.send({ type: 'submit_events', msgId: `s${i}`, payload: { events: [{ id: `e${i}` }] } });
  await settle();
  assert.equal(t.getState().bufferedSubmitCount, 10000);
  assert.deepEqual(replies.map((r) => [r.msgId, r.payload.code]), [['s10000', 'rate_limited']]);
});
