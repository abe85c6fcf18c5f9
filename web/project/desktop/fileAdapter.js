// Where imported files go on the desktop: <project folder>/"files"/<file id>,
// raw bytes under a new id, so an uploaded name never reaches a path. The web
// view reaches a file through the host's file URL, remembered per project and
// file id. Every write goes through the host's file-system scope; a folder
// that was never picked or dropped is refused there.
//
// Neither cache is ever cleared: a file id is never reused for other bytes.
import { invoke as hostInvoke } from '../../host/bridge.js';
import { fsMkdir as hostFsMkdir, fsRemove as hostFsRemove, fsWriteFile as hostFsWriteFile, toHostFileUrl as hostFileUrl } from '../../host/hostCommands.js';
import { joinPathWith } from '../../host/paths.js';
import { assertProjectFileId } from '../files/projectFileId.js';
import { isNonEmptyString as isText } from '../../values/values.js';

export const PROJECT_FILES_FOLDER = 'files';
export const PROJECT_FILE_BY_ID_UNSUPPORTED = 'Reading project files by project id is not supported on this platform.';

async function bytesOf(file) {
  if (!file || typeof file.arrayBuffer !== 'function') throw new Error('A file or its bytes are required.');
  return new Uint8Array(await file.arrayBuffer());
}

/**
 * @param {{ invoke?: Function, joinPath?: (...parts: string[]) => Promise<string>,
 *   fsMkdir?: (path: string, options?: object) => Promise<any>, fsWriteFile?: (path: string, bytes: Uint8Array) => Promise<any>,
 *   fsRemove?: (path: string) => Promise<any>,
 *   toHostFileUrl?: (path: string) => string }} [deps]  each defaults to the host over `invoke` (the page's bridge when none is given)
 */
export function createDesktopFileAdapter(deps = {}) {
  const invoke = deps.invoke ?? hostInvoke;
  const joinPath = deps.joinPath ?? ((...parts) => joinPathWith(invoke, ...parts));
  const fsMkdir = deps.fsMkdir ?? ((path, options) => hostFsMkdir(path, options, { invoke }));
  const fsWriteFile = deps.fsWriteFile ?? ((path, bytes) => hostFsWriteFile(path, bytes, {}, { invoke }));
  const fsRemove = deps.fsRemove ?? ((path) => hostFsRemove(path, {}, { invoke }));
  const toHostFileUrl = deps.toHostFileUrl ?? ((path) => hostFileUrl(path));

  const filesPaths = new Map();
  const urls = new Map();

  /** The project's "files" folder, joined once per project path. */
  function filesPathOf(projectPath) {
    if (!isText(projectPath)) return Promise.reject(new Error('projectPath is required'));
    if (!filesPaths.has(projectPath)) {
      const joined = joinPath(projectPath, PROJECT_FILES_FOLDER);
      filesPaths.set(projectPath, joined);
      joined.catch(() => filesPaths.delete(projectPath));
    }
    return filesPaths.get(projectPath);
  }

  const urlKey = (reference, fileId) => `${reference.cacheKey ?? reference.projectPath}:${fileId}`;

  async function urlOf(reference, fileId) {
    const key = urlKey(reference, fileId);
    if (urls.has(key)) return urls.get(key);
    const url = toHostFileUrl(await joinPath(await filesPathOf(reference.projectPath), fileId));
    urls.set(key, url);
    return url;
  }

  return {
    continueOnUploadError: false,

    /**
     * Writes the bytes to "files"/<new id> of the given folder, else of the current project.
     * @returns {Promise<{ fileId: string, downloadUrl: string }>}
     */
    async storeFile({ file, bytes, projectPath, idGenerator, getCurrentReference } = {}) {
      const reference = isText(projectPath) ? { projectPath, cacheKey: projectPath } : await getCurrentReference();
      if (typeof idGenerator !== 'function') throw new Error('idGenerator is required');
      const fileId = assertProjectFileId(idGenerator());
      const data = bytes instanceof Uint8Array ? bytes : bytes instanceof ArrayBuffer ? new Uint8Array(bytes) : await bytesOf(file);
      const folder = await filesPathOf(reference?.projectPath);
      await fsMkdir(folder, { recursive: true });
      const target = await joinPath(folder, fileId);
      await fsWriteFile(target, data);
      const downloadUrl = toHostFileUrl(target);
      urls.set(urlKey(reference, fileId), downloadUrl);
      return { fileId, downloadUrl };
    },

    /**
     * Removes a file this adapter stored (an upload that failed after writing
     * it), from the given folder, else from the current project.
     */
    async removeFile({ fileId, projectPath, getCurrentReference } = {}) {
      const reference = isText(projectPath) ? { projectPath, cacheKey: projectPath } : await getCurrentReference();
      const id = assertProjectFileId(fileId);
      await fsRemove(await joinPath(await filesPathOf(reference?.projectPath), id));
      urls.delete(urlKey(reference, id));
    },

    /** The file's URL in the current project; whether it exists is not checked. */
    async getFileContent({ fileId, getCurrentReference } = {}) {
      const reference = await getCurrentReference();
      const id = assertProjectFileId(fileId);
      return { url: await urlOf(reference, id) };
    },

    async getFileByProjectId() {
      throw Object.assign(new Error(PROJECT_FILE_BY_ID_UNSUPPORTED), { code: 'unsupported_platform' });
    },
  };
}
