// Online project sessions over real sockets on 127.0.0.1 against the stand-in
// sync server, with project stores on the real host (--bridge-stdio): the
// sync client's paging and batches, two sessions of one project, remote
// commands this build cannot apply, the server's errors, a silent handshake,
// a server that is not there yet, and no token in anything printed.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import WebSocket from 'ws';
import { startBridgeStdio, tempDir } from '../../tests/e2e/lib/host.js';
import { createCommandHarness } from '../../tests/js/lib/commandHarness.js';
import { startSyncServer } from '../../tests/fixtures/sync-server/server.js';
import { createSyncClient } from '../consortine/syncClient.js';
import * as onlineCollab from './index.js';

const TOKENS = { 'tok-a-7d41f0c2e9': 'ua', 'tok-b-51be8a3377': 'ub', 'tok-c-0c9d2e6a1f': 'uc' };
const [TOKEN_A, TOKEN_B, TOKEN_C] = Object.keys(TOKENS);

let host;
let folder;
let harness;
let server;
// Everything the runs print or log, searched for tokens at the end.
const printed = [];
const consoleSink = {
  log: (...a) => printed.push(['log', ...a]),
  warn: (...a) => printed.push(['warn', ...a]),
  error: (...a) => printed.push(['error', ...a]),
};
const collabLog = (level, message, meta) => printed.push([`collab.${level}`, message, meta]);
// The online pieces with node's WebSocket and a console that keeps its lines.
const online = {
  ...onlineCollab,
  createCollabWebSocketTransport: (o) => onlineCollab.createCollabWebSocketTransport({ ...o, WebSocketImpl: WebSocket, logger: consoleSink }),
};

before(async () => {
  folder = tempDir('qz-online-');
  host = startBridgeStdio({ grant: [folder.dir] });
  harness = createCommandHarness({ invoke: host.invoke, root: folder.dir });
  server = await startSyncServer({ tokens: TOKENS });
});
after(async () => {
  await server?.close();
  await host?.close();
  folder?.remove();
});

async function until(check, what, timeoutMs = 30000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    if (await check()) return;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 20));
  }
}

/**
 * Opens a project folder and an online session on it; `logged` keeps its own
 * collaboration log. `on` is the machine: a harness on a host of its own.
 */
async function openOnline({ projectId, token, userId, endpointUrl = server.url, on = harness }) {
  const logged = [];
  const log = (level, message, meta) => {
    collabLog(level, message, meta);
    logged.push([level, message, meta]);
  };
  const project = await on.open({ projectId, prefix: userId, online, collabLog: log });
  const session = await project.sessions.createCollabSession({ token, userId, clientId: `client-${userId}`, endpointUrl });
  const store = await project.manager.getStoreByProject(project.projectId);
  return { ...project, session, store, logged };
}

const syncRecords = (project, event) => project.logged.filter(([level, m, r]) => level === 'debug' && m === 'sync-client' && r?.event === event);

/**
 * Resolves once every server message the session had received was handled:
 * a sync asked now is answered after them (one message at a time).
 */
async function settle(project) {
  const before = syncRecords(project, 'synced').length;
  await project.session.syncNow();
  await until(() => syncRecords(project, 'synced').length > before, 'the sync after the others');
}

const color = (id, name) => ({ type: 'color', name, hex: '#102030' });

test('the sync client over a project store: 1,200 committed events in three pages; batches of at most 50 events and 65,536 bytes', async () => {
  const project = await harness.open({ prefix: 'pages' });
  const store = await project.manager.getStoreByProject(project.projectId);
  server.seed(project.projectId, Array.from({ length: 1200 }, (_, i) => ({
    id: `seed-${i}`, partition: 'm', type: 'note.seeded', schemaVersion: 1, payload: { i }, meta: { clientId: 'other', clientTs: i }, clientTs: i,
  })));
  const events = [];
  const client = createSyncClient({
    transport: online.createCollabWebSocketTransport({ url: server.url }),
    store, token: TOKEN_A, clientId: 'pager', projectId: project.projectId,
    onEvent: (e) => events.push(e),
  });
  try {
    const before = server.stats.syncRequests.length;
    await client.start();
    await until(() => events.some((e) => e.type === 'synced'), 'the end of the sync');
    assert.deepEqual(server.stats.syncRequests.slice(before).map((r) => [r.sinceCommittedId, r.limit, r.count]), [[0, 500, 500], [500, 500, 500], [1000, 500, 200]]);
    assert.equal(events.find((e) => e.type === 'synced').payload.cursor, 1200);
    assert.equal((await store.listCommitted()).filter((e) => e.id.startsWith('seed-')).length, 1200);
    assert.deepEqual(events.filter((e) => e.type === 'sync_page').map((e) => e.payload.hasMore), [true, true, false]);

    // The template's own draft goes first, alone, once the sync is over.
    await until(async () => (await store.listDraftsOrdered()).length === 0, 'the bootstrap draft committed');
    const submitsBefore = server.stats.submits.length;
    const small = Array.from({ length: 120 }, (_, i) => ({ id: `small-${i}`, partition: 'm', type: 'note.small', schemaVersion: 1, payload: { i } }));
    await client.submitEvents(small);
    await until(async () => (await store.listDraftsOrdered()).length === 0, 'the small drafts committed');
    const large = Array.from({ length: 7 }, (_, i) => ({ id: `large-${i}`, partition: 'm', type: 'note.large', schemaVersion: 1, payload: { text: 'x'.repeat(28000 + i) } }));
    await client.submitEvents(large);
    await until(async () => (await store.listDraftsOrdered()).length === 0, 'every draft committed');
    const submits = server.stats.submits.slice(submitsBefore);
    assert.deepEqual(submits.map((s) => s.count), [50, 50, 20, 2, 2, 2, 1]);
    assert.ok(submits.every((s) => s.bytes <= 65536), `message sizes ${submits.map((s) => s.bytes)}`);
    assert.ok(submits[3].bytes > 56000, 'two large events fill a message');
    assert.equal((await store.listCommitted()).length, 1200 + 1 + 127);
  } finally {
    await client.stop();
    await project.close();
  }
});

test('sessions A and B on one project: each command reaches the other repository once and never returns into its author', async () => {
  // B works on another machine: a host, an app.db and a folder of its own.
  const folderB = tempDir('qz-online-b-');
  const hostB = startBridgeStdio({ grant: [folderB.dir] });
  const machineB = createCommandHarness({ invoke: hostB.invoke, root: folderB.dir });
  const a = await openOnline({ projectId: 'shared1', token: TOKEN_A, userId: 'ua' });
  const b = await openOnline({ projectId: 'shared1', token: TOKEN_B, userId: 'ub', on: machineB });
  try {
    assert.equal(a.sessions.getCollabSessionMode(), 'explicit');
    const noDrafts = (p) => async () => (await p.store.listDraftsOrdered()).length === 0;
    await until(async () => (await noDrafts(a)()) && (await noDrafts(b)()), 'the project.create committed in both');
    assert.equal(server.events('shared1').length, 1, 'one project.create for both');
    // One after the other: the repository does not yet show a remote
    // command that arrives while one of its own drafts waits.
    await a.api.createColor({ colorId: 'fromA', data: color('fromA', 'From A') });
    await until(() => b.state().colors.items.fromA, 'the colour of A in the repository of B');
    await b.api.createColor({ colorId: 'fromB', data: color('fromB', 'From B') });
    await until(() => a.state().colors.items.fromB, 'the colour of B in the repository of A');
    assert.equal(b.state().colors.items.fromA.name, 'From A');
    assert.equal(a.state().colors.items.fromB.name, 'From B');
    // Everything again, from the start: what each wrote stays where it is.
    await a.session.syncNow({ sinceCommittedId: 0 });
    await settle(a);
    await settle(b);
    for (const [name, p] of [['a', a], ['b', b]]) {
      const history = await p.repository.loadEvents();
      const ids = history.map((e) => e.id);
      assert.deepEqual(history.map((e) => [e.type, e.payload.colorId ?? null]).sort(), [['color.create', 'fromA'], ['color.create', 'fromB'], ['project.create', null]], `${name}: each event once`);
      assert.equal(ids.length, new Set(ids).size, `${name}: no id twice`);
      assert.equal((await p.store.listCommitted()).length, 3, `${name}: all three committed`);
      assert.deepEqual(await p.store.listDraftsOrdered(), [], `${name}: no draft left`);
    }
    assert.equal(server.events('shared1').length, 3);
    assert.equal(await a.store.app.get('projectorGap'), undefined);
    assert.equal(a.session.getStatus().connected, true);
  } finally {
    await a.close();
    await b.close();
    await hostB.close();
    folderB.remove();
  }
});

const foreign = (id, fields) => ({
  id, partition: 'm', userId: 'someone-else', schemaVersion: 1, meta: { clientId: 'elsewhere', clientTs: 7 }, clientTs: 7, ...fields,
});

test('remote commands this build cannot apply become the gap; later remote commands are skipped and the gap stays', async () => {
  const cases = [
    {
      name: 'schemaVersion 2',
      event: foreign('f-future', { type: 'color.create', schemaVersion: 2, payload: { colorId: 'future', data: { type: 'color', name: 'F', hex: '#000000' } } }),
      gap: { reason: 'schema_version_future', remoteSchemaVersion: 2, supportedSchemaVersion: 1, message: 'schemaVersion 2 is newer than supported 1' },
    },
    {
      name: 'an unknown type',
      event: foreign('f-unknown', { type: 'foo.bar', payload: { any: 1 } }),
      gap: { reason: 'unsupported_command_type', remoteSchemaVersion: 1, supportedSchemaVersion: 1, message: 'Unsupported command type: foo.bar' },
    },
    {
      name: 'a command the repository refuses',
      event: foreign('f-refused', { type: 'color.update', payload: { colorId: 'NoSuchColour', data: { name: 'x' } } }),
      gap: { reason: 'creator_model_projection_failed', remoteSchemaVersion: 1, supportedSchemaVersion: 1 },
      warns: true,
    },
  ];
  for (const c of cases) {
    const projectId = `gap-${c.event.id}`;
    const p = await openOnline({ projectId, token: TOKEN_C, userId: 'uc' });
    try {
      await until(() => server.events(projectId).length === 1, `${c.name}: the bootstrap committed`);
      const first = server.commitForeign(projectId, c.event);
      await until(async () => (await p.store.app.get('projectorGap')) != null, `${c.name}: the gap`);
      const gap = await p.store.app.get('projectorGap');
      const { message, ...rest } = c.gap;
      assert.deepEqual({ ...gap, message: undefined }, {
        committedId: first.committedId, eventId: c.event.id, commandId: c.event.id, commandType: c.event.type, sourceType: 'broadcast', ...rest, message: undefined,
      }, c.name);
      if (message) assert.equal(gap.message, message, c.name);
      else assert.equal(gap.message, 'payload.colorId must reference an existing color item', c.name);
      if (c.warns) {
        const warning = printed.find(([level, m, meta]) => level === 'collab.warn' && m === 'remote command projection failed' && meta.projectId === projectId);
        assert.ok(warning, `${c.name}: a warning`);
        assert.deepEqual([warning[2].commandId, warning[2].committedId, warning[2].sourceType], [c.event.id, first.committedId, 'broadcast']);
      }
      // A compatible command after it is not applied, and the gap stays.
      server.commitForeign(projectId, foreign(`${c.event.id}-later`, { type: 'color.create', payload: { colorId: 'later', data: { type: 'color', name: 'Later', hex: '#ffffff' } } }));
      await settle(p);
      assert.equal(p.state().colors.items.later, undefined, `${c.name}: skipped after the gap`);
      assert.deepEqual(await p.store.app.get('projectorGap'), gap, `${c.name}: the gap stays`);
    } finally {
      await p.close();
    }
  }
});

test('server errors: "auth_failed" and "protocolVersion_unsupported" end the session for good, "server_error" reconnects', async () => {
  const endings = [
    { code: 'auth_failed', token: 'not-a-known-token' },
    { code: 'protocolVersion_unsupported', token: TOKEN_C, before: () => server.set({ onConnect: 'protocolVersion_unsupported' }) },
  ];
  for (const c of endings) {
    c.before?.();
    const connectsBefore = server.stats.connects;
    const ended = await openOnline({ projectId: `end-${c.code}`, token: c.token, userId: 'ux' });
    try {
      await until(() => ended.session.getStatus().lastError?.code === c.code, `${c.code}: the refusal`);
      const status = ended.session.getStatus();
      assert.deepEqual([status.connected, status.reconnectInFlight, status.reconnectAttempts], [false, false, 0], c.code);
      await ended.api.createColor({ colorId: 'kept', data: color('kept', 'Kept') });
      assert.equal(ended.state().colors.items.kept.name, 'Kept', `${c.code}: the command is kept as a local draft`);
      assert.deepEqual((await ended.store.listDraftsOrdered()).map((d) => d.type), ['project.create', 'color.create'], c.code);
      assert.equal(server.stats.connects - connectsBefore, 1, `${c.code}: one handshake, no reconnect`);
    } finally {
      await ended.close();
    }
  }

  server.set({ onConnect: 'server_error' });
  const connectsBefore = server.stats.connects;
  const retried = await openOnline({ projectId: 'err1', token: TOKEN_A, userId: 'ua' });
  try {
    await until(() => retried.session.getStatus().connected && server.events('err1').length === 1, 'the reconnect and the commit');
    assert.ok(server.stats.connects - connectsBefore >= 2, 'connected again after the server error');
  } finally {
    await retried.close();
  }
});

test('a silent handshake: the reconnect attempt gives up after its timeout, and its socket is let go within the disconnect bound', async () => {
  const project = await harness.open({ prefix: 'silent' });
  const store = await project.manager.getStoreByProject(project.projectId);
  const events = [];
  const records = [];
  server.set({ onConnect: 'server_error' });
  server.set({ onConnect: 'silent' });
  const client = createSyncClient({
    transport: online.createCollabWebSocketTransport({ url: server.url }),
    store, token: TOKEN_A, clientId: 'silent', projectId: project.projectId,
    reconnect: { enabled: true, handshakeTimeoutMs: 300, maxAttempts: 1 },
    onEvent: (e) => events.push(e),
    logger: (r) => records.push(r),
  });
  try {
    await client.start();
    await until(() => events.some((e) => e.payload?.code === 'reconnect_exhausted'), 'the attempts exhausted', 30000);
    assert.deepEqual(records.filter((r) => r.event === 'reconnect_attempt_failed').map((r) => [r.attempt, r.trigger, r.message]), [[1, 'server_error', 'connected timeout']]);
    assert.ok(printed.some(([level, m, d]) => level === 'log' && m === '[quillmere.collab.ws] disconnect_timed_out' && d.url === `${server.url}/`), 'the socket let go');
  } finally {
    await client.stop();
    server.set({});
    await project.close();
  }
});

test('aimed at a closed port, an online session keeps its commands as drafts the repository shows, and commits them once when the server appears', async () => {
  const later = await startSyncServer({ tokens: TOKENS });
  const port = later.port;
  await later.close();
  const endpointUrl = `ws://127.0.0.1:${port}`;
  const p = await openOnline({ projectId: 'late1', token: TOKEN_B, userId: 'ub', endpointUrl });
  let appeared;
  try {
    await p.api.createColor({ colorId: 'offline1', data: color('offline1', 'Offline one') });
    await p.api.createColor({ colorId: 'offline2', data: color('offline2', 'Offline two') });
    assert.deepEqual([p.state().colors.items.offline1.name, p.state().colors.items.offline2.name], ['Offline one', 'Offline two']);
    const drafts = (await p.store.listDraftsOrdered()).map((d) => d.type);
    assert.deepEqual(drafts, ['project.create', 'color.create', 'color.create']);
    assert.ok(printed.some(([level, m]) => level === 'collab.warn' && m === 'websocket transport not reachable; reconnecting'));

    appeared = await startSyncServer({ tokens: TOKENS, port });
    await until(async () => (await p.store.listDraftsOrdered()).length === 0, 'the drafts committed', 30000);
    assert.deepEqual(appeared.events('late1').map((e) => e.type), ['project.create', 'color.create', 'color.create']);
    const committed = await p.store.listCommitted();
    assert.deepEqual(committed.map((e) => e.committedId), [1, 2, 3], 'each committed once');
    assert.deepEqual([p.state().colors.items.offline1.name, p.state().colors.items.offline2.name], ['Offline one', 'Offline two']);
  } finally {
    await p.close();
    await appeared?.close();
  }
});

test('nothing these runs printed or logged carries a token', () => {
  assert.ok(printed.some(([level, m]) => level === 'log' && m === '[quillmere.collab.ws] message sent'), 'the transports printed their lines');
  assert.ok(printed.some(([level, m, r]) => level === 'collab.debug' && r?.event === 'connect_sent'), 'the sync clients logged their handshakes');
  const text = JSON.stringify(printed);
  for (const token of [...Object.keys(TOKENS), 'not-a-known-token']) assert.ok(!text.includes(token), token);
});
