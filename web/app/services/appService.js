// appService: what every page and component is handed for things that are not
// a project's content: navigation, the global UI, host pickers and links,
// focus, theme, version and platform, the user configuration, the projects
// list, file picking, fonts, the clipboard and static web servers. Everything
// that reaches the host goes through the `platformAdapter`; the desktop one
// is built by createDesktopAppService.
import { loadFontFace } from '../../project/media/fontFiles.js';
import { createUserConfigStore } from './userConfigStore.js';
import { createProjectsList } from './projectsList.js';
import { createFilePicking } from './filePicking.js';

const NO_UPDATER = Object.freeze({
  checkForUpdates: async () => null,
  startAutomaticChecks: () => {},
  getUpdateInfo: () => null,
  getDownloadProgress: () => 0,
  isUpdateAvailable: () => false,
});

/** "light" stays "light"; every other value is "dark". */
export const normalizeTheme = (theme) => (theme === 'light' ? 'light' : 'dark');

/** The deepest active element, descending through open shadow roots. */
export function deepActiveElement(root) {
  let el = root?.activeElement ?? null;
  while (el?.shadowRoot?.activeElement) el = el.shadowRoot.activeElement;
  return el;
}

/**
 * @typedef {object} PlatformAdapter
 * @property {string} platform
 * @property {(o?: object) => Promise<any>} openFolderPicker
 * @property {(o?: object) => Promise<any>} openFilePicker
 * @property {(o?: object) => Promise<any>} saveFilePicker
 * @property {(url: string, openWith?: string) => Promise<void>} openUrl
 * @property {(text: string) => Promise<void>} copyText
 * @property {{ joinPath: Function, fsExists: Function, fsReadDir: Function, toHostFileUrl: Function }} host
 * @property {Record<string, Function>} [extras]  platform-only operations added to appService
 */

/**
 * @param {{ platformAdapter: PlatformAdapter, db: any, router: any, globalUI: any, subject: any,
 *   appVersion?: string, updater?: any, audioService?: any, projectService?: any,
 *   document?: Document, now?: () => number, generateId?: () => string, logger?: Console,
 *   chooseFiles?: Function, waitForProjectWrites?: () => Promise<boolean> }} options
 */
export function createAppService(options) {
  const { platformAdapter, db, router, globalUI, subject, appVersion, audioService, logger = console } = options;
  const doc = options.document ?? globalThis.document;
  const { projectService } = options;
  const updater = { ...NO_UPDATER, ...(options.updater ?? {}) };
  const getPayload = () => router.getPayload();

  const config = createUserConfigStore({ keyValueStore: db, showToast: (o) => globalUI.showToast(o), logger });
  const projects = createProjectsList({
    keyValueStore: db,
    getProjectService: () => projectService,
    getPayload,
    host: platformAdapter.host,
    now: options.now,
    generateId: options.generateId,
    logger,
  });
  const pickFiles = createFilePicking({
    document: doc,
    showAlert: (o) => globalUI.showAlert(o),
    getProjectService: () => projectService,
    chooseFiles: options.chooseFiles,
  });

  function applyTheme(theme) {
    const dark = normalizeTheme(theme) === 'dark';
    for (const el of [doc?.documentElement, doc?.body]) el?.classList.toggle('dark', dark);
  }

  const service = {
    // Navigation and the address.
    navigate: (path, payload) => subject.dispatch('redirect', { path, payload }),
    redirect: (path, payload) => router.redirect(path, payload),
    replace: (path, payload) => router.replace(path, payload),
    getPath: () => router.getPathName(),
    getPayload,
    getCurrentProjectId: () => {
      const p = getPayload()?.p;
      return typeof p === 'string' ? p : '';
    },
    setPayload: (payload) => router.setPayload(payload),
    back: () => router.back(),

    // The global UI, forwarded unchanged.
    showDialog: (o) => globalUI.showConfirm(o),
    showAlert: (o) => globalUI.showAlert(o),
    showToast: (o) => {
      globalUI.showToast(o);
    },
    showFormDialog: (o) => globalUI.showFormDialog(o),
    showComponentDialog: (o) => globalUI.showComponentDialog(o),
    showDropdownMenu: (o) => globalUI.showDropdownMenu(o),
    closeAll: () => globalUI.closeAll(),

    // Host pickers and links: links leave only through the opener and its allow-list.
    openFolderPicker: (o) => platformAdapter.openFolderPicker(o),
    openFilePicker: (o) => platformAdapter.openFilePicker(o),
    saveFilePicker: (o) => platformAdapter.saveFilePicker(o),
    openUrl: (url, openWith) => platformAdapter.openUrl(url, openWith),

    // Focus.
    isInputFocused() {
      const el = deepActiveElement(doc);
      return Boolean(el) && el.tagName !== 'BODY' && el.tagName !== 'DIALOG';
    },
    blurActiveElement(root = doc) {
      deepActiveElement(root)?.blur?.();
    },

    // Theme.
    getTheme: () => normalizeTheme(config.getUserConfig('appearance.theme')),
    setTheme(theme) {
      const normal = normalizeTheme(theme);
      config.setUserConfig('appearance.theme', normal);
      applyTheme(normal);
      return normal;
    },
    applyTheme,

    getAppVersion: () => appVersion,
    getPlatform: () => platformAdapter.platform,

    // Update operations forwarded to the updater (pages call it directly).
    checkForUpdates: (o) => updater.checkForUpdates(o),
    startAutomaticUpdateChecks: () => updater.startAutomaticChecks(),
    getUpdateInfo: () => updater.getUpdateInfo(),
    getUpdateDownloadProgress: () => updater.getDownloadProgress(),
    isUpdateAvailable: () => updater.isUpdateAvailable(),
    getAudioService: () => audioService,

    // The project's pending writes, handed in by start-up (nothing to wait for without it).
    waitForProjectWrites: () => (options.waitForProjectWrites ? options.waitForProjectWrites() : Promise.resolve(true)),

    loadFont: (family, url) => loadFontFace(family, url),

    // User configuration.
    async initUserConfig() {
      const loaded = await config.initUserConfig();
      applyTheme(normalizeTheme(loaded?.appearance?.theme));
      return loaded;
    },
    getUserConfig: config.getUserConfig,
    setUserConfig: config.setUserConfig,
    getAllUserConfig: config.getAllUserConfig,
    flushUserConfig: config.flushUserConfig,

    // Projects list and project folders.
    ...projects,

    pickFiles,
    copyText: (text) => platformAdapter.copyText(text),
  };
  return Object.assign(service, platformAdapter.extras ?? {});
}
