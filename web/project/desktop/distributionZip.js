// Hands a release to the host's ZIP writer: asks where to save it, turns the
// release's file entries into the host's asset list over the current
// project's "files" folder, and calls `create_distribution_zip_streamed`.
// Asset ids are project file ids, checked before they join a path, so an
// entry can never name a file outside "files"; the output path comes from the
// save dialog, and the host checks every path against its scope again.

import { invoke as hostInvoke } from '../../host/bridge.js';
import { assertProjectFileId } from '../files/projectFileId.js';
import { fsExists as hostFsExists } from '../../host/hostCommands.js';
import { joinPathWith } from '../../host/paths.js';

export const DISTRIBUTION_ZIP_COMMAND = 'create_distribution_zip_streamed';

/**
 * @param {{ invoke?: Function, joinPath?: (...parts: string[]) => Promise<string>,
 *   fsExists?: (path: string) => Promise<boolean>, logger?: Console }} [deps]
 */
export function createDistributionZipHandoff(deps = {}) {
  const invoke = deps.invoke ?? hostInvoke;
  const joinPath = deps.joinPath ?? ((...parts) => joinPathWith(invoke, ...parts));
  const fsExists = deps.fsExists ?? ((path) => hostFsExists(path, {}, { invoke }));
  const logger = deps.logger ?? console;

  /** The path picked in the save dialog, or nothing when cancelled. */
  async function promptDistributionZipPath({ zipName, options = {}, filePicker } = {}) {
    const picked = await filePicker.saveFilePicker({
      title: options?.title || 'Save Distribution ZIP',
      defaultPath: `${zipName}.zip`,
      filters: [{ name: 'ZIP Archive', extensions: ['zip'] }],
    });
    return typeof picked === 'string' && picked !== '' ? picked : undefined;
  }

  async function assetsOf(fileEntries, projectPath) {
    if (typeof projectPath !== 'string' || projectPath === '') throw new Error('projectPath is required');
    const filesPath = await joinPath(projectPath, 'files');
    const assets = [];
    for (const entry of fileEntries ?? []) {
      const id = assertProjectFileId(entry?.id);
      const path = await joinPath(filesPath, id);
      if (!(await fsExists(path))) {
        logger.warn(`Skipping missing file during export: ${id}`);
        continue;
      }
      assets.push({ id, path, mime: typeof entry.mimeType === 'string' && entry.mimeType ? entry.mimeType : 'application/octet-stream' });
    }
    return assets;
  }

  /** Writes the ZIP at `outputPath` and resolves to that path. */
  async function createDistributionZipStreamedToPath({ projectData, fileEntries, outputPath, staticFiles, options = {}, getCurrentReference } = {}) {
    const reference = await getCurrentReference();
    const assets = await assetsOf(fileEntries, reference?.projectPath);
    const stats = await invoke(DISTRIBUTION_ZIP_COMMAND, {
      outputPath,
      assets,
      instructionsJson: JSON.stringify(projectData),
      indexHtml: staticFiles?.indexHtml ?? null,
      mainJs: staticFiles?.mainJs ?? null,
      usePartFile: options?.usePartFile ?? true,
    });
    logger.info('[export.bundle.size]', stats);
    return outputPath;
  }

  /** Asks for the path, then writes; null when the dialog was cancelled. */
  async function createDistributionZipStreamed({ projectData, fileEntries, zipName, options, filePicker, staticFiles, getCurrentReference } = {}) {
    try {
      const outputPath = await promptDistributionZipPath({ zipName, options, filePicker });
      if (!outputPath) return null;
      return await createDistributionZipStreamedToPath({ projectData, fileEntries, outputPath, staticFiles, options, getCurrentReference });
    } catch (err) {
      logger.error('Error saving streamed distribution ZIP with dialog:', err);
      throw err;
    }
  }

  return { promptDistributionZipPath, createDistributionZipStreamedToPath, createDistributionZipStreamed };
}
