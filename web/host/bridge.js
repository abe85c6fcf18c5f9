// The front end's one road to the host: invoke(cmd, args) sends a named
// command over whichever transport this page was served with (the window's
// ipc scheme, or the loopback test server) and resolves with its value. A
// refused or failed command rejects with the host's error value (a string);
// a page without a host rejects with an Error whose code is "host_unavailable".

/** @typedef {{ transport: 'ipc' | 'http', window: string, token?: string }} HostInfo */

/** @returns {HostInfo | undefined} */
function hostInfo() {
  return /** @type {any} */ (globalThis).__QUILLMERE_HOST__;
}

/** @returns {'ipc' | 'http' | 'none'} */
export function transportName() {
  return hostInfo()?.transport ?? 'none';
}

function hostError(code, message) {
  const err = new Error(message);
  /** @type {any} */ (err).code = code;
  return err;
}

/**
 * @param {string} cmd  e.g. "plugin:app|version" or "get_project_media_server_origin"
 * @param {Record<string, unknown>} [args]  camelCase argument object
 * @param {{ body?: Uint8Array | ArrayBuffer, headers?: Record<string, string> }} [options]
 *   `body` sends raw bytes (file writes); the arguments then travel in `headers`.
 * @returns {Promise<any>}
 */
export async function invoke(cmd, args = {}, options = {}) {
  const host = hostInfo();
  if (!host) throw hostError('host_unavailable', `no host to run ${cmd}`);
  const headers = { ...(options.headers ?? {}) };
  let body;
  if (options.body !== undefined) {
    headers['Content-Type'] = 'application/octet-stream';
    body = options.body;
  } else {
    headers['Content-Type'] = 'application/json';
    body = JSON.stringify(args ?? {}); // channels serialise themselves (toJSON)
  }
  let url;
  if (host.transport === 'ipc') {
    url = `ipc://localhost/${encodeURIComponent(cmd)}`;
  } else {
    url = `/__quillmere/ipc/${encodeURIComponent(cmd)}`;
    headers['X-Quillmere-Token'] = host.token ?? '';
  }
  let response;
  try {
    response = await fetch(url, { method: 'POST', body, headers });
  } catch (cause) {
    throw hostError('host_unreachable', `the host did not answer ${cmd}: ${cause}`);
  }
  if (response.ok && (response.headers.get('Content-Type') ?? '').startsWith('application/octet-stream')) {
    return new Uint8Array(await response.arrayBuffer());
  }
  const text = await response.text();
  let value = null;
  try {
    value = text === '' ? null : JSON.parse(text);
  } catch {
    value = text;
  }
  if (response.ok) return value;
  throw value;
}

// Channels: the host sends messages for a running command (progress, events)
// to a callback registered here; the argument crosses as "__CHANNEL__:<id>".
const channels = new Map();
let nextChannel = 1;
let events;

function deliver(id, message) {
  channels.get(id)?.(message);
}

/** Registers a callback and returns its channel id. */
function open(onmessage) {
  const id = nextChannel++;
  channels.set(id, onmessage);
  listenForHttpEvents();
  return id;
}

// The host calls deliver(); page scripts outside this bundle (tests) use open().
if (!globalThis.__QUILLMERE_CHANNELS__) {
  Object.defineProperty(globalThis, '__QUILLMERE_CHANNELS__', { value: Object.freeze({ deliver, open }), configurable: false });
}

function listenForHttpEvents() {
  if (events || transportName() !== 'http') return;
  events = new EventSource(`/__quillmere/events?token=${encodeURIComponent(hostInfo()?.token ?? '')}`);
  events.onmessage = (e) => {
    const { channel, message } = JSON.parse(e.data);
    deliver(channel, message);
  };
}

/**
 * @param {(message: any) => void} onmessage
 * @returns {{ id: number, close(): void, toJSON(): string, __qzChannel: true }}
 */
export function createChannel(onmessage) {
  const id = open(onmessage);
  return {
    id,
    __qzChannel: true,
    close() {
      channels.delete(id);
    },
    toJSON() {
      return `__CHANNEL__:${id}`;
    },
  };
}
