// Prepares a release for the host's ZIP writer: the instructions document the
// player runs, the de-duplicated list of project files with the media types
// they ship under, and the player's two files (its page and its script). The
// host is reached only through the desktop file adapter, which owns the save
// dialog and the command call.

import { normalizeFontMimeType } from '../project/media/fontFiles.js';
import { isNonEmptyString as nonEmpty } from '../values/values.js';

export const DEFAULT_BUNDLER_APP_NAME = 'quillmere-creator-client';
export const PLAYER_SCRIPT_PATH = '/bundle/main.js';

/**
 * What a release opened from disk says (a page read from a file cannot load
 * the player's module or its package): the page itself tells how to play it.
 */
export const SERVE_RELEASE_MESSAGE = 'This release must be served by a web server to play. Open its folder on the Web Server page of the editor, or put it on a web host.';

/**
 * The "index.html" of every distribution: a letterboxed stage under a loading
 * overlay. The package and the player's script are both asked for at once
 * (the preload's mode and credentials are those of the player's own fetch,
 * so the player takes the preloaded answer).
 */
export const playerIndexHtml = `<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="UTF-8">
<meta name="viewport" content="width=device-width, initial-scale=1.0">
<link rel="preload" href="./package.bin" as="fetch" type="application/octet-stream" crossorigin="anonymous">
<script type="module" src="./main.js"></script>
<style>
html, body { width: 100%; height: 100%; margin: 0; overflow: hidden; background: #000; }
body { display: grid; place-items: center; }
#loading {
  position: fixed; inset: 0; display: grid; place-items: center;
  color: #fff; background: #000; font-weight: 600; font-size: 24px; line-height: 1.2;
  font-family: sans-serif; letter-spacing: 0.02em; z-index: 10; user-select: none; -webkit-user-select: none;
}
#loading.ready { cursor: pointer; }
#loading.hidden { display: none; }
#canvas {
  --project-screen-width: 16; --project-screen-height: 9;
  width: min(100vw, calc(100vh * var(--project-screen-width) / var(--project-screen-height)));
  aspect-ratio: calc(var(--project-screen-width) / var(--project-screen-height));
  display: flex; align-items: center; justify-content: center;
}
#canvas canvas { width: 100% !important; height: 100% !important; display: block; }
</style>
</head>
<body>
<div id="loading">Loading...</div>
<div id="canvas"></div>
<script>
if (location.protocol === 'file:') document.getElementById('loading').textContent = ${JSON.stringify(SERVE_RELEASE_MESSAGE)};
</script>
</body>
</html>
`;

/** True for a string naming a font type ("font/…", "application/font…", "application/x-font…"). */
export function isFontMimeType(value) {
  return typeof value === 'string'
    && (value.startsWith('font/') || value.startsWith('application/font') || value.startsWith('application/x-font'));
}

/**
 * The media type a project file ships under, or undefined when none is known.
 * Fonts get their canonical type; a font type nobody knows ships without one.
 * @param {{ mimeType?: string, assetType?: string }} [file]
 */
export function exportMimeTypeFor({ mimeType, assetType } = {}) {
  if (!nonEmpty(mimeType)) return undefined;
  if (assetType === 'font' || isFontMimeType(mimeType)) {
    const normalized = normalizeFontMimeType({ fileType: mimeType });
    return normalized === '' ? undefined : normalized;
  }
  return mimeType;
}

/**
 * One entry per file id in first-seen order; a later entry only fills in a
 * type the first lacked.
 * @param {Array<{ fileId?: string, id?: string, mimeType?: string, mime?: string }>} [entries]
 * @returns {Array<{ id: string, mimeType?: string }>}
 */
export function collectExportFileEntries(entries = []) {
  const byId = new Map();
  for (const entry of Array.isArray(entries) ? entries : []) {
    if (entry === null || typeof entry !== 'object') continue;
    const id = typeof entry.fileId === 'string' ? entry.fileId : typeof entry.id === 'string' ? entry.id : '';
    if (id === '') continue;
    const mimeType = nonEmpty(entry.mimeType) ? entry.mimeType : nonEmpty(entry.mime) ? entry.mime : undefined;
    const known = byId.get(id);
    if (!known) byId.set(id, mimeType === undefined ? { id } : { id, mimeType });
    else if (known.mimeType === undefined && mimeType !== undefined) known.mimeType = mimeType;
  }
  return [...byId.values()];
}

/**
 * The instructions document the player runs.
 * @param {{ projectData: object, bundler?: { appName?: string, appVersion?: string }, project?: { namespace?: string } }} input
 */
export function buildBundleInstructions({ projectData, bundler, project } = {}) {
  const text = (v, fallback) => (typeof v === 'string' ? v : fallback);
  return {
    projectData,
    bundleMetadata: {
      bundler: { appName: text(bundler?.appName, DEFAULT_BUNDLER_APP_NAME) || DEFAULT_BUNDLER_APP_NAME, appVersion: text(bundler?.appVersion, '') },
      // the name is the player page's title (set as text)
      project: { namespace: text(project?.namespace, ''), name: text(project?.name, '') },
    },
  };
}

// The editor's file lookup answers a path it does not hold with the page
// shell (200, text/html); packing that as "main.js" would ship a game that
// cannot start, so only a JavaScript answer counts.
const isJavaScriptType = (type) => /^(text|application)\/(javascript|ecmascript|x-javascript)\b/i.test(String(type ?? '').trim());

/**
 * The player's page and, when the editor serves it, its script.
 * @param {{ fetch?: typeof fetch, logger?: Console }} [deps]
 * @returns {Promise<{ indexHtml: string, mainJs?: string }>}
 */
export async function fetchPlayerStaticFiles({ fetch: fetchFn = globalThis.fetch, logger = console } = {}) {
  const files = { indexHtml: playerIndexHtml };
  try {
    const response = await fetchFn(PLAYER_SCRIPT_PATH);
    if (response?.ok && isJavaScriptType(response.headers?.get?.('content-type'))) files.mainJs = await response.text();
  } catch (error) {
    logger.error('Failed to fetch static bundle files:', error);
  }
  return files;
}

/**
 * @param {{ fileAdapter: object, filePicker?: object, getCurrentReference: Function, getFileContent?: Function,
 *   fetch?: typeof fetch, logger?: Console }} deps
 */
export function createReleaseExportService({ fileAdapter, filePicker, getCurrentReference, getFileContent, fetch: fetchFn, logger } = {}) {
  const playerFiles = () => fetchPlayerStaticFiles({ fetch: fetchFn ?? globalThis.fetch, logger: logger ?? console });

  return {
    async createDistributionZipStreamed(instructions, fileEntries, zipName, options = {}) {
      return fileAdapter.createDistributionZipStreamed({
        projectData: instructions,
        fileEntries: collectExportFileEntries(fileEntries),
        zipName,
        options,
        filePicker,
        staticFiles: await playerFiles(),
        getCurrentReference,
        getFileContent,
      });
    },
    async promptDistributionZipPath(zipName, options = {}) {
      return (await fileAdapter.promptDistributionZipPath({ zipName, options, filePicker })) ?? null;
    },
    async createDistributionZipStreamedToPath(instructions, fileEntries, outputPath) {
      await fileAdapter.createDistributionZipStreamedToPath({
        projectData: instructions,
        fileEntries: collectExportFileEntries(fileEntries),
        outputPath,
        staticFiles: await playerFiles(),
        getCurrentReference,
        getFileContent,
      });
      return outputPath;
    },
  };
}
