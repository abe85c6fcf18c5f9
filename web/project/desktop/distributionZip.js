// Hands a release to the host's ZIP writer: asks where to save it, turns the
// release's file entries into the host's asset list, and calls
// `create_distribution_zip_streamed` once. Asset ids are project file ids,
// checked here and again by the host, so an entry can never name a file
// outside the project's "files" folder; the host finds each file there,
// leaves out the ones that are gone (each gets one warning) and checks every
// path against its scope. The output path comes from the save dialog.

import { invoke as hostInvoke } from '../../host/bridge.js';
import { assertProjectFileId } from '../files/projectFileId.js';

export const DISTRIBUTION_ZIP_COMMAND = 'create_distribution_zip_streamed';

/**
 * @param {{ invoke?: Function, logger?: Console }} [deps]
 */
export function createDistributionZipHandoff(deps = {}) {
  const invoke = deps.invoke ?? hostInvoke;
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

  function assetsOf(fileEntries) {
    return (fileEntries ?? []).map((entry) => ({
      id: assertProjectFileId(entry?.id),
      mime: typeof entry.mimeType === 'string' && entry.mimeType ? entry.mimeType : 'application/octet-stream',
    }));
  }

  /** Writes the ZIP at `outputPath` and resolves to that path. */
  async function createDistributionZipStreamedToPath({ projectData, fileEntries, outputPath, staticFiles, options = {}, getCurrentReference } = {}) {
    const reference = await getCurrentReference();
    const projectPath = reference?.projectPath;
    if (typeof projectPath !== 'string' || projectPath === '') throw new Error('projectPath is required');
    const assets = assetsOf(fileEntries);
    const { missingAssetIds = [], ...stats } = await invoke(DISTRIBUTION_ZIP_COMMAND, {
      outputPath,
      projectPath,
      assets,
      instructionsJson: JSON.stringify(projectData),
      indexHtml: staticFiles?.indexHtml ?? null,
      mainJs: staticFiles?.mainJs ?? null,
      usePartFile: options?.usePartFile ?? true,
    });
    for (const id of missingAssetIds) logger.warn(`Skipping missing file during export: ${id}`);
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
