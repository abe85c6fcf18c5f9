// The desktop host's three project adapters and the start-up factory of
// projectService over them. A project is a folder holding "project.db" and a
// "files" folder; its files are written through the host, whose file-system
// scope (folders picked in a dialog) bounds every write.

import { invoke as hostInvoke } from '../../host/bridge.js';
import { generateId } from '../model/ids.js';
import { createProjectService, notConnected } from '../service/projectService.js';
import { createDistributionZipHandoff } from './distributionZip.js';
import { createDesktopStorageAdapter } from './storageAdapter.js';
import { createCollabLog, createDesktopCollabAdapter } from './collabAdapter.js';
import { createDesktopFileAdapter } from './fileAdapter.js';

// The collaboration log lives with the collaboration adapter; start-up names it for the desktop.
export { createCollabLog as createDesktopCollabLog };

const noop = () => {};

/**
 * The desktop adapters built here unless `options.parts` replaces them (null:
 * not connected): the file adapter (storing, URLs, the refusal of reads by
 * id) and the collaboration adapter (createSessionForProject and its hooks).
 * The pieces of an online session (web/collab, above this layer) are handed
 * in as `onlineCollab`; without them only local sessions exist.
 */
const desktopParts = Object.freeze({ createDesktopFileAdapter, createDesktopCollabAdapter, onlineCollab: null });

/**
 * @param {{ collabLog?: Function, creatorVersion: number, invoke?: Function, fetch?: (url: string) => Promise<Response>,
 *   logger?: Console, parts?: typeof desktopParts }} options
 *   `invoke` and `fetch` default to the page's bridge and fetch; tests hand in the real host's.
 */
export function createDesktopProjectAdapters(options = {}) {
  const { creatorVersion, invoke = hostInvoke, fetch, logger } = options;
  const collabLog = options.collabLog ?? createCollabLog();
  const parts = { ...desktopParts, ...(options.parts ?? {}) };

  const storageAdapter = createDesktopStorageAdapter({ invoke, fetch, logger, creatorVersion });

  const files = parts.createDesktopFileAdapter ? parts.createDesktopFileAdapter({ invoke, collabLog, creatorVersion, logger }) : null;
  const zip = createDistributionZipHandoff({ invoke, logger });
  const fileAdapter = {
    continueOnUploadError: false,
    storeFile: notConnected('storeFile', 'desktop file adapter'),
    removeFile: notConnected('removeFile', 'desktop file adapter'),
    getFileContent: notConnected('getFileContent', 'desktop file adapter'),
    getFileByProjectId: notConnected('getFileByProjectId', 'desktop file adapter'),
    ...(files ?? {}),
    promptDistributionZipPath: zip.promptDistributionZipPath,
    createDistributionZipStreamedToPath: zip.createDistributionZipStreamedToPath,
    createDistributionZipStreamed: zip.createDistributionZipStreamed,
  };

  const collab = parts.createDesktopCollabAdapter ? parts.createDesktopCollabAdapter({ invoke, collabLog, creatorVersion, logger, online: parts.onlineCollab }) : null;
  const collabAdapter = collab ?? {
    beforeCreateRepository: noop,
    afterCreateRepository: noop,
    onEnsureLocalSession: noop,
    onSessionCleared: noop,
    onSessionTransportUpdated: noop,
  };

  return { storageAdapter, fileAdapter, collabAdapter, collabLog };
}

/**
 * The editor's projectService on the desktop host. Start-up hands in the
 * pieces from above the project layer as `parts`: the release export service
 * and the online session's pieces.
 * @param {{ router: any, db: any, filePicker: any, creatorVersion: number, invoke?: Function,
 *   fetch?: (url: string) => Promise<Response>, logger?: Console, now?: () => number,
 *   parts?: { createReleaseExportService?: Function | null, onlineCollab?: object | null } }} options
 */
export function createDesktopProjectService({ router, db, filePicker, creatorVersion, invoke, fetch, logger, now = () => Date.now(), parts = {} }) {
  const { onlineCollab = null, ...serviceParts } = parts;
  const collabLog = createCollabLog();
  const { storageAdapter, fileAdapter, collabAdapter } = createDesktopProjectAdapters({ collabLog, creatorVersion, invoke, fetch, logger, parts: { onlineCollab } });
  return createProjectService({
    router,
    db,
    filePicker,
    idGenerator: generateId,
    now,
    collabLog,
    creatorVersion,
    storageAdapter,
    fileAdapter,
    collabAdapter,
    logger,
    parts: serviceParts,
  });
}
