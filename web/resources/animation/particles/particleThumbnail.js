// The thumbnail of a particle effect as a sequence of named stages: each
// stage that fails logs "[particles] " with its message (and the error) and
// alerts the message; nothing is stored unless every stage before storage
// succeeded.
import { resolveParticleTextures, collectAssetsFromResources } from '../../../project/model/index.js';
import { dataUrlToFile } from '../../shared/dataUrlFile.js';
import { elementsState } from '../../shared/rendererPreview.js';
import { buildParticlePreviewElements } from './particleRules.js';

const PREFIX = 'Failed to save particle thumbnail: ';
export const THUMBNAIL_STAGES = Object.freeze([
  ['resolve', `${PREFIX}particle data preparation failed.`],
  ['canvas', `${PREFIX}preview canvas unavailable.`],
  ['runtime', `${PREFIX}preview runtime setup failed.`],
  ['state', `${PREFIX}preview state creation failed.`],
  ['assets', `${PREFIX}texture asset load failed.`],
  ['render', `${PREFIX}preview render failed.`],
  ['capture', `${PREFIX}canvas capture returned no image.`],
  ['convert', `${PREFIX}image conversion failed.`],
  ['store', `${PREFIX}file storage failed.`],
].map(([stage, message]) => Object.freeze({ stage, message })));
const MESSAGE_OF = Object.fromEntries(THUMBNAIL_STAGES.map((s) => [s.stage, s.message]));

class StageFailure extends Error {
  constructor(stage, cause) {
    super(MESSAGE_OF[stage]);
    this.stage = stage;
    this.cause = cause;
  }
}

async function stage(name, run) {
  let result;
  try {
    result = await run();
  } catch (error) {
    throw new StageFailure(name, error);
  }
  if (result === undefined || result === null || result === false) throw new StageFailure(name);
  return result;
}

/**
 * Renders the effect on the dialog's canvas, captures it and stores the image.
 * @param {{ preview: ReturnType<typeof import('../../shared/rendererPreview.js').createRendererPreview> | undefined,
 *   container: HTMLElement | undefined, projectService: object, appService?: object, logger?: Console }} deps
 * @param {{ particle: object, images: object }} input
 * @returns {Promise<{ ok: true, fileId: string, fileRecords: object[] } | { ok: false, stage: string, message: string }>}
 */
export async function saveParticleThumbnail({ preview, container, projectService, appService, logger = console }, { particle, images }) {
  try {
    const resolved = await stage('resolve', () => {
      const copy = resolveParticleTextures(particle, images);
      copy.width = Math.max(1, Math.round(Number(copy.width)));
      copy.height = Math.max(1, Math.round(Number(copy.height)));
      return Number.isFinite(copy.width) && Number.isFinite(copy.height) ? copy : undefined;
    });
    await stage('canvas', () => Boolean(preview && container));
    await stage('runtime', () => preview.prepare({ target: 'dialog', container, width: resolved.width, height: resolved.height }));
    const elements = await stage('state', () => buildParticlePreviewElements(resolved));
    await stage('assets', async () => {
      await preview.loadFiles(collectAssetsFromResources(elements));
      return true;
    });
    await stage('render', () => {
      preview.render(elementsState([]));
      preview.render(elementsState(elements));
      return true;
    });
    const dataUrl = await stage('capture', () => preview.thumbnail(container));
    const file = await stage('convert', () => dataUrlToFile(dataUrl, 'particle-thumbnail'));
    const stored = await stage('store', async () => {
      const result = await projectService.storeFile({ file: file.file, bytes: file.bytes });
      return typeof result?.fileId === 'string' && result.fileId !== '' ? result : undefined;
    });
    return { ok: true, fileId: stored.fileId, fileRecords: stored.fileRecords ?? [] };
  } catch (error) {
    const failed = error instanceof StageFailure ? error : new StageFailure('resolve', error);
    if (failed.cause !== undefined) logger.error(`[particles] ${failed.message}`, failed.cause);
    else logger.error(`[particles] ${failed.message}`);
    await Promise.resolve(appService?.showAlert?.({ message: failed.message, title: 'Error' })).catch(() => {});
    return { ok: false, stage: failed.stage, message: failed.message };
  }
}
