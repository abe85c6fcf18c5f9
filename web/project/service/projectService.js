// projectService: the one service through which the editor's pages work on
// projects. It is assembled, in this order, from the repository manager, the
// file service, the session manager (whose `commandApi` holds the command
// operations) and the release export service (a feature above this layer,
// handed in by start-up as `parts.createReleaseExportService`; without it the
// export operations are not connected), and adds what belongs to none
// of them: the layout upgrade on open, the two state forms, subscriptions,
// releasing a project's runtime, creating a project, and the checks that keep
// a scene or resource that something refers to from being deleted.
//
// Usage across scenes reads each scene's lines through the repository's scene
// projection (its checkpoint only when current, else a replay), never from a
// checkpoint alone or from the in-memory state, which holds the lines of the
// active scene only. Cost: one projection per scene until a use is found.

import { isNonEmptyString as isText, isPlainObject } from '../../values/values.js';
import { normalizeLayoutSchemaVersion } from '../model/layoutCompiler.js';
import { buildDomainState } from '../model/domainState.js';
import { generateId } from '../model/ids.js';
import { findItemUsage } from '../model/usage.js';
import { createVersionOperations } from '../metadata/versions.js';
import { createRepositoryManager } from '../repository/manager.js';
import { stripSceneLines } from '../repository/partitions.js';
import { createCollabSessionManager } from '../session/commandSessions.js';
import { createFileService } from '../files/fileService.js';

export const LAYOUT_SCHEMA_TARGET = 2;
export const LAYOUT_UPGRADE_FAILED = 'Failed to upgrade layout schema version.';
export const UPLOAD_FAILED = Object.freeze({ code: 'upload_failed', message: 'Failed to upload image.' });

/**
 * The pieces connected when `options.parts` names none: the file service.
 * A piece that is null is not connected.
 */
const DEFAULT_PARTS = Object.freeze({ createFileService, createReleaseExportService: null });

/**
 * An operation of a piece that is not connected: it fails with the stable code
 * "not_connected" instead of doing something else.
 */
export function notConnected(name, piece) {
  return async () => {
    throw Object.assign(new Error(`${name} is not available: the ${piece} is not connected.`), { code: 'not_connected' });
  };
}

const isFailure = (r) => isPlainObject(r) && r.valid === false;

export const emptyUsage = () => ({ inProps: {}, isUsed: false, count: 0 });

/** Two usage results as one: the lists of each target joined, recounted. */
export function mergeUsage(a, b) {
  const inProps = {};
  for (const source of [a?.inProps, b?.inProps]) {
    for (const [place, list] of Object.entries(source ?? {})) inProps[place] = [...(inProps[place] ?? []), ...(list ?? [])];
  }
  const count = Object.values(inProps).reduce((n, list) => n + list.length, 0);
  return { inProps, isUsed: count > 0, count };
}

/** Ids of the layouts below the target schema version. */
export function layoutsBelowSchema(state, target = LAYOUT_SCHEMA_TARGET) {
  const items = state?.layouts?.items;
  if (!isPlainObject(items)) return [];
  return Object.keys(items).filter((id) => items[id]?.type === 'layout' && normalizeLayoutSchemaVersion(items[id].layoutSchemaVersion) < target);
}

/**
 * Where an item is used: first in the main state's other targets, then scene
 * by scene with each scene's lines projected.
 * @param {{ repository: any, itemId: string, checkTargets: string[], projectId: string }} args
 */
export async function checkResourceUsageAcrossScenes({ repository, itemId, checkTargets, projectId }) {
  const targets = (Array.isArray(checkTargets) ? checkTargets : []).filter(isText);
  if (!repository || targets.length === 0) return emptyUsage();
  const main = stripSceneLines(repository.getState());
  const others = targets.filter((t) => t !== 'scenes');
  let usage = emptyUsage();
  if (others.length > 0) {
    usage = findItemUsage({ state: buildDomainState({ repositoryState: main, projectId }), itemId, checkTargets: others });
    if (usage.isUsed) return usage;
  }
  if (!targets.includes('scenes')) return usage;
  const scenes = isPlainObject(main?.scenes?.items) ? main.scenes.items : {};
  for (const sceneId of Object.keys(scenes)) {
    if (!scenes[sceneId] || scenes[sceneId].type === 'folder') continue;
    const withScene = stripSceneLines(await repository.getContextState({ sceneIds: [sceneId] }), new Set([sceneId]));
    const found = findItemUsage({ state: buildDomainState({ repositoryState: withScene, projectId }), itemId, checkTargets: ['scenes'] });
    usage = mergeUsage(usage, found);
    if (usage.isUsed) return usage;
  }
  return usage;
}

/** Scenes that deleting `sceneId` removes: it and, through folders, everything below it. */
export function scenesRemovedWith(domainState, sceneId) {
  const scenes = isPlainObject(domainState?.scenes) ? domainState.scenes : {};
  const children = new Map();
  for (const [id, scene] of Object.entries(scenes)) {
    const parent = scene?.parentId ?? null;
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(id);
  }
  const collected = [];
  const seen = new Set();
  const queue = [sceneId];
  while (queue.length > 0) {
    const id = queue.shift();
    if (seen.has(id)) continue;
    seen.add(id);
    const scene = Object.hasOwn(scenes, id) ? scenes[id] : undefined;
    if (scene && scene.type !== 'folder') collected.push(id);
    if (scene) queue.push(...(children.get(id) ?? []));
  }
  return collected;
}

/** The scene deletion usage from the removed scenes and the scene overviews. */
export function sceneDeletionUsage({ domainState, removed, overviews }) {
  if (removed.length === 0) return { isUsed: false, count: 0, reasons: [] };
  const set = new Set(removed);
  const reasons = [];
  const initial = domainState?.story?.initialSceneId;
  if (isText(initial) && set.has(initial)) reasons.push({ type: 'initial-scene', sceneId: initial });
  for (const [sourceSceneId, overview] of Object.entries(overviews ?? {})) {
    for (const target of overview?.outgoingSceneIds ?? []) {
      if (set.has(target)) reasons.push({ type: 'incoming-scene-transition', sceneId: target, sourceSceneId });
    }
  }
  return { isUsed: reasons.length > 0, count: reasons.length, reasons };
}

/**
 * @param {{ router: any, db: any, filePicker?: any, idGenerator?: () => string, now?: () => number,
 *   collabLog?: (level: string, message: string, meta?: object) => void, creatorVersion: number,
 *   storageAdapter: any, fileAdapter?: any, collabAdapter?: any, logger?: Console,
 *   parts?: { createFileService?: Function | null, createReleaseExportService?: Function | null } }} options
 */
export function createProjectService(options) {
  const {
    router, db, filePicker, idGenerator = generateId, now = () => Date.now(), collabLog = () => {}, creatorVersion,
    storageAdapter, fileAdapter = {}, collabAdapter = {}, logger = console,
  } = options;
  const parts = { ...DEFAULT_PARTS, ...(options.parts ?? {}) };

  // 1. Repository manager.
  const manager = createRepositoryManager({ router, db, creatorVersion, idGenerator, storageAdapter, collabAdapter, logger });

  // 2. File service.
  const fileService = parts.createFileService
    ? parts.createFileService({
      idGenerator,
      fileAdapter,
      getCachedStore: manager.getCachedStore,
      getCachedReference: manager.getCachedReference,
      getCurrentStore: manager.getCachedStore,
      getCurrentReference: manager.getCachedReference,
      getStoreByProject: manager.getStoreByProject,
    })
    : null;

  // 3. Session manager.
  const sessions = createCollabSessionManager({
    router,
    idGenerator,
    now,
    collabLog,
    logger,
    getCurrentProjectId: manager.getCurrentProjectId,
    getCurrentRepository: manager.getCurrentRepository,
    getCachedRepository: manager.getCachedRepository,
    getRepositoryByProject: manager.getRepositoryByProject,
    getStoreByProjectSync: manager.getStoreByProjectSync,
    getAdapterByProject: manager.getStoreByProjectSync,
    fileService,
    createSessionForProject: (args) => {
      if (typeof collabAdapter.createSessionForProject !== 'function') {
        throw Object.assign(new Error('Command sessions are not available: the collaboration adapter is not connected.'), { code: 'not_connected' });
      }
      return collabAdapter.createSessionForProject({
        ...args,
        getRepositoryByProject: manager.getRepositoryByProject,
        getStoreByProject: manager.getStoreByProject,
        getProjectInfoByProjectId: manager.getProjectInfoByProjectId,
        resolveProjectReferenceByProjectId: manager.resolveProjectReferenceByProjectId,
        collabLog,
      });
    },
    createTransport: (args) => collabAdapter.createTransport?.(args),
    onEnsureLocalSession: (args) => collabAdapter.onEnsureLocalSession?.(args),
    onSessionCleared: (args) => collabAdapter.onSessionCleared?.(args),
    onSessionTransportUpdated: (args) => collabAdapter.onSessionTransportUpdated?.(args),
  });

  // 4. Release export service.
  const releaseExport = parts.createReleaseExportService
    ? parts.createReleaseExportService({
      fileAdapter,
      filePicker,
      getCurrentReference: manager.getCachedReference,
      getFileContent: (fileId) => fileOperation('getFileContent')(fileId),
    })
    : null;

  const commandApi = isPlainObject(sessions.commandApi) ? sessions.commandApi : {};
  const command = (name) => (typeof commandApi[name] === 'function' ? commandApi[name] : notConnected(name, 'command operations'));
  function fileOperation(name) {
    return fileService && typeof fileService[name] === 'function' ? fileService[name] : notConnected(name, 'file service');
  }
  const releaseOperation = (name) =>
    releaseExport && typeof releaseExport[name] === 'function' ? releaseExport[name] : notConnected(name, 'release export service');

  const ensuredOrCurrentId = () => manager.getEnsuredProjectId() ?? manager.getCurrentProjectId();
  const usageProjectId = () => ensuredOrCurrentId() ?? 'unknown-project';

  async function ensureRepository(callbacks = {}) {
    const repository = await manager.ensureRepository(callbacks);
    const layoutIds = layoutsBelowSchema(repository.getState());
    if (layoutIds.length > 0) {
      let result;
      try {
        result = await command('upgradeLayoutSchemaVersion')({ layoutIds, targetSchemaVersion: LAYOUT_SCHEMA_TARGET });
      } catch (err) {
        throw Object.assign(new Error(err?.message || LAYOUT_UPGRADE_FAILED), { code: err?.code ?? 'layout_upgrade_failed', cause: err });
      }
      if (!isPlainObject(result) || result.valid === false) {
        throw Object.assign(new Error(result?.error?.message || LAYOUT_UPGRADE_FAILED), { code: 'layout_upgrade_failed' });
      }
    }
    return repository;
  }

  function getDomainState() {
    const repository = manager.getCachedRepository();
    return buildDomainState({ repositoryState: repository.getState(), projectId: usageProjectId() });
  }

  function subscribeProjectState(listener, subscribeOptions = {}) {
    const known = subscribeOptions?.projectId ?? ensuredOrCurrentId();
    return manager.subscribeProjectState(
      ({ repositoryState, revision }) => {
        const projectId = known ?? ensuredOrCurrentId();
        listener({ projectId, repositoryState, domainState: buildDomainState({ repositoryState, projectId }), revision });
      },
      { ...subscribeOptions, projectId: known },
    );
  }

  async function releaseProjectRuntime(projectId) {
    const id = isText(projectId) ? projectId : ensuredOrCurrentId();
    if (!id) {
      await manager.releaseCurrentRepository();
      return;
    }
    await sessions.stopCollabSession(id);
    await manager.releaseRepositoryByProjectId(id);
  }

  async function initializeProject(args = {}) {
    if (isText(args.projectId)) await manager.releaseRepositoryByProjectId(args.projectId);
    await storageAdapter.initializeProject(args);
  }

  async function checkResourceUsage({ itemId, checkTargets = [] } = {}) {
    const repository = await ensureRepository();
    return checkResourceUsageAcrossScenes({ repository, itemId, checkTargets, projectId: usageProjectId() });
  }

  async function checkSceneDeletionUsage({ sceneId } = {}) {
    const repository = await ensureRepository();
    const domainState = getDomainState();
    const sceneIds = Object.keys(domainState.scenes).filter((id) => domainState.scenes[id]?.type !== 'folder');
    const overviews = await repository.loadSceneOverviews({ sceneIds });
    return sceneDeletionUsage({ domainState, removed: scenesRemovedWith(domainState, sceneId), overviews });
  }

  async function deleteSceneIfUnused({ sceneId } = {}) {
    const usage = await checkSceneDeletionUsage({ sceneId });
    if (usage.isUsed) return { deleted: false, usage };
    const deleteResult = await command('deleteSceneItem')({ sceneIds: [sceneId] });
    return { deleted: !isFailure(deleteResult), usage, deleteResult };
  }

  // The usage of a resource about to be deleted: across projected scenes when
  // the current project is open, else over the current document.
  async function usageBeforeDelete(itemId, checkTargets) {
    let repository;
    try {
      manager.getCachedStore();
      repository = await ensureRepository();
    } catch {
      repository = undefined;
    }
    if (repository) return checkResourceUsageAcrossScenes({ repository, itemId, checkTargets, projectId: usageProjectId() });
    const state = buildDomainState({ repositoryState: manager.getCachedRepository().getState(), projectId: usageProjectId() });
    return findItemUsage({ state, itemId, checkTargets });
  }

  const deleteIfUnused = (idField, deleteName, listField) => async (args = {}) => {
    const itemId = args[idField];
    const usage = await usageBeforeDelete(itemId, args.checkTargets ?? []);
    if (usage.isUsed) return { deleted: false, usage };
    const deleteResult = await command(deleteName)({ [listField]: [itemId] });
    return { deleted: !isFailure(deleteResult), usage, deleteResult };
  };

  async function importImageFile({ file, parentId, imageId } = {}) {
    const results = await fileOperation('uploadFiles')([file]);
    const upload = Array.isArray(results) ? results[0] : undefined;
    if (!upload) return { valid: false, error: { ...UPLOAD_FAILED } };
    const created = await command('createImage')({
      imageId,
      data: {
        type: 'image',
        fileId: upload.fileId,
        thumbnailFileId: upload.thumbnailFileId,
        name: upload.displayName,
        width: upload.dimensions?.width,
        height: upload.dimensions?.height,
      },
      fileRecords: upload.fileRecords,
      parentId,
      position: 'last',
    });
    // refused by the model: the files written for it go again
    if (isFailure(created)) {
      await fileOperation('discardUpload')(upload);
      return created;
    }
    return { valid: true, imageId: isText(created) ? created : imageId, uploadResult: upload };
  }

  const versions = createVersionOperations(manager);
  const afterEnsure = (use) => async (...args) => use(await ensureRepository(), ...args);

  const service = {
    ...commandApi,

    ensureRepository,
    getRepository: () => ensureRepository(),
    getRepositoryById: manager.getRepositoryById,
    getRepositoryByPath: manager.getRepositoryByPath,
    getAdapterById: manager.getAdapterById,
    getEnsuredProjectId: manager.getEnsuredProjectId,
    takeOpenNotice: manager.takeOpenNotice,
    releaseCurrentRepository: manager.releaseCurrentRepository,
    releaseProjectRuntime,
    initializeProject,

    getRepositoryState: () => manager.getCachedRepository().getState(),
    getRepositoryRevision: () => manager.getCachedRepository().getRevision(),
    loadRepositoryState: afterEnsure((repository, revision) => repository.loadState(revision)),
    subscribeProjectState,
    setActiveSceneId: afterEnsure((repository, sceneId) => repository.setActiveSceneId(sceneId)),
    clearActiveSceneId: afterEnsure((repository) => repository.clearActiveSceneId()),
    loadSceneOverviews: afterEnsure((repository, { sceneIds = [] } = {}) => repository.loadSceneOverviews({ sceneIds })),
    getSceneOverview: afterEnsure((repository, sceneId) => repository.getSceneOverview(sceneId)),

    checkResourceUsage,
    checkSceneDeletionUsage,
    deleteSceneIfUnused,
    deleteImageIfUnused: deleteIfUnused('imageId', 'deleteImages', 'imageIds'),
    deleteSoundIfUnused: deleteIfUnused('soundId', 'deleteSounds', 'soundIds'),
    deleteVideoIfUnused: deleteIfUnused('videoId', 'deleteVideos', 'videoIds'),

    getCurrentProjectInfo: manager.getCurrentProjectInfo,
    updateCurrentProjectInfo: manager.updateCurrentProjectInfo,
    updateProjectInfoById: manager.updateProjectInfoByProjectId,
    ensureProjectCompatibleById: manager.ensureProjectCompatibleByProjectId,
    ensureProjectCompatibleByPath: manager.ensureProjectCompatibleByPath,
    getProjectInfoByPath: manager.getProjectInfoByPath,
    updateProjectInfoByPath: manager.updateProjectInfoByPath,
    addVersionToProject: sessions.addVersionToProject ?? versions.addVersionToProject,
    updateVersionInProject: sessions.updateVersionInProject ?? versions.updateVersionInProject,
    deleteVersionFromProject: sessions.deleteVersionFromProject ?? versions.deleteVersionFromProject,

    createCollabSession: sessions.createCollabSession,
    ensureCommandSessionForProject: sessions.ensureCommandSessionForProject,
    getCollabSession: sessions.getCollabSession,
    getCollabSessionMode: sessions.getCollabSessionMode,
    stopCollabSession: sessions.stopCollabSession,
    submitCommand: sessions.submitCommand,

    storeFile: (...a) => fileOperation('storeFile')(...a),
    storeFileForProject: (...a) => fileOperation('storeFileForProject')(...a),
    uploadFiles: (...a) => fileOperation('uploadFiles')(...a),
    discardUpload: (...a) => fileOperation('discardUpload')(...a),
    getFileContent: (...a) => fileOperation('getFileContent')(...a),
    downloadMetadata: (...a) => fileOperation('downloadMetadata')(...a),
    loadFontFile: (...a) => fileOperation('loadFontFile')(...a),
    detectFileType: (...a) => fileOperation('detectFileType')(...a),
    getFileByProjectId: (...a) => fileOperation('getFileByProjectId')(...a),
    importImageFile,

    createDistributionZipStreamed: (...a) => releaseOperation('createDistributionZipStreamed')(...a),
    promptDistributionZipPath: (...a) => releaseOperation('promptDistributionZipPath')(...a),
    createDistributionZipStreamedToPath: (...a) => releaseOperation('createDistributionZipStreamedToPath')(...a),
  };
  // A page's getState is the domain state, not the repository document.
  service.getState = getDomainState;
  service.getDomainState = getDomainState;
  return service;
}
