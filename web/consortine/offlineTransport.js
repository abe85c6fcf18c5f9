// Offline transport: an in-process peer that answers the handshake and sync
// itself and buffers submitted batches until an online transport is attached;
// then the remembered "connect" goes first and, after the peer's "connected",
// the buffer is forwarded in order. Until the online transport has connected
// and its peer has answered the handshake, messages other than "connect" are
// still answered here: a socket that is not open yet would fail them (and the
// sync client would take that for a lost connection and try again even after
// a refused token), and a server refuses them before the handshake.

import { PROTOCOL_VERSION } from './syncClient.js';
import { isPlainObject, syncError } from './errors.js';

/**
 * @param {{ serverLastCommittedId?: number, maxBufferedSubmits?: number, onBufferedSubmit?: Function }} [options]
 */
export function createOfflineTransport(options = {}) {
  const serverLastCommittedId = Number.isFinite(options.serverLastCommittedId) && options.serverLastCommittedId >= 0 ? options.serverLastCommittedId : 0;
  const maxBufferedSubmits = Number.isInteger(options.maxBufferedSubmits) && options.maxBufferedSubmits >= 0 ? options.maxBufferedSubmits : 10000;
  let connected = false;
  let online = null;
  // Whether `online` has connected since it was attached.
  let attached = false;
  let onlineUnsubscribe = null;
  let lastConnect = null;
  let waiting = false;
  let forwarding = false;
  const buffer = [];
  let handler = null;

  function deliver(msg) {
    if (typeof handler === 'function') handler(msg);
  }
  function reply(type, request, payload) {
    const msg = { type, protocolVersion: PROTOCOL_VERSION };
    if (request && typeof request.msgId === 'string') msg.msgId = request.msgId;
    msg.payload = payload;
    // Answer asynchronously, like a peer would.
    queueMicrotask(() => deliver(msg));
  }

  async function forwardBuffer() {
    if (forwarding) return;
    forwarding = true;
    try {
      while (buffer.length > 0 && online && !waiting) {
        const msg = buffer.shift();
        try {
          await online.send(msg);
        } catch {
          return;
        }
      }
    } finally {
      forwarding = false;
    }
  }

  function subscribeOnline() {
    if (!online) return;
    if (onlineUnsubscribe) onlineUnsubscribe();
    const off = online.onMessage((msg) => {
      if (waiting && msg?.type === 'connected') {
        waiting = false;
        deliver(msg);
        forwardBuffer();
        return;
      }
      deliver(msg);
    });
    onlineUnsubscribe = typeof off === 'function' ? off : null;
  }

  function unsubscribeOnline() {
    if (onlineUnsubscribe) onlineUnsubscribe();
    onlineUnsubscribe = null;
  }

  async function attachOnline() {
    if (!online || !connected) return;
    const peer = online;
    await peer.connect();
    if (peer !== online) return;
    attached = true;
    subscribeOnline();
    if (lastConnect) {
      waiting = true;
      await online.send(lastConnect);
    }
  }

  function answerLocally(msg) {
    const payload = isPlainObject(msg.payload) ? msg.payload : {};
    switch (msg.type) {
      case 'connect':
        reply('connected', msg, { clientId: payload.clientId, projectId: payload.projectId, projectLastCommittedId: serverLastCommittedId });
        return;
      case 'sync': {
        const since = Number.isFinite(payload.sinceCommittedId) && payload.sinceCommittedId >= 0 ? payload.sinceCommittedId : serverLastCommittedId;
        reply('sync_response', msg, { projectId: payload.projectId, events: [], nextSinceCommittedId: since, syncToCommittedId: since, hasMore: false });
        return;
      }
      case 'submit_events': {
        if (buffer.length >= maxBufferedSubmits) {
          reply('error', msg, { code: 'rate_limited', message: 'offline buffered submit capacity exceeded', details: { maxBufferedSubmits } });
          return;
        }
        buffer.push(msg);
        if (typeof options.onBufferedSubmit === 'function') {
          try {
            options.onBufferedSubmit({ id: payload.events?.[0]?.id, bufferedCount: buffer.length });
          } catch {
            // a throwing callback changes nothing
          }
        }
        return;
      }
      default:
        reply('error', msg, { code: 'bad_request', message: `Unknown message type: ${msg.type}`, details: { offline: true } });
    }
  }

  const transport = {
    async connect() {
      connected = true;
      await attachOnline();
    },
    async disconnect() {
      unsubscribeOnline();
      const peer = online;
      connected = false;
      waiting = false;
      attached = false;
      if (peer) await peer.disconnect();
    },
    async send(msg) {
      if (!connected) throw syncError('disconnected', 'transport_disconnected');
      if (!isPlainObject(msg) || typeof msg.type !== 'string') {
        queueMicrotask(() => deliver({ type: 'error', protocolVersion: PROTOCOL_VERSION, payload: { code: 'bad_request', message: 'Message must be an object with a string type', details: {} } }));
        return;
      }
      if (msg.type === 'connect') lastConnect = msg;
      // The peer hears a "connect" as soon as it is attached, everything
      // else once it has answered the handshake (a server refuses messages
      // before it).
      if (online && attached && (msg.type === 'connect' || !waiting)) {
        await online.send(msg);
        return;
      }
      answerLocally(msg);
    },
    onMessage(fn) {
      handler = fn;
      if (online && connected) subscribeOnline();
      return () => {
        if (handler === fn) handler = null;
      };
    },
    async setOnlineTransport(next) {
      if (!next || typeof next !== 'object') throw syncError('online transport must be an object');
      if (!['connect', 'disconnect', 'send', 'onMessage'].every((k) => typeof next[k] === 'function')) {
        throw syncError('online transport must implement connect/disconnect/send/onMessage');
      }
      unsubscribeOnline();
      if (online && connected) await online.disconnect();
      online = next;
      attached = false;
      await attachOnline();
    },
    async setOffline() {
      waiting = false;
      unsubscribeOnline();
      const peer = online;
      online = null;
      attached = false;
      if (peer && connected) await peer.disconnect();
    },
    getState() {
      return { connected, online: Boolean(online), waitingForOnlineConnected: waiting, bufferedSubmitCount: buffer.length };
    },
  };
  return transport;
}
