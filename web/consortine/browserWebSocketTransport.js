// WebSocket transport of the sync library: one socket to a sync server, each
// message one JSON text frame. It only carries messages; the sync client
// decides what a failed connect or send means. A closed socket is logged and
// noticed at the next send.
//
// The session token travels in the "connect" message, so a plain "ws:" socket
// is allowed only to loopback hosts; every other host needs "wss:". Logged
// URLs carry neither user name, password nor query.

import { errorMessage, syncError } from './errors.js';

const CONNECTING = 0;
const OPEN = 1;
const CLOSING = 2;
const CLOSED = 3;
// A socket that never reports its close would hold a session's stop forever.
export const DISCONNECT_TIMEOUT_MS = 5000;
const decoder = new TextDecoder();

function isLoopbackHost(hostname) {
  const host = hostname.toLowerCase();
  return host === 'localhost' || host.endsWith('.localhost') || host === '[::1]' || /^127(\.\d{1,3}){3}$/.test(host);
}

/** The endpoint as logs may show it: no user name, password, query or fragment. */
export function redactEndpointUrl(url) {
  try {
    const u = new URL(url);
    u.username = '';
    u.password = '';
    u.search = '';
    u.hash = '';
    return u.toString();
  } catch {
    return '[invalid url]';
  }
}

/** Throws unless `url` is a WebSocket URL this transport may open. */
export function assertEndpointAllowed(url) {
  let u;
  try {
    u = new URL(url);
  } catch {
    throw syncError('createBrowserWebSocketTransport: url is not a valid WebSocket URL', 'invalid_endpoint');
  }
  if (u.protocol !== 'ws:' && u.protocol !== 'wss:') {
    throw syncError('createBrowserWebSocketTransport: url must use ws: or wss:', 'invalid_endpoint');
  }
  if (u.protocol === 'ws:' && !isLoopbackHost(u.hostname)) {
    throw syncError('createBrowserWebSocketTransport: ws: is allowed only to loopback hosts; any other host needs wss:', 'insecure_endpoint');
  }
}

/** A frame's text: strings as they are, binary data decoded as UTF-8, anything else by its text form. */
function frameText(data) {
  if (typeof data === 'string') return data;
  if (data instanceof ArrayBuffer) return decoder.decode(new Uint8Array(data));
  if (ArrayBuffer.isView(data)) return decoder.decode(new Uint8Array(data.buffer, data.byteOffset, data.byteLength));
  return String(data);
}

const typeOf = (msg) => (msg !== null && typeof msg === 'object' && Object.hasOwn(msg, 'type') && typeof msg.type === 'string' ? msg.type : null);

/**
 * @param {{ url: string, protocols?: string | string[], WebSocketImpl?: any, logger?: (record: object) => void, label?: string }} options
 */
export function createBrowserWebSocketTransport(options = {}) {
  const { url, protocols } = options;
  if (typeof url !== 'string' || url.length === 0) throw syncError('createBrowserWebSocketTransport: url is required');
  assertEndpointAllowed(url);
  const WebSocketImpl = options.WebSocketImpl ?? globalThis.WebSocket;
  if (typeof WebSocketImpl !== 'function') throw syncError('createBrowserWebSocketTransport: WebSocket implementation is required');
  const label = options.label ?? 'consortine.browser_ws_transport';
  const logUrl = redactEndpointUrl(url);
  let socket = null;
  let handler = null;

  function log(event, fields = {}) {
    if (typeof options.logger !== 'function') return;
    try {
      options.logger({ component: label, event, url: logUrl, ...fields });
    } catch {
      // a throwing logger is ignored
    }
  }

  function onFrame(event) {
    const fn = handler;
    if (typeof fn !== 'function') return;
    let msg;
    try {
      msg = JSON.parse(frameText(event?.data));
    } catch (err) {
      log('message_parse_failed', { message: errorMessage(err) });
      return;
    }
    log('message_received', { messageType: typeOf(msg) });
    try {
      fn(msg);
    } catch {
      // the handler's own failure is its business
    }
  }

  function waitForOpen(ws) {
    return new Promise((resolve, reject) => {
      const done = (ok) => () => {
        ws.removeEventListener('open', opened);
        ws.removeEventListener('error', failed);
        ws.removeEventListener('close', failed);
        if (ok) resolve();
        else reject(syncError('websocket connect failed', 'transport_connect_failed'));
      };
      const opened = done(true);
      const failed = done(false);
      ws.addEventListener('open', opened);
      ws.addEventListener('error', failed);
      ws.addEventListener('close', failed);
    });
  }

  return {
    async connect() {
      if (socket && socket.readyState === OPEN) {
        log('connect_skipped_already_open');
        return;
      }
      if (socket && socket.readyState === CONNECTING) {
        log('connect_wait_existing_connecting_socket');
        await waitForOpen(socket);
        return;
      }
      log('connect_attempt');
      let ws;
      try {
        ws = protocols === undefined ? new WebSocketImpl(url) : new WebSocketImpl(url, protocols);
      } catch {
        log('connect_failed');
        throw syncError('websocket connect failed', 'transport_connect_failed');
      }
      ws.binaryType = 'arraybuffer';
      socket = ws;
      ws.addEventListener('message', onFrame);
      ws.addEventListener('close', (ev) => log('socket_closed', { code: ev?.code, reason: ev?.reason, wasClean: ev?.wasClean }));
      try {
        await waitForOpen(ws);
      } catch (err) {
        if (socket === ws) socket = null;
        log('connect_failed');
        throw err;
      }
      log('connected');
    },

    async disconnect() {
      const ws = socket;
      if (!ws) return;
      socket = null;
      if (ws.readyState === CLOSING || ws.readyState === CLOSED) return;
      await new Promise((resolve) => {
        const timer = setTimeout(() => {
          ws.removeEventListener('close', closed);
          log('disconnect_timed_out', { timeoutMs: DISCONNECT_TIMEOUT_MS });
          // Frees the socket where the implementation can (node's ws).
          if (typeof ws.terminate === 'function') ws.terminate();
          resolve();
        }, DISCONNECT_TIMEOUT_MS);
        function closed(ev) {
          clearTimeout(timer);
          log('disconnected', { code: ev?.code, reason: ev?.reason, wasClean: ev?.wasClean });
          resolve();
        }
        ws.addEventListener('close', closed, { once: true });
        try {
          ws.close(1000);
        } catch {
          clearTimeout(timer);
          resolve();
        }
      });
    },

    async send(message) {
      if (!socket || socket.readyState !== OPEN) throw syncError('websocket is not connected', 'transport_disconnected');
      socket.send(JSON.stringify(message));
      log('message_sent', { messageType: typeOf(message) });
    },

    onMessage(fn) {
      handler = fn;
      return () => {
        if (handler === fn) handler = null;
      };
    },
  };
}
