// appService on the desktop host: the platform adapter gives the host's
// dialogs, the opener, the clipboard, path and file-system commands for
// project folders, and the local static web servers (with a cache for hosts
// that lack the list command).
import { invoke as hostInvoke } from '../../host/bridge.js';
import { createFilePicker } from '../../host/filePicker.js';
import {
  fsExists,
  fsReadDir,
  listStaticWebServersCommand,
  openUrl as hostOpenUrl,
  startStaticWebServerCommand,
  stopStaticWebServerCommand,
  toHostFileUrl,
} from '../../host/hostCommands.js';
import { joinPathWith } from '../../host/paths.js';
import { createAppService } from './appService.js';

const CLIPBOARD_MISSING = 'Clipboard copy is not available.';

/** Copies through the clipboard interface, else through a hidden text area and the copy command. */
export async function copyTextToClipboard(text, { navigator: nav = globalThis.navigator, document: doc = globalThis.document } = {}) {
  const value = text === null || text === undefined ? '' : String(text);
  if (nav?.clipboard && typeof nav.clipboard.writeText === 'function') {
    await nav.clipboard.writeText(value);
    return;
  }
  if (!doc?.body || typeof doc.execCommand !== 'function') throw Object.assign(new Error(CLIPBOARD_MISSING), { code: 'clipboard_unavailable' });
  const area = doc.createElement('textarea');
  area.value = value;
  area.readOnly = true;
  Object.assign(area.style, { position: 'fixed', top: '0', left: '0', opacity: '0', pointerEvents: 'none' });
  doc.body.append(area);
  let copied = false;
  try {
    area.select();
    copied = doc.execCommand('copy');
  } finally {
    area.remove();
  }
  if (!copied) throw Object.assign(new Error(CLIPBOARD_MISSING), { code: 'clipboard_unavailable' });
}

/** The static web server operations over the host commands, with the record cache. */
export function createStaticWebServers({ invoke = hostInvoke, logger = console } = {}) {
  const cache = new Map();
  const road = { invoke };
  return {
    async startStaticWebServer({ rootPath } = {}) {
      if (!rootPath) throw Object.assign(new Error('rootPath is required'), { code: 'invalid_argument' });
      const record = await startStaticWebServerCommand(rootPath, road);
      if (record?.serverId) cache.set(record.serverId, { ...record });
      return record;
    },
    async stopStaticWebServer({ serverId } = {}) {
      if (!serverId) return false;
      const stopped = await stopStaticWebServerCommand(serverId, road);
      if (stopped === true) cache.delete(serverId);
      return stopped;
    },
    async listStaticWebServers() {
      try {
        const records = await listStaticWebServersCommand(road);
        cache.clear();
        for (const r of Array.isArray(records) ? records : []) if (r?.serverId) cache.set(r.serverId, { ...r });
      } catch (err) {
        const message = typeof err === 'string' ? err : err?.message ?? '';
        if (!message.includes('Command list_static_web_servers not found')) throw err;
        logger.warn('list_static_web_servers is unavailable in the running Hostkit binary. Falling back to the local cache.');
      }
      return [...cache.values()].map((r) => ({ ...r }));
    },
  };
}

/**
 * The desktop platform adapter.
 * @param {{ filePicker?: any, openUrl?: Function, invoke?: Function, platform?: string, logger?: Console,
 *   navigator?: Navigator, document?: Document }} [o]
 */
export function createDesktopPlatformAdapter(o = {}) {
  const invoke = o.invoke ?? hostInvoke;
  const road = { invoke };
  const picker = o.filePicker ?? createFilePicker({ invoke });
  const opener = o.openUrl ?? ((url, openWith) => hostOpenUrl(url, openWith, road));
  const servers = createStaticWebServers({ invoke, logger: o.logger });
  return {
    platform: o.platform ?? 'hostkit',
    openFolderPicker: (opts) => picker.openFolderPicker(opts),
    openFilePicker: (opts) => picker.openFilePicker(opts),
    saveFilePicker: (opts) => picker.saveFilePicker(opts),
    openUrl: (url, openWith) => opener(url, openWith),
    copyText: (text) => copyTextToClipboard(text, { navigator: o.navigator, document: o.document }),
    host: {
      joinPath: (...parts) => joinPathWith(invoke, ...parts),
      fsExists: (path) => fsExists(path, {}, road),
      fsReadDir: (path) => fsReadDir(path, {}, road),
      toHostFileUrl: (path) => toHostFileUrl(path),
    },
    extras: servers,
  };
}

/**
 * The editor's appService on the desktop host (built once at start-up).
 * @param {{ db: any, router: any, globalUI: any, filePicker?: any, openUrl?: Function, appVersion?: string,
 *   platform?: string, updater?: any, audioService?: any, projectService?: any, subject: any,
 *   waitForProjectWrites?: () => Promise<boolean>, invoke?: Function, document?: Document, now?: () => number, logger?: Console }} options
 */
export function createDesktopAppService(options) {
  const platformAdapter = createDesktopPlatformAdapter({
    filePicker: options.filePicker,
    openUrl: options.openUrl,
    invoke: options.invoke,
    platform: options.platform,
    logger: options.logger,
    document: options.document,
  });
  return createAppService({ ...options, platformAdapter });
}
