// The WebSocket transport and its console logging over real sockets on
// 127.0.0.1 (node's ws client as the WebSocket), against the stand-in sync
// server of the tests.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import WebSocket from 'ws';
import { startSyncServer } from '../../tests/fixtures/sync-server/server.js';
import { createBrowserWebSocketTransport } from '../consortine/browserWebSocketTransport.js';
import { createCollabWebSocketTransport, mapTransportLogRecord } from './webSocketTransport.js';

const TOKEN = 'tok-9f3e1c-secret';
let server;
before(async () => {
  server = await startSyncServer({ tokens: { [TOKEN]: 'u1' } });
});
after(() => server?.close());

/** A console that keeps what it is given. */
function captureConsole() {
  const lines = [];
  const keep = (level) => (...args) => lines.push([level, ...args]);
  return { lines, log: keep('log'), warn: keep('warn'), error: keep('error') };
}

async function until(test, what) {
  for (let i = 0; i < 2000; i += 1) {
    if (test()) return;
    await new Promise((r) => setTimeout(r, 10));
  }
  throw new Error(`timed out waiting for ${what}`);
}

test('creation: url and implementation required; ws: only to loopback hosts, wss: anywhere', () => {
  assert.throws(() => createBrowserWebSocketTransport({ WebSocketImpl: WebSocket }), { message: 'createBrowserWebSocketTransport: url is required' });
  assert.throws(() => createBrowserWebSocketTransport({ url: 'ws://127.0.0.1:1', WebSocketImpl: null }), {
    message: 'createBrowserWebSocketTransport: WebSocket implementation is required',
  });
  const rule = 'createBrowserWebSocketTransport: ws: is allowed only to loopback hosts; any other host needs wss:';
  for (const url of ['ws://example.com/sync', 'ws://10.0.0.2:9000', 'ws://localhost.example.com', 'ws://[::2]/']) {
    assert.throws(() => createBrowserWebSocketTransport({ url, WebSocketImpl: WebSocket }), { message: rule, code: 'insecure_endpoint' }, url);
  }
  for (const url of ['http://127.0.0.1/', 'not a url']) {
    assert.throws(() => createBrowserWebSocketTransport({ url, WebSocketImpl: WebSocket }), { code: 'invalid_endpoint' }, url);
  }
  for (const url of ['ws://127.0.0.1:9', 'ws://localhost:9', 'ws://[::1]:9', 'ws://127.8.0.1', 'wss://sync.example.com/a']) {
    assert.equal(typeof createBrowserWebSocketTransport({ url, WebSocketImpl: WebSocket }).connect, 'function', url);
  }
});

test('a round trip: connect, skip a second connect, send, receive; logged URLs lose user, password and query', async () => {
  const records = [];
  const url = `ws://alice:pw-${TOKEN}@127.0.0.1:${server.port}/sync?token=${TOKEN}`;
  const transport = createBrowserWebSocketTransport({ url, WebSocketImpl: WebSocket, logger: (r) => records.push(r), label: 'lbl' });
  const received = [];
  transport.onMessage((m) => received.push(m));
  await Promise.all([transport.connect(), transport.connect()]);
  await transport.connect();
  await transport.send({ type: 'connect', msgId: 'm1', payload: { token: TOKEN, clientId: 'c1', projectId: 'p-round' } });
  await until(() => received.length === 1, 'the connected reply');
  assert.deepEqual([received[0].type, received[0].msgId, received[0].payload], ['connected', 'm1', { clientId: 'c1', projectId: 'p-round', projectLastCommittedId: 0 }]);
  await transport.disconnect();
  await transport.disconnect();
  const events = records.map((r) => r.event);
  assert.deepEqual(events, [
    'connect_attempt', 'connect_wait_existing_connecting_socket', 'connected', 'connect_skipped_already_open',
    'message_sent', 'message_received', 'socket_closed', 'disconnected',
  ]);
  assert.ok(records.every((r) => r.component === 'lbl' && r.url === `ws://127.0.0.1:${server.port}/sync`));
  assert.deepEqual(records.find((r) => r.event === 'message_sent').messageType, 'connect');
  assert.deepEqual(records.find((r) => r.event === 'disconnected'), { component: 'lbl', event: 'disconnected', url: `ws://127.0.0.1:${server.port}/sync`, code: 1000, reason: '', wasClean: true });
  assert.ok(!JSON.stringify(records).includes(TOKEN), 'no token in the records');
  await assert.rejects(transport.send({ type: 'sync' }), { message: 'websocket is not connected' });
});

test('frames: text, binary (decoded as UTF-8), unparsable ones dropped with a warning', async () => {
  const out = captureConsole();
  const transport = createCollabWebSocketTransport({ url: server.url, WebSocketImpl: WebSocket, logger: out });
  const received = [];
  const off = transport.onMessage((m) => received.push(m));
  await transport.connect();
  await server.waitFor(() => server.openConnections() === 1, { what: 'the socket' });
  server.sendRaw('{"type":"text_frame","payload":{"n":1}}');
  server.sendRaw(Buffer.from('{"type":"binary_frame","payload":{"word":"grüß"}}'), { binary: true });
  server.sendRaw('{not json');
  server.sendRaw('[1,2]');
  await until(() => received.length === 3, 'three parsed frames');
  assert.deepEqual(received, [{ type: 'text_frame', payload: { n: 1 } }, { type: 'binary_frame', payload: { word: 'grüß' } }, [1, 2]]);
  const warning = out.lines.find(([level]) => level === 'warn');
  assert.equal(warning[1], '[quillmere.collab.ws] message parse failed');
  assert.equal(warning[2].url, server.url + '/');
  assert.match(warning[2].error, /JSON/);
  assert.deepEqual(out.lines.filter(([, m]) => m === '[quillmere.collab.ws] message received').map(([, , d]) => d.eventType), ['text_frame', 'binary_frame', null]);
  off();
  await transport.disconnect();
});

test('an abrupt close (1006) is printed through console.error; the next send fails with "websocket is not connected"', async () => {
  const out = captureConsole();
  const transport = createCollabWebSocketTransport({ url: server.url, WebSocketImpl: WebSocket, logger: out });
  transport.onMessage(() => {});
  await transport.connect();
  await server.waitFor(() => server.openConnections() >= 1, { what: 'the socket' });
  server.drop();
  await until(() => out.lines.some(([level]) => level === 'error'), 'the close line');
  assert.deepEqual(out.lines.find(([level]) => level === 'error'), ['error', '[quillmere.collab.ws] socket closed', { url: server.url + '/', code: 1006, reason: '', wasClean: false }]);
  await assert.rejects(transport.send({ type: 'sync' }), { message: 'websocket is not connected', code: 'transport_disconnected' });
  assert.deepEqual(out.lines.slice(0, 2).map(([level, m]) => [level, m]), [['log', '[quillmere.collab.ws] connect attempt'], ['log', '[quillmere.collab.ws] connected']]);
});

test('a refused connect fails with "websocket connect failed" and logs an error line', async () => {
  const out = captureConsole();
  const closed = await startSyncServer();
  const url = closed.url;
  await closed.close();
  const transport = createCollabWebSocketTransport({ url, WebSocketImpl: WebSocket, logger: out });
  await assert.rejects(transport.connect(), { message: 'websocket connect failed' });
  assert.ok(out.lines.some(([level, m]) => level === 'error' && m === '[quillmere.collab.ws] connect failed'));
  await assert.rejects(transport.send({ type: 'x' }), { message: 'websocket is not connected' });
});

test('the console mapping: levels, messages and extra data by event', () => {
  const url = 'wss://h/';
  const cases = [
    [{ event: 'connect_attempt' }, 'info', 'connect attempt', {}],
    [{ event: 'connect_failed' }, 'error', 'connect failed', {}],
    [{ event: 'connect_wait_existing_connecting_socket' }, 'debug', 'connect waiting on existing socket', {}],
    [{ event: 'message_sent', messageType: 'sync' }, 'debug', 'message sent', { eventType: 'sync' }],
    [{ event: 'message_received', messageType: null }, 'debug', 'message received', { eventType: null }],
    [{ event: 'message_parse_failed' }, 'warn', 'message parse failed', { error: 'unknown' }],
    [{ event: 'disconnected', code: 1000, reason: '', wasClean: true }, 'info', 'disconnected', { code: 1000, reason: '', wasClean: true }],
    [{ event: 'socket_closed', code: 1000, reason: 'bye', wasClean: true }, 'warn', 'socket closed', { code: 1000, reason: 'bye', wasClean: true }],
    [{ event: 'socket_closed', code: 1001, reason: '', wasClean: false }, 'error', 'socket closed', { code: 1001, reason: '', wasClean: false }],
    [{ event: 'socket_closed', code: 1006, reason: '', wasClean: true }, 'error', 'socket closed', { code: 1006, reason: '', wasClean: true }],
    [{ event: 'disconnect_timed_out', timeoutMs: 5000 }, 'debug', 'disconnect_timed_out', {}],
    [{ event: 'toString' }, 'debug', 'toString', {}],
    [{}, 'debug', 'transport_event', {}],
  ];
  for (const [record, level, message, extra] of cases) {
    assert.deepEqual(mapTransportLogRecord({ component: 'c', url, ...record }), { level, message, data: { url, ...extra } }, JSON.stringify(record));
  }
});

test('disconnect from a socket whose peer never answers the close returns after its bound', async () => {
  const records = [];
  const transport = createBrowserWebSocketTransport({ url: server.url, WebSocketImpl: WebSocket, logger: (r) => records.push(r) });
  await transport.connect();
  await server.waitFor(() => server.openConnections() >= 1, { what: 'the socket' });
  server.set({ onConnect: 'silent' });
  const before = server.stats.connects;
  await transport.send({ type: 'connect', payload: { token: TOKEN, clientId: 'c', projectId: 'p' } });
  await server.waitFor(() => server.stats.connects > before, { what: 'the silent connect' });
  await transport.disconnect();
  assert.deepEqual(records.filter((r) => r.event.startsWith('disconnect')).map((r) => [r.event, r.timeoutMs]), [['disconnect_timed_out', 5000]]);
});
