// Turns the repository state of a release into what the ZIP writer packs: the
// engine project data reduced to what the story reaches, one file entry per
// used file, and the instructions document the player runs.

import { collectUsedResourceIds, pruneProjectDataToUsedIds, toEngineProjectData } from '../project/model/index.js';
import { findUnrenderableLine } from '../engine/index.js';
import { buildBundleInstructions, exportMimeTypeFor } from './exportService.js';

/** A release whose story would stop at a line is refused, naming the line and why. */
function refuseUnplayableStory(projectData) {
  const bad = findUnrenderableLine(projectData);
  if (!bad) return;
  const where = `line ${bad.lineNumber} of section "${bad.sectionName}" in scene "${bad.sceneName}"`;
  throw Object.assign(new Error(`The story cannot be played past ${where}: ${bad.reason}. Change that line's actions and export again.`), {
    code: 'story_not_renderable', line: bad,
  });
}

const fileRecordOf = (state, fileId) => {
  const items = state?.files?.items;
  return items && typeof items === 'object' && Object.hasOwn(items, fileId) ? items[fileId] : undefined;
};

/**
 * @param {{ repositoryState: object, appVersion?: string, namespace?: string, name?: string }} input
 * @returns {{ projectData: object, fileEntries: Array<{ fileId: string, mimeType?: string }>, instructions: object,
 *   usage: ReturnType<typeof collectUsedResourceIds> }}
 * @throws {Error} when the project resolution is missing or invalid, or a line of the story cannot be played
 */
export function releaseBuild({ repositoryState, appVersion, namespace, name } = {}) {
  const usage = collectUsedResourceIds(repositoryState);
  const projectData = toEngineProjectData(pruneProjectDataToUsedIds(repositoryState, usage));
  refuseUnplayableStory(projectData);
  const fileEntries = usage.fileIds.map((fileId) => {
    const record = fileRecordOf(repositoryState, fileId);
    const mimeType = exportMimeTypeFor({ mimeType: record?.mimeType, assetType: record?.type });
    return mimeType === undefined ? { fileId } : { fileId, mimeType };
  });
  const instructions = buildBundleInstructions({ projectData, bundler: { appVersion }, project: { namespace, name } });
  return { projectData, fileEntries, instructions, usage };
}
