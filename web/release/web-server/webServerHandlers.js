// The web server page's handlers: the running servers from the host, adding
// a folder through the folder picker, start, restart, stop and copying the
// URL. The list changes only after the host has answered (or locally for an
// item that is already stopped). Ids come from data attributes and count
// only when the page's own list holds them.
import { isRunning, serverItemFromInfo, startFailureMessage } from './webServerStore.js';

const alert = (deps, message, title = 'Error') => {
  Promise.resolve(deps.appService.showAlert({ title, message })).catch((err) => console.error('Failed to show an alert:', err));
};
const toast = (deps, message, extra = {}) => {
  try {
    deps.appService.showToast({ message, ...extra });
  } catch (err) {
    console.error('Failed to show a toast:', err);
  }
};

const failureText = (err) => (typeof err === 'string' ? err : typeof err?.message === 'string' ? err.message : String(err));
const itemIdOf = (event) => event?.currentTarget?.dataset?.serverId;
const inHost = (deps) => deps.store.getState().platform === 'hostkit';

async function loadServers(deps) {
  if (!inHost(deps)) {
    deps.store.setServers({ servers: [] });
    deps.render();
    return;
  }
  try {
    const running = await deps.appService.listStaticWebServers();
    deps.store.setServers({ servers: (Array.isArray(running) ? running : []).map((info) => serverItemFromInfo(info)) });
  } catch (err) {
    console.error('Failed to load static web servers', err);
    toast(deps, 'Failed to load running web servers.', { title: 'Error', status: 'error' });
  }
  deps.render();
}

async function startServer(deps, { rootPath, itemId }) {
  const { appService, store } = deps;
  if (typeof rootPath !== 'string' || rootPath === '') {
    alert(deps, 'Server folder is missing.');
    return;
  }
  let info;
  try {
    info = await appService.startStaticWebServer({ rootPath });
  } catch (err) {
    console.error('Failed to start static web server', { itemId, rootPath, error: err });
    alert(deps, startFailureMessage(failureText(err)));
    return;
  }
  const answeredRoot = typeof info?.rootPath === 'string' ? info.rootPath : rootPath;
  const found = store.selectServerByRootPath(answeredRoot);
  if (found && isRunning(found) && found.id !== itemId) {
    store.setSelectedItemId({ itemId: found.id });
    deps.render();
    toast(deps, 'That folder is already being served.');
    return;
  }
  const existed = Boolean(found) || Boolean(itemId && store.selectServer(itemId));
  store.addServer({ server: serverItemFromInfo({ ...info, rootPath: answeredRoot }, itemId ?? found?.id ?? info?.serverId) });
  deps.render();
  toast(deps, existed ? 'Web server restarted.' : 'Web server started.');
}

function handleBeforeMount(deps) {
  deps.store.setPlatform({ platform: deps.appService.getPlatform?.() });
  loadServers(deps);
}

function handleAfterMount(deps) {
  return loadServers(deps);
}

async function handleAddServerClick(deps) {
  if (!inHost(deps)) {
    alert(deps, 'The web server page is only available in the desktop app.', 'Unsupported');
    return;
  }
  let folder;
  try {
    folder = await deps.appService.openFolderPicker({ title: 'Select Static Site Folder' });
  } catch (err) {
    console.error('Failed to open the folder picker', err);
    alert(deps, 'Failed to open the folder picker.');
    return;
  }
  if (typeof folder !== 'string' || folder === '') return;
  await startServer(deps, { rootPath: folder });
}

function handleServerItemClick(deps, { _event }) {
  const item = deps.store.selectServer(itemIdOf(_event));
  if (!item) return;
  deps.store.setSelectedItemId({ itemId: item.id });
  deps.render();
}

async function handleCopyUrlClick(deps, { _event }) {
  _event?.stopPropagation?.();
  const item = deps.store.selectServer(itemIdOf(_event));
  if (!item) return;
  if (!item.url) {
    alert(deps, 'Server URL is missing.');
    return;
  }
  if (!isRunning(item)) {
    alert(deps, 'Web server is stopped.', 'Warning');
    return;
  }
  try {
    await deps.appService.copyText(item.url);
  } catch (err) {
    console.error('Failed to copy the server URL', err);
    alert(deps, 'Failed to copy the server URL.');
    return;
  }
  toast(deps, 'Server URL copied.');
}

async function handleStartServerClick(deps, { _event }) {
  _event?.stopPropagation?.();
  const item = deps.store.selectServer(itemIdOf(_event));
  if (!item) return;
  if (isRunning(item) && item.serverId) {
    toast(deps, 'Web server is already running.');
    return;
  }
  await startServer(deps, { rootPath: item.rootPath, itemId: item.id });
}

async function handleStopServerClick(deps, { _event }) {
  _event?.stopPropagation?.();
  const item = deps.store.selectServer(itemIdOf(_event));
  if (!item) return;
  if (!isRunning(item) || !item.serverId) {
    deps.store.stopServer({ itemId: item.id });
    deps.render();
    return;
  }
  try {
    await deps.appService.stopStaticWebServer({ serverId: item.serverId });
  } catch (err) {
    console.error('Failed to stop static web server', { item, error: err });
    alert(deps, 'Failed to stop the web server.');
    return;
  }
  deps.store.stopServer({ itemId: item.id });
  deps.render();
  toast(deps, 'Web server stopped.');
}

export const handlers = Object.freeze({
  handleBeforeMount,
  handleAfterMount,
  handleAddServerClick,
  handleServerItemClick,
  handleCopyUrlClick,
  handleStartServerClick,
  handleStopServerClick,
});
