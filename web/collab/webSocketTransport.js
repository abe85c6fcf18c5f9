// The collaboration WebSocket transport: the sync library's WebSocket
// transport whose log records are printed on a console, one line per record,
// at a level chosen by the record's event.

import { createBrowserWebSocketTransport } from '../consortine/browserWebSocketTransport.js';

export const COLLAB_WS_LABEL = 'quillmere.collab.ws';

const closeData = (r) => ({ code: r.code, reason: r.reason, wasClean: r.wasClean });

const MAPPING = {
  connect_attempt: () => ['info', 'connect attempt'],
  connected: () => ['info', 'connected'],
  connect_failed: () => ['error', 'connect failed'],
  connect_skipped_already_open: () => ['debug', 'connect skipped; socket already open'],
  connect_wait_existing_connecting_socket: () => ['debug', 'connect waiting on existing socket'],
  message_received: (r) => ['debug', 'message received', { eventType: r.messageType }],
  message_sent: (r) => ['debug', 'message sent', { eventType: r.messageType }],
  message_parse_failed: (r) => ['warn', 'message parse failed', { error: r.message || 'unknown' }],
  disconnected: (r) => ['info', 'disconnected', closeData(r)],
  socket_closed: (r) => [r.code === 1006 || r.wasClean === false ? 'error' : 'warn', 'socket closed', closeData(r)],
};

/** A transport log record → {level, message, data}. */
export function mapTransportLogRecord(record) {
  const r = record ?? {};
  const map = Object.hasOwn(MAPPING, r.event) ? MAPPING[r.event] : null;
  const [level, message, extra] = map ? map(r) : ['debug', typeof r.event === 'string' && r.event ? r.event : 'transport_event'];
  return { level, message, data: { url: r.url, ...(extra ?? {}) } };
}

/**
 * A transport logger printing each record on `sink` (console.error for
 * errors, console.warn for warnings, console.log for the rest).
 * @param {Pick<Console, 'log' | 'warn' | 'error'>} [sink]
 */
export function createConsoleTransportLogger(sink = console) {
  return (record) => {
    const { level, message, data } = mapTransportLogRecord(record);
    const text = `[${record?.component}] ${message}`;
    if (level === 'error') sink.error(text, data);
    else if (level === 'warn') sink.warn(text, data);
    else sink.log(text, data);
  };
}

/**
 * @param {{ url: string, protocols?: string | string[], WebSocketImpl?: any,
 *   logger?: Pick<Console, 'log' | 'warn' | 'error'>, label?: string }} options
 *   `logger` is the console the records are printed on.
 */
export function createCollabWebSocketTransport(options = {}) {
  return createBrowserWebSocketTransport({
    url: options.url,
    protocols: options.protocols,
    WebSocketImpl: options.WebSocketImpl,
    label: options.label ?? COLLAB_WS_LABEL,
    logger: createConsoleTransportLogger(options.logger ?? console),
  });
}
