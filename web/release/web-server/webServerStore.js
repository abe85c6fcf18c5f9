// The web server page's state: the platform and the served folders, kept in
// memory only (stopped items stay until the page is left), merged by item id
// or root path; and the view data built from them. Pure, so it runs under node.
import { isPlainObject as isRecord } from '../../values/values.js';

const text = (v) => (typeof v === 'string' ? v : '');

/** The folder's last segment (trailing separators ignored), else the whole path. */
export function serverItemName(rootPath) {
  const path = text(rootPath);
  const segment = path.replace(/[/\\]+$/, '').split(/[/\\]/).pop();
  return segment ? segment : path;
}

/** The path as shown: without the extended-length prefix "\\?\". */
export const displayRootPath = (rootPath) => {
  const path = text(rootPath);
  return path.startsWith('\\\\?\\') ? path.slice(4) : path;
};

// The host's own start failures, shown as they are.
const HOST_START_MESSAGES = new Set([
  'Please select a valid folder.',
  'Selected folder must contain an index.html file.',
  'Failed to manage the web server.',
  'Failed to start the web server.',
]);

/** The alert text for a failed start, from the failure's text. */
export function startFailureMessage(failureText) {
  const t = text(failureText);
  if (HOST_START_MESSAGES.has(t)) return t;
  if (t.includes('index.html')) return 'Selected folder must contain an index.html file.';
  if (t.includes('directory') || t.includes('valid folder')) return 'Please select a valid folder.';
  return 'Failed to start the web server.';
}

export const isRunning = (item) => item?.status !== 'stopped';

/** A running item from the host's answer {serverId, rootPath, url}. */
export function serverItemFromInfo(info, id) {
  const rootPath = text(info?.rootPath);
  return { id: id ?? text(info?.serverId), serverId: text(info?.serverId), name: serverItemName(rootPath), rootPath, url: text(info?.url), status: 'running' };
}

export const createInitialState = () => ({ platform: 'hostkit', servers: [], selectedItemId: undefined });

const byId = (state, id) => (typeof id === 'string' && id !== '' ? state.servers.find((s) => s.id === id) : undefined);

export const setPlatform = ({ state }, { platform }) => { state.platform = typeof platform === 'string' && platform ? platform : 'hostkit'; };
export const setServers = ({ state }, { servers }) => {
  state.servers = Array.isArray(servers) ? servers.filter(isRecord) : [];
  if (!byId(state, state.selectedItemId)) state.selectedItemId = undefined;
};
export const addServer = ({ state }, { server }) => {
  if (!isRecord(server)) return;
  const at = state.servers.findIndex((s) => s.id === server.id || (text(server.rootPath) !== '' && s.rootPath === server.rootPath));
  if (at >= 0) {
    const merged = { ...state.servers[at], ...server, id: state.servers[at].id };
    if (merged.serverId === undefined) delete merged.serverId;
    state.servers[at] = merged;
    state.selectedItemId = merged.id;
    return;
  }
  state.servers.unshift(server);
  state.selectedItemId = server.id;
};
export const stopServer = ({ state }, { itemId }) => {
  const item = byId(state, itemId);
  if (!item) return;
  item.status = 'stopped';
  delete item.serverId;
  item.url = '';
};
export const setSelectedItemId = ({ state }, { itemId }) => { state.selectedItemId = itemId; };

export const selectServers = ({ state }) => state.servers;
export const selectServer = ({ state }, payload) => byId(state, typeof payload === 'string' ? payload : payload?.itemId);
export const selectServerByRootPath = ({ state }, payload) => {
  const rootPath = typeof payload === 'string' ? payload : payload?.rootPath;
  return typeof rootPath === 'string' && rootPath !== '' ? state.servers.find((s) => s.rootPath === rootPath) : undefined;
};

const flagsOf = (item) => {
  const running = isRunning(item);
  return {
    canCopyUrl: running && text(item?.url) !== '',
    canStartServer: !running && text(item?.rootPath) !== '',
    canStopServer: running && text(item?.serverId) !== '',
  };
};

export function selectViewData({ state }) {
  const inHost = state.platform === 'hostkit';
  const servers = state.servers.map((s, index) => {
    const selected = s.id === state.selectedItemId;
    return {
      ...s,
      index: String(index),
      name: text(s.name) || serverItemName(s.rootPath),
      url: text(s.url),
      displayRootPath: displayRootPath(s.rootPath),
      statusText: isRunning(s) ? 'Running' : 'Stopped',
      ...flagsOf(s),
      bc: selected ? 'pr' : 'bo',
      hbc: selected ? 'pr' : 'ac',
    };
  });
  const selected = servers.find((s) => s.id === state.selectedItemId);
  const flags = flagsOf(selected);
  return {
    platform: state.platform,
    canAdd: inHost,
    servers,
    hasServers: servers.length > 0,
    hasSelection: Boolean(selected),
    selectedItemId: selected?.id ?? '',
    selectedItemName: selected?.name ?? '',
    detailFields: selected
      ? [
        { type: 'description', value: 'Items live only in memory.' },
        { type: 'text', label: 'Folder', value: selected.displayRootPath },
        { type: 'text', label: 'URL', value: selected.url },
        { type: 'text', label: 'Status', value: selected.statusText },
        { type: 'slot', slot: 'actions', label: 'Actions' },
      ]
      : [],
    canCopySelectedServerUrl: Boolean(selected) && flags.canCopyUrl,
    canStartSelectedServer: Boolean(selected) && flags.canStartServer,
    canStopSelectedServer: Boolean(selected) && flags.canStopServer,
    emptyStateTitle: inHost ? 'No web servers' : 'Desktop only',
    emptyStateDescription: inHost
      ? 'Add a static site folder with an index.html file to serve it over localhost.'
      : 'This release tool needs the Hostkit desktop app because it starts a local server.',
    resourceCategory: 'releases',
    selectedResourceId: 'webServer',
  };
}

export const webServerStore = Object.freeze({
  createInitialState,
  setPlatform,
  setServers,
  addServer,
  stopServer,
  setSelectedItemId,
  selectServers,
  selectServer,
  selectServerByRootPath,
  selectViewData,
});
