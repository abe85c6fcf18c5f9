// Front-end adapters of the host commands the shell calls: file system,
// opener, version, media origin, static web servers and the credential
// storage. Each adapter takes an optional `invoke` (last argument,
// `{ invoke }`) so tests drive the real host over --bridge-stdio; a failure
// rejects with the host's own error value.
import { invoke as hostInvoke, transportName } from './bridge.js';

const road = (o) => (o && typeof o.invoke === 'function' ? o.invoke : hostInvoke);

/** Whether the path exists ("Must be a file URL." for any other URL). */
export function fsExists(path, options = {}, o) {
  return road(o)('plugin:fs|exists', { path, options: options ?? {} });
}

/** Creates a folder; with { recursive: true } parents too and an existing folder is fine. */
export function fsMkdir(path, options = {}, o) {
  return road(o)('plugin:fs|mkdir', { path, options: options ?? {} });
}

/** The entries of a folder as the host lists them. */
export function fsReadDir(path, options = {}, o) {
  return road(o)('plugin:fs|read_dir', { path, options: options ?? {} });
}

/** Removes a file (a folder with { recursive: true }). */
export function fsRemove(path, options = {}, o) {
  return road(o)('plugin:fs|remove', { path, options: options ?? {} });
}

/** Writes the bytes to the file (created or replaced); the path travels URI-encoded in a header. */
export async function fsWriteFile(path, bytes, options = {}, o) {
  let body = bytes;
  if (typeof bytes === 'string') body = new TextEncoder().encode(bytes);
  else if (bytes instanceof ArrayBuffer) body = new Uint8Array(bytes);
  else if (!(bytes instanceof Uint8Array)) {
    throw Object.assign(new Error('fsWriteFile needs bytes'), { code: 'invalid_argument' });
  }
  const headers = { path: encodeURIComponent(String(path)), options: JSON.stringify(options ?? {}) };
  await road(o)('plugin:fs|write_file', {}, { body, headers });
}

/** Hands a link to the system (optionally a named application). */
export async function openUrl(url, openWith, o) {
  const args = { url };
  if (openWith) args.with = openWith;
  await road(o)('plugin:opener|open_url', args);
}

/** The application's version text. */
export const getAppVersion = (o) => road(o)('plugin:app|version', {});

/** The media server's origin, or null when the host has none. */
export async function getProjectMediaServerOrigin(o) {
  try {
    const origin = await road(o)('get_project_media_server_origin', {});
    return typeof origin === 'string' && origin !== '' ? origin : null;
  } catch {
    return null;
  }
}

/** Raw static web server commands; appService adds its own rules on top. */
export const startStaticWebServerCommand = (rootPath, o) => road(o)('start_static_web_server', { rootPath });
export const stopStaticWebServerCommand = (serverId, o) => road(o)('stop_static_web_server', { serverId });
export const listStaticWebServersCommand = (o) => road(o)('list_static_web_servers', {});

/**
 * The URL under which the page loads a local file. In the window that is the
 * host's custom scheme ("asset://localhost/" + the encoded path); under the
 * loopback test server the asset protocol has a same-origin route carrying
 * the run's token. Either way the host's asset scope decides what is served.
 * @param {string} path
 * @param {string} [protocol]
 * @param {{ transport?: string, token?: string }} [host]  defaults to this page's host
 */
export function toHostFileUrl(path, protocol = 'asset', host) {
  const info = host ?? /** @type {any} */ (globalThis).__QUILLMERE_HOST__ ?? {};
  const transport = host ? host.transport : transportName();
  const encoded = encodeURIComponent(String(path));
  if (transport === 'http' && protocol === 'asset') {
    const token = encodeURIComponent(info.token ?? '');
    return `/__quillmere/asset?path=${encoded}&token=${token}`;
  }
  return `${protocol}://localhost/${encoded}`;
}

/**
 * The host's credential storage: one secret text per key (the host accepts
 * only the keys it knows). `read` resolves with the text or null; without a
 * credential service every command rejects with "Credential storage is
 * unavailable.".
 * @returns {{ read(key: string): Promise<string | null>, write(key: string, secret: string): Promise<boolean>,
 *   remove(key: string): Promise<boolean> }}
 */
export function createHostCredentials(o) {
  return {
    read: (key) => road(o)('read_credential', { key }),
    write: (key, secret) => road(o)('write_credential', { key, secret }),
    remove: (key) => road(o)('remove_credential', { key }),
  };
}
