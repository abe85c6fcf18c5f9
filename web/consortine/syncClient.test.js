// The sync client against a scripted peer: the collaboration server is not
// part of this system, so a transport that records what the client sends and
// answers as the test says stands in for it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createSyncClient, normalizeReconnectPolicy, reconnectDelayMs } from './syncClient.js';
import { createInMemoryClientStore } from './inMemoryClientStore.js';

const settle = async (n = 10) => {
  for (let i = 0; i < n; i++) await new Promise(setImmediate);
};

/** A peer that answers connect and sync automatically unless told otherwise. */
function scriptedPeer({ autoConnect = true, autoSync = true, pages } = {}) {
  const sent = [];
  let handler = null;
  let connected = false;
  const peer = {
    sent,
    connects: 0,
    failSends: null,
    push(msg) {
      handler?.(msg);
    },
    transport: {
      async connect() {
        peer.connects += 1;
        connected = true;
      },
      async disconnect() {
        connected = false;
      },
      async send(msg) {
        if (!connected) throw new Error('websocket is not connected');
        if (peer.failSends) throw peer.failSends;
        sent.push(msg);
        if (msg.type === 'connect' && autoConnect) queueMicrotask(() => peer.push({ type: 'connected', msgId: msg.msgId, payload: { clientId: 'c', projectId: 'p', projectLastCommittedId: 3.7 } }));
        if (msg.type === 'sync' && autoSync) {
          const page = pages?.shift() ?? { events: [], nextSinceCommittedId: msg.payload.sinceCommittedId, hasMore: false };
          queueMicrotask(() => peer.push({ type: 'sync_response', msgId: msg.msgId, payload: page }));
        }
      },
      onMessage(fn) {
        handler = fn;
        return () => {
          if (handler === fn) handler = null;
        };
      },
    },
    ofType: (type) => sent.filter((m) => m.type === type),
  };
  return peer;
}

const item = (id, extra = {}) => ({ id, partition: 'm', type: 'story.update', schemaVersion: 1, payload: { id }, ...extra });

function setup(peerOptions, clientOptions = {}) {
  const peer = scriptedPeer(peerOptions);
  const store = createInMemoryClientStore();
  const events = [];
  const logs = [];
  const client = createSyncClient({
    transport: peer.transport,
    store,
    projectId: 'p',
    clientId: 'c',
    token: 'tok',
    onEvent: (e) => events.push(e),
    logger: (r) => logs.push(r),
    ...clientOptions,
  });
  return { peer, store, client, events, logs };
}

test('drafts submitted while disconnected wait, then go in one batch after connect and sync', async () => {
  const { peer, store, client, events } = setup();
  assert.deepEqual(await client.submitEvents([item('a'), item('b', { meta: { clientTs: 77 } })]), ['a', 'b']);
  assert.equal(peer.sent.length, 0);
  await client.start();
  await settle();
  assert.deepEqual(peer.sent.map((m) => m.type), ['connect', 'sync', 'submit_events']);
  assert.deepEqual(peer.sent[0].payload, { token: 'tok', clientId: 'c', projectId: 'p' });
  assert.equal(peer.sent[0].protocolVersion, '1.0');
  const batch = peer.ofType('submit_events')[0];
  assert.deepEqual(batch.payload.events.map((e) => [e.id, e.projectId, e.meta]), [['a', 'p', { clientId: 'c', clientTs: batch.payload.events[0].meta.clientTs }], ['b', 'p', { clientId: 'c', clientTs: 77 }]]);
  assert.equal(client.getStatus().connectedServerLastCommittedId, 3);
  // Results: committed, rejected, not_processed.
  peer.push({ type: 'submit_events_result', msgId: 'other', payload: { results: [
    { id: 'a', status: 'committed', committedId: 1, serverTs: 5 },
    { id: 'b', status: 'not_processed', reason: 'prior_item_failed' },
  ] } });
  await settle();
  assert.deepEqual((await store.listCommitted()).map((e) => e.id), ['a']);
  assert.deepEqual(events.filter((e) => ['committed', 'not_processed'].includes(e.type)).map((e) => e.type), ['committed', 'not_processed']);
  // The not-processed draft is sent again by the next flush.
  assert.deepEqual(peer.ofType('submit_events').at(-1).payload.events.map((e) => e.id), ['b']);
  await client.close();
  await assert.rejects(client.submitEvents([item('z')]), { code: 'sync_client_closed', message: 'sync client is closed' });
});

test('120 drafts go as 50, 50 and 20, each batch after the previous result', async () => {
  const { peer, client } = setup();
  await client.start();
  await settle();
  const items = Array.from({ length: 120 }, (_, i) => item(`d${String(i).padStart(3, '0')}`));
  const submitted = client.submitEvents(items);
  await submitted;
  await settle();
  const sizes = () => peer.ofType('submit_events').map((m) => m.payload.events.length);
  assert.deepEqual(sizes(), [50]);
  let committedId = 0;
  for (const expected of [[50, 50], [50, 50, 20], [50, 50, 20]]) {
    const last = peer.ofType('submit_events').at(-1);
    peer.push({ type: 'submit_events_result', msgId: last.msgId, payload: { results: last.payload.events.map((e) => ({ id: e.id, status: 'committed', committedId: ++committedId, serverTs: 1 })) } });
    await settle(20);
    assert.deepEqual(sizes(), expected);
  }
  await client.close();
});

test('oversize drafts: refused by submitEvents, rejected locally when already stored', async () => {
  const big = { blob: 'x'.repeat(70000) };
  const { peer, store, client, events } = setup();
  await client.start();
  await settle();
  await assert.rejects(client.submitEvents([item('big', { payload: big })]), (err) => {
    assert.equal(err.code, 'submit_batch_too_large');
    assert.equal(err.message, 'Draft big exceeds submitBatch.maxBytes');
    assert.equal(err.details.maxBytes, 65536);
    assert.ok(err.details.actualBytes > 70000);
    return true;
  });
  assert.deepEqual(await store.listDraftsOrdered(), []);
  // Stored by someone else (an older build), then met by a flush.
  await store.insertDraft(item('old', { payload: big, clientTs: 1 }));
  await store.insertDraft(item('small', { clientTs: 1 }));
  await client.flushDrafts();
  await settle();
  assert.deepEqual((await store.listDraftsOrdered()).map((d) => d.id), ['small']);
  assert.deepEqual(events.filter((e) => e.type === 'rejected').map((e) => [e.payload.id, e.payload.reason]), [['old', 'validation_failed']]);
  assert.equal(client.getStatus().lastError.code, 'submit_batch_too_large');
  assert.deepEqual(peer.ofType('submit_events').at(-1).payload.events.map((e) => e.id), ['small']);
  await client.close();
});

test('item checks refuse before anything is stored', async () => {
  const { store, client } = setup();
  const cases = [
    [[], 'submitEvents requires at least one item'],
    [[item('')], 'submitEvents requires each item to have a non-empty id'],
    [[item('a'), item('a')], 'submitEvents duplicate id: a'],
    [[item('a', { partition: '' })], 'submitEvents requires partition'],
    [[item('a', { type: undefined, event: { type: '' } })], 'submitEvents requires type'],
    [[item('a', { schemaVersion: 0 })], 'submitEvents requires schemaVersion as a positive integer'],
    [[item('a', { clientTs: Infinity })], 'submitEvents requires clientTs as a finite number'],
    [[item('a', { payload: [1] })], 'submitEvents requires payload object'],
    [[item('ok'), item('a', { payload: null })], 'submitEvents requires payload object'],
  ];
  for (const [items, message] of cases) await assert.rejects(client.submitEvents(items), { message }, message);
  assert.deepEqual(await store.listDraftsOrdered(), []);
  // A nested event supplies type, payload and schema version; ids default to a uuid.
  const [id] = await client.submitEvents([{ partition: 'm', event: { type: 't', payload: { x: 1 }, schemaVersion: 2 } }]);
  assert.match(id, /^[0-9a-f-]{36}$/);
  const [d] = await store.listDraftsOrdered();
  assert.deepEqual([d.type, d.payload, d.schemaVersion], ['t', { x: 1 }, 2]);
});

test('sync pages: hasMore asks again from the next cursor, drafts wait for the last page', async () => {
  const pages = [
    { events: [{ committedId: 1, id: 'x1', partition: 'm', type: 't', schemaVersion: 1, payload: {}, serverTs: 1 }], nextSinceCommittedId: 1, hasMore: true },
    { events: [{ committedId: 2, id: 'x2', partition: 'm', type: 't', schemaVersion: 1, payload: {}, serverTs: 2 }], nextSinceCommittedId: 2, hasMore: false },
  ];
  const { peer, store, client, events } = setup({ autoSync: false });
  await client.submitEvents([item('mine')]);
  await client.start();
  await settle();
  assert.deepEqual(peer.sent.map((m) => m.type), ['connect', 'sync']);
  peer.push({ type: 'sync_response', payload: pages[0] });
  await settle();
  assert.deepEqual(peer.sent.map((m) => [m.type, m.payload.sinceCommittedId]), [['connect', undefined], ['sync', 0], ['sync', 1]]);
  peer.push({ type: 'sync_response', payload: pages[1] });
  await settle();
  assert.equal(peer.sent.at(-1).type, 'submit_events');
  assert.equal(await store.getCursor(), 2);
  assert.deepEqual(events.filter((e) => e.type === 'synced').map((e) => e.payload), [{ cursor: 2 }]);
  // Broadcasts are stored without moving the cursor; bad messages are reported.
  peer.push({ type: 'event_broadcast', payload: { committedId: 9, id: 'x9', partition: 'm', type: 't', schemaVersion: 1, payload: {}, serverTs: 9 } });
  peer.push('nonsense');
  peer.push({ type: 'x', msgId: 5 });
  peer.push({ type: 'mystery' });
  peer.push({ type: 'error', payload: { code: 'quota', message: 'q' } });
  await settle();
  assert.equal(await store.getCursor(), 2);
  assert.deepEqual((await store.listCommitted()).map((e) => e.id), ['x1', 'x2', 'x9']);
  assert.deepEqual(events.filter((e) => ['error', 'unknown_message'].includes(e.type)).map((e) => e.payload.code ?? e.payload.type), ['bad_server_message', 'bad_server_message', 'mystery', 'quota']);
  assert.equal(client.getStatus().connected, true, 'other server codes keep the connection');
  await client.close();
});

test('server errors that end the connection, and the reconnect loop', async () => {
  // auth_failed: disconnect, never reconnect.
  {
    const { peer, client } = setup({}, { reconnect: { enabled: true, initialDelayMs: 1 } });
    await client.start();
    await settle();
    peer.push({ type: 'error', payload: { code: 'auth_failed', message: 'no' } });
    await settle(30);
    assert.equal(client.getStatus().connected, false);
    assert.equal(peer.connects, 1);
    assert.equal(client.getStatus().lastError.code, 'auth_failed');
    await client.close();
  }
  // server_error: reconnects at once; a failed attempt waits about initialDelayMs.
  {
    const sleeps = [];
    const { peer, client, events } = setup({}, { reconnect: { enabled: true, initialDelayMs: 200, jitter: 0.2 }, sleep: async (ms) => { sleeps.push(ms); } });
    await client.start();
    await settle();
    let failOnce = true;
    const connect = peer.transport.connect;
    peer.transport.connect = async () => {
      if (failOnce) {
        failOnce = false;
        throw new Error('refused');
      }
      return connect();
    };
    peer.push({ type: 'error', payload: { code: 'server_error', message: 'oops' } });
    await settle(40);
    assert.equal(client.getStatus().connected, true);
    assert.equal(sleeps.length, 1);
    assert.ok(sleeps[0] >= 160 && sleeps[0] <= 240, `${sleeps[0]}`);
    assert.deepEqual(events.filter((e) => e.type === 'reconnect_scheduled').map((e) => [e.payload.attempt, e.payload.trigger]), [[2, 'server_error']]);
    await client.close();
  }
  // A server that never answers: maxAttempts 3, then exhausted.
  {
    const { peer, client, events } = setup({ autoConnect: false }, { reconnect: { enabled: true, maxAttempts: 3, handshakeTimeoutMs: 5 }, sleep: async () => {} });
    await client.start();
    peer.failSends = new Error('websocket is not connected');
    await client.submitEvents([item('q')]).catch(() => {});
    // The client does not know it is disconnected until a send fails; a flush triggers it.
    peer.push({ type: 'connected', payload: {} });
    await settle();
    peer.failSends = null;
    await client.flushDrafts();
    peer.failSends = new Error('websocket is not connected');
    await client.flushDrafts();
    const deadline = Date.now() + 5000;
    while (!events.some((e) => e.payload?.code === 'reconnect_exhausted') && Date.now() < deadline) await new Promise((r) => setTimeout(r, 5));
    const exhausted = events.find((e) => e.payload?.code === 'reconnect_exhausted');
    assert.ok(exhausted, 'exhausted raised');
    assert.deepEqual(exhausted.payload.details, { attempts: 3 });
    await client.close();
  }
});

test('reconnect policy defaults and delays', () => {
  const p = normalizeReconnectPolicy({ enabled: 'yes', initialDelayMs: -1, factor: 0.5, jitter: 2, maxAttempts: null, handshakeTimeoutMs: 0 });
  assert.deepEqual(p, { enabled: false, initialDelayMs: 250, maxDelayMs: 5000, factor: 2, jitter: 0.2, maxAttempts: Infinity, handshakeTimeoutMs: 5000 });
  const online = normalizeReconnectPolicy({ enabled: true, initialDelayMs: 200, factor: 2, maxDelayMs: 5000, jitter: 0.2 });
  const mid = () => 0.5;
  assert.deepEqual([0, 1, 2, 3, 4, 5, 6, 7].map((n) => reconnectDelayMs(online, n, mid)), [0, 200, 400, 800, 1600, 3200, 5000, 5000]);
  assert.equal(reconnectDelayMs(online, 1, () => 0), 160);
  assert.equal(reconnectDelayMs(online, 1, () => 1), 240);
});
