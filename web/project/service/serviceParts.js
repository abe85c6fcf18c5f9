// The pieces the project service is assembled from that live in other
// folders, gathered here so that connecting one is a single import line: the
// file service, the release export service, the desktop file and
// collaboration adapters, and the pieces of an online session. A piece that is null is not connected; the
// operations that need it then fail with the stable code "not_connected"
// instead of doing something else. The command operations need no entry: they
// come from the session manager's `commandApi`.

import { createDesktopCollabAdapter } from '../desktop/collabAdapter.js';
import { createDesktopFileAdapter } from '../desktop/fileAdapter.js';
import { createFileService } from '../files/fileService.js';
import { createReleaseExportService } from '../../release/exportService.js';
import * as onlineCollab from '../../collab/index.js';

/**
 * @type {{ createFileService: null | ((deps: object) => any),
 *   createReleaseExportService: null | ((deps: object) => any) }}
 */
export const serviceParts = {
  // createFileService from ../files/fileService.js
  createFileService,
  // createReleaseExportService from ../../release/exportService.js
  createReleaseExportService,
};

/**
 * @type {{ createDesktopFileAdapter: null | ((deps: object) => any),
 *   createDesktopCollabAdapter: null | ((deps: object) => any), onlineCollab: null | object }}
 */
export const desktopParts = {
  // the file adapter of ../desktop/fileAdapter.js (storing, URLs, the refusal of reads by id)
  createDesktopFileAdapter,
  // the collaboration adapter of ../desktop/collabAdapter.js (createSessionForProject and its hooks)
  createDesktopCollabAdapter,
  // the online session, its transport and projection policy of ../../collab/ (handed to the collaboration adapter)
  onlineCollab,
};

/** An operation of a piece that is not connected. */
export function notConnected(name, piece) {
  return async () => {
    throw Object.assign(new Error(`${name} is not available: the ${piece} is not connected.`), { code: 'not_connected' });
  };
}
