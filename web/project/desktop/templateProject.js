// A new project from a template built into the editor: the template's
// document, rescaled to the chosen resolution, becomes the payload of the
// project's one bootstrap draft ("project.create"), its main checkpoint is
// written beside it, and the template's files are copied into "files".
//
// The editor's built-in file table answers a path it does not hold with the
// page shell (200, text/html), so an HTML answer counts as missing: a missing
// template then fails by name instead of as bad JSON, and a missing file is
// left out instead of being written as HTML. Template file names are project
// file ids and pass the id check before they reach a URL or a path.
//
// A folder whose "project.db" already holds events is refused before anything
// is made or copied: creating clears the history, and that history is an
// author's work.

import { assertProjectFileId } from '../files/projectFileId.js';
import { normalizeProjectInfo } from '../metadata/projectInfo.js';
import { rescaleRepositoryToResolution, resolveProjectResolution } from '../model/resolution.js';
import { assertRepositoryState, createProjectCreateEvent } from '../repository/modelAdapter.js';
import { MAIN_PARTITION, MAIN_VIEW_NAME, MAIN_VIEW_VERSION, stripSceneLines } from '../repository/partitions.js';

export const PROJECT_ALREADY_EXISTS = 'project_already_exists';
export const PROJECT_ALREADY_EXISTS_MESSAGE = 'This folder already holds a project.';

const finite = (v) => {
  if (v === null || v === undefined || v === '') return undefined;
  const n = Number(v);
  return Number.isFinite(n) ? n : undefined;
};

/**
 * The bootstrap event with finite times: `clientTs` its own, else its
 * `meta.clientTs`, else fallback + 1; `createdAt` its own, else `clientTs`,
 * else `meta.clientTs`, else fallback + 1.
 */
export function normalizeBootstrapDraft(event, fallback = 0) {
  const base = finite(fallback) ?? 0;
  const clientTs = finite(event?.clientTs) ?? finite(event?.meta?.clientTs) ?? base + 1;
  const createdAt = finite(event?.createdAt) ?? finite(event?.clientTs) ?? finite(event?.meta?.clientTs) ?? base + 1;
  return { ...event, clientTs, createdAt };
}

const isHtml = (response) => /\btext\/html\b/i.test(response?.headers?.get?.('content-type') ?? '');
const answered = (response) => Boolean(response?.ok) && !isHtml(response);

/**
 * @param {{ fetch?: (url: string) => Promise<Response>, logger?: Console }} [deps]
 */
export function createTemplateLoader({ fetch: fetchUrl = (url) => globalThis.fetch(url), logger = console } = {}) {
  const base = (name) => `/templates/${encodeURIComponent(String(name))}`;

  async function loadTemplateRepository(name) {
    try {
      const response = await fetchUrl(`${base(name)}/repository.json`);
      if (!answered(response)) throw Object.assign(new Error(`Failed to load template: ${name}`), { code: 'template_not_found' });
      return await response.json();
    } catch (err) {
      logger.error('Error loading template:', err);
      throw err;
    }
  }

  async function loadTemplateFileList(name) {
    try {
      const response = await fetchUrl(`${base(name)}/files/files.json`);
      if (!answered(response)) throw Object.assign(new Error(`Failed to load file list: ${name}`), { code: 'template_file_list_not_found' });
      const body = await response.json();
      const files = body?.files;
      if (!Array.isArray(files)) throw Object.assign(new Error(`Failed to load file list: ${name}`), { code: 'template_file_list_invalid' });
      return files;
    } catch (err) {
      logger.error('Error loading file list:', err);
      throw err;
    }
  }

  /**
   * Copies each listed file into the folder; a file that cannot be fetched or
   * written is left out and the next one copied.
   * @param {string} name
   * @param {string} filesPath
   * @param {{ joinPath: (...p: string[]) => Promise<string>, fsWriteFile: (path: string, bytes: Uint8Array) => Promise<void> }} io
   */
  async function copyTemplateFiles(name, filesPath, { joinPath, fsWriteFile }) {
    const files = await loadTemplateFileList(name);
    for (const fileName of files) {
      try {
        const id = assertProjectFileId(fileName, { label: 'Template file name' });
        const response = await fetchUrl(`${base(name)}/files/${encodeURIComponent(id)}?raw`);
        if (!answered(response)) continue;
        const bytes = new Uint8Array(await response.arrayBuffer());
        await fsWriteFile(await joinPath(filesPath, id), bytes);
      } catch (err) {
        logger.error(`Failed to copy template file ${fileName}:`, err);
      }
    }
  }

  return { loadTemplateRepository, loadTemplateFileList, copyTemplateFiles };
}

/**
 * @param {{ loader: ReturnType<typeof createTemplateLoader>, creatorVersion: number,
 *   joinPath: (...p: string[]) => Promise<string>, fsExists: (path: string) => Promise<boolean>,
 *   fsMkdir: (path: string, options?: object) => Promise<void>, fsWriteFile: (path: string, bytes: Uint8Array) => Promise<void>,
 *   getSharedSqlConnection: (o: { dbPath: string }) => any, openProjectStore: (o: { projectPath: string, projectId: string }) => Promise<any>,
 *   now?: () => number }} deps
 */
export function createProjectInitializer(deps) {
  const { loader, creatorVersion, joinPath, fsExists, fsMkdir, fsWriteFile, getSharedSqlConnection, openProjectStore } = deps;
  const now = deps.now ?? (() => Date.now());

  // Events already in the folder's database; a missing database or tables count as none.
  async function storedEventCount(projectPath) {
    const dbPath = await joinPath(projectPath, 'project.db');
    if (!(await fsExists(dbPath))) return 0;
    const connection = getSharedSqlConnection({ dbPath: `sqlite:${dbPath}` });
    await connection.init();
    let total = 0;
    for (const table of ['committed_events', 'local_drafts']) {
      try {
        const [row] = await connection.select(`SELECT COUNT(*) AS n FROM ${table}`);
        total += Number(row?.n) || 0;
      } catch (err) {
        if (!/no such table/i.test(String(err?.message ?? err))) throw err;
      }
    }
    if (total > 0) await connection.close().catch(() => {});
    return total;
  }

  /**
   * @param {{ projectId: string, projectPath: string, template: string, projectInfo?: object,
   *   projectResolution?: { width: number, height: number } }} args
   */
  return async function initializeProject({ projectId, projectPath, template, projectInfo, projectResolution } = {}) {
    if (!projectId) throw new Error('projectId is required for Hostkit project initialization');
    if (!template) throw new Error('Template is required for project initialization');
    if (typeof projectPath !== 'string' || projectPath === '') throw new Error('projectPath is required');
    if ((await storedEventCount(projectPath)) > 0) {
      throw Object.assign(new Error(PROJECT_ALREADY_EXISTS_MESSAGE), { code: PROJECT_ALREADY_EXISTS, details: { projectPath } });
    }

    const filesPath = await joinPath(projectPath, 'files');
    await fsMkdir(filesPath, { recursive: true });
    const document = await loader.loadTemplateRepository(template);
    const resolution = resolveProjectResolution({ projectResolution, fallbackResolution: document?.project?.resolution });
    const initial = rescaleRepositoryToResolution(document, resolution);
    await loader.copyTemplateFiles(template, filesPath, { joinPath, fsWriteFile });
    assertRepositoryState(initial);

    const store = await openProjectStore({ projectPath, projectId });
    const event = createProjectCreateEvent({ projectId, state: initial, clientTs: now() });
    await store.clearEvents();
    await store.clearMaterializedViewCheckpoints();
    await store.insertDraft(normalizeBootstrapDraft(event, 0));
    await store.saveMaterializedViewCheckpoint({
      viewName: MAIN_VIEW_NAME,
      partition: MAIN_PARTITION,
      viewVersion: MAIN_VIEW_VERSION,
      lastCommittedId: 1,
      value: stripSceneLines(initial),
      updatedAt: now(),
    });
    await store.app.set('creatorVersion', creatorVersion);
    await store.app.set('projectInfo', normalizeProjectInfo(projectInfo));
  };
}
