// Repository manager: which projects are open, for the whole editor. It turns
// a project id or folder into a reference, opens each project's store and
// repository once (concurrent callers share one open), runs the open pipeline
// (compatibility, main checkpoint or replay, validation), reports its stages,
// keeps the current project (the one named by `p`) and releases projects.
//
// The main checkpoint is trusted only while it provably matches the database:
// its statistics equal the history's and its position equals the history
// length. A checkpoint that does not match is ignored and replaced once the
// open succeeds (an open that fails leaves the file as it was); one whose
// value does not pass the state check is dropped with the scene and overview
// checkpoints and the state rebuilt from the history. Only a failing replay
// reaches the user. Refusals that concern the file itself (a foreign schema,
// a newer build's change, a change that cannot be read) name the project;
// drafts skipped during the open are told once, through takeOpenNotice.

import { isNonEmptyString as isText, isPlainObject } from '../../values/values.js';
import { generateId } from '../model/ids.js';
import { assertRepositoryState as defaultAssertState } from './modelAdapter.js';
import { openProjectRepository } from './openRepository.js';
import { MAIN_PARTITION, MAIN_VIEW_NAME, MAIN_VIEW_VERSION } from './partitions.js';
import { PROJECT_CHANGED_BY_NEWER_VERSION, readProjectEvents } from './projectEvents.js';
import { replayedSceneCheckpoints } from './sceneProjection.js';
import {
  assertDirectFormatVersion, assertProjectCompatible, assertStoreFormatVersion, createStoreFormatError, failureText,
  PROJECT_STORE_FORMAT_UNSUPPORTED,
} from '../metadata/compatibility.js';
import { ensureProjectInfo, mirrorProjectEntry, normalizeProjectInfo, updateProjectInfo } from '../metadata/projectInfo.js';

export const NO_PROJECT_SELECTED = 'No project selected (missing ?p= in URL)';

const STAGE_LABELS = {
  resolve_project_reference: 'Resolving project reference...',
  wait_repository_creation_lock: 'Waiting for another repository load...',
  open_project_store: 'Opening project database...',
  load_main_checkpoint: 'Loading project state checkpoint...',
  backfill_main_checkpoint_metadata: 'Updating project state checkpoint...',
  reuse_main_checkpoint: 'Using project state checkpoint...',
  read_project_history_stats: 'Reading project history...',
  project_history_ready: 'Reading project history...',
  prepare_project_events: 'Preparing project events...',
  build_repository_state: 'Building project state...',
  validate_repository_state: 'Validating project state...',
  finalize_repository: 'Finalizing project repository...',
  read_project_metadata: 'Reading project metadata...',
  sync_project_entry: 'Syncing project entry...',
  repository_ready: 'Project ready.',
};

const isClosedPool = (err) => failureText(err).toLowerCase().includes('closed pool');

// Refusals about the file itself, with what the author can do about each:
// no rebuild from the history helps, so none is tried.
const FILE_REFUSALS = {
  client_store_foreign_schema: '',
  [PROJECT_CHANGED_BY_NEWER_VERSION]: '',
  unreadable_event: ' Nothing was changed. Restore the project folder from a backup, or send it to Quillmere support so that the change can be recovered.',
};
const isFileRefusal = (err) => Object.hasOwn(FILE_REFUSALS, String(err?.code));
const lastSegment = (p) => String(p ?? '').split(/[\\/]/).filter(Boolean).pop() ?? '';

/** The text telling how many saved changes an open had to leave out. */
export function rejectedDraftsNotice(name, count) {
  const changes = count === 1 ? '1 saved change' : `${count} saved changes`;
  return `The project "${name}" was opened, but ${changes} could not be applied to it and ${count === 1 ? 'was' : 'were'} left out.`;
}

function reportStage(onLoadStage, stage, extra) {
  if (typeof onLoadStage !== 'function') return;
  try {
    onLoadStage(structuredClone({ stage, label: STAGE_LABELS[stage], ...extra }));
  } catch {
    // a stage callback never stops the open
  }
}

/**
 * Locked creation: the cached value, else the pending create of the key, else
 * a new create started on the next turn. Only the create that still holds the
 * lock when it settles caches its value, so an eviction during an open wins.
 */
export function getOrCreateLocked(cache, locks, key, create) {
  if (cache.has(key)) return Promise.resolve(cache.get(key));
  if (locks.has(key)) return locks.get(key);
  const pending = Promise.resolve().then(create);
  locks.set(key, pending);
  pending.then(
    (value) => {
      if (locks.get(key) !== pending) return;
      locks.delete(key);
      cache.set(key, value);
    },
    () => {
      if (locks.get(key) === pending) locks.delete(key);
    },
  );
  return pending.then((value) => value);
}

/**
 * @param {{ router?: { getPayload?: () => any }, db?: any, creatorVersion: number, idGenerator?: () => string,
 *   storageAdapter: any, collabAdapter?: any, logger?: Console, openRepository?: Function, loadEvents?: Function,
 *   assertRepositoryState?: Function }} options
 */
export function createRepositoryManager(options) {
  const {
    router, db, creatorVersion, idGenerator = generateId, storageAdapter, collabAdapter = {}, logger = console,
    openRepository = openProjectRepository, loadEvents = readProjectEvents, assertRepositoryState = defaultAssertState,
  } = options;

  const references = new Map();
  const storesByProject = new Map();
  const stores = new Map();
  const repositories = new Map();
  const storeLocks = new Map();
  const repositoryLocks = new Map();
  const byPath = new WeakSet();
  // Project id -> drafts the loads of its history have skipped, not yet told.
  const rejectedByProject = new Map();
  let current = null;

  // The name the author knows a project by: its entry in the project list
  // (read from the app's store, not from the file that may be at fault),
  // else its folder.
  async function projectName(reference) {
    let entries;
    try {
      entries = await db?.get?.('projectEntries');
    } catch {
      entries = undefined;
    }
    const entry = Array.isArray(entries)
      ? entries.find((e) => isPlainObject(e) && (e.id === reference.projectId || (isText(e.projectPath) && e.projectPath === reference.projectPath)))
      : undefined;
    return isText(entry?.name) ? entry.name : lastSegment(reference.projectPath) || reference.projectId;
  }

  async function namedRefusal(reference, err) {
    if (!isFileRefusal(err) || err.projectNamed) return err;
    const named = new Error(`Failed to open project "${await projectName(reference)}". ${err.message}${FILE_REFUSALS[err.code]}`, { cause: err });
    named.code = err.code;
    named.details = err.details;
    named.projectNamed = true;
    return named;
  }

  function getCurrentProjectId() {
    const payload = typeof router?.getPayload === 'function' ? router.getPayload() : undefined;
    const p = isPlainObject(payload) ? payload.p : undefined;
    return isText(p) ? p : undefined;
  }
  function requireCurrentProjectId() {
    const id = getCurrentProjectId();
    if (!id) throw new Error(NO_PROJECT_SELECTED);
    return id;
  }

  const complete = (resolved, id) => ({
    projectPath: resolved.projectPath,
    projectId: id,
    cacheKey: resolved.cacheKey ?? id,
    repositoryProjectId: resolved.repositoryProjectId ?? id,
  });

  async function resolveProjectReferenceByProjectId(projectId) {
    if (!isText(projectId)) throw new Error('projectId is required');
    const kept = references.get(projectId);
    if (kept) return kept;
    const resolved = await storageAdapter.resolveProjectReferenceByProjectId({ db, projectId });
    if (!isPlainObject(resolved)) throw new Error(`Project reference not found for '${projectId}'`);
    const reference = complete(resolved, projectId);
    references.set(projectId, references.get(projectId) ?? reference);
    return references.get(projectId);
  }

  async function resolveProjectReferenceByPath(projectPath) {
    if (typeof storageAdapter.resolveProjectReferenceByPath !== 'function') throw new Error('Project path operations are not supported on this platform.');
    const resolved = await storageAdapter.resolveProjectReferenceByPath({ projectPath });
    if (!isPlainObject(resolved)) throw new Error(`Project reference not found for '${projectPath}'`);
    const reference = complete(resolved, projectPath);
    byPath.add(reference);
    return reference;
  }

  async function checkFormatDirectly(reference) {
    if (typeof storageAdapter.readCreatorVersionByReference !== 'function') return;
    assertDirectFormatVersion(await storageAdapter.readCreatorVersionByReference({ reference }), creatorVersion);
  }

  function openStore(reference) {
    return getOrCreateLocked(stores, storeLocks, reference.cacheKey, async () => {
      let store;
      try {
        await checkFormatDirectly(reference);
        store = await storageAdapter.createStore({ reference, db });
      } catch (err) {
        if (err?.code === PROJECT_STORE_FORMAT_UNSUPPORTED) throw createStoreFormatError(err);
        throw await namedRefusal(reference, err);
      }
      storesByProject.set(reference.projectId, store);
      if (!byPath.has(reference)) references.set(reference.projectId, references.get(reference.projectId) ?? reference);
      return store;
    });
  }

  async function evictStoreOnly(reference) {
    const key = reference.cacheKey;
    stores.delete(key);
    storeLocks.delete(key);
    for (const [id, ref] of references) if (ref.cacheKey === key) storesByProject.delete(id);
    storesByProject.delete(reference.projectId);
    try {
      await storageAdapter.evictStoreByReference?.({ reference });
    } catch {
      // the store is gone either way
    }
  }

  /** Runs a step on the open store; a closed pool is healed once with a new store. */
  async function withStore(reference, step) {
    let healed = false;
    for (;;) {
      const store = await openStore(reference);
      try {
        return await step(store);
      } catch (err) {
        if (healed || !isClosedPool(err)) throw err;
        healed = true;
        logger.warn('Reopening project store after a closed pool', { cacheKey: reference.cacheKey });
        await evictStoreOnly(reference);
      }
    }
  }

  async function dropAllCheckpoints(store) {
    await store.clearMaterializedViewCheckpoints();
  }

  function valuePasses(value) {
    if (!isPlainObject(value)) return false;
    try {
      assertRepositoryState(value);
      return true;
    } catch {
      return false;
    }
  }

  async function loadMainCheckpointForReuse(store, cacheKey, onLoadStage) {
    reportStage(onLoadStage, 'load_main_checkpoint', { cacheKey });
    const checkpoint = await store.loadMaterializedViewCheckpoint({ viewName: MAIN_VIEW_NAME, partition: MAIN_PARTITION });
    if (!checkpoint || String(checkpoint.viewVersion) !== MAIN_VIEW_VERSION || !Number.isFinite(checkpoint.lastCommittedId)) return null;
    // The value is checked before the history's counts are awaited: the store
    // may still be counting, and the two take their time side by side.
    const passes = valuePasses(checkpoint.value);
    const stats = await store.getRepositoryHistoryStats();
    const length = store.getRepositoryHistoryLength(stats);
    const position = Math.max(0, Math.floor(checkpoint.lastCommittedId));
    const drop = async (why) => {
      logger.warn('Discarding project state checkpoint', { cacheKey, reason: why });
      return { stale: true };
    };
    const stored = checkpoint.meta?.historyStats;
    if (isPlainObject(stored)) {
      if (!store.isRepositoryHistoryStatsEqual(stored, stats)) return drop('history_changed');
      if (position !== length) return drop('position_mismatch');
    } else if (position !== length) {
      return drop('position_mismatch');
    }
    if (!passes) {
      logger.warn('Discarding project state checkpoint', { cacheKey, reason: 'invalid_state' });
      await dropAllCheckpoints(store);
      return null;
    }
    if (!isPlainObject(stored)) {
      reportStage(onLoadStage, 'backfill_main_checkpoint_metadata', { cacheKey, revision: position });
      await store.saveMaterializedViewCheckpoint({
        viewName: MAIN_VIEW_NAME,
        partition: MAIN_PARTITION,
        viewVersion: checkpoint.viewVersion,
        lastCommittedId: checkpoint.lastCommittedId,
        value: checkpoint.value,
        updatedAt: checkpoint.updatedAt || Date.now(),
      });
    }
    return { checkpoint, currentHistoryStats: stats, initialRevision: position };
  }

  async function buildOnStore(reference, store, callbacks) {
    const { cacheKey } = reference;
    const { onLoadStage, onEventLoadProgress, onHydrationProgress } = callbacks;
    await assertProjectCompatible(store, creatorVersion);
    const found = await loadMainCheckpointForReuse(store, cacheKey, onLoadStage);
    const reuse = found?.checkpoint ? found : null;
    const staleMainCheckpoint = found?.stale === true;
    const onRejected = (count) => rejectedByProject.set(reference.projectId, (rejectedByProject.get(reference.projectId) ?? 0) + count);

    const attempt = async (reused) => {
      let replayedScenes = [];
      let stats;
      let initialRevision;
      if (reused) {
        stats = reused.currentHistoryStats;
        initialRevision = reused.initialRevision;
        reportStage(onLoadStage, 'reuse_main_checkpoint', { cacheKey, revision: initialRevision });
      } else {
        reportStage(onLoadStage, 'read_project_history_stats', { cacheKey });
        stats = await store.getRepositoryHistoryStats();
        initialRevision = store.getRepositoryHistoryLength(stats);
        reportStage(onLoadStage, 'project_history_ready', { cacheKey, eventCount: initialRevision });
      }
      reportStage(onLoadStage, 'prepare_project_events', { cacheKey, eventCount: initialRevision ?? 0 });
      const preloaded = await collabAdapter.beforeCreateRepository?.({
        projectId: reference.projectId, reference, store, historyStats: stats, initialRevision, events: undefined,
      });
      const events = Array.isArray(preloaded) ? preloaded : undefined;
      reportStage(onLoadStage, 'build_repository_state', { cacheKey, eventCount: events ? events.length : initialRevision });
      const repository = await openRepository({
        projectId: reference.repositoryProjectId,
        store,
        events,
        historyLoaded: Boolean(events && events.length > 0),
        initialRevision,
        historyStats: stats,
        mainCheckpoint: reused?.checkpoint,
        staleMainCheckpoint: !reused && staleMainCheckpoint,
        // Its value has just passed the same check (`valuePasses`).
        mainCheckpointChecked: Boolean(reused),
        assertState: assertRepositoryState,
        // The drafts' replay builds every scene's lines: the repository keeps
        // them as scene checkpoints when it flushes its views, so a scene
        // later loads without replaying its history.
        loadEvents: () => loadEvents(store, reference.repositoryProjectId, onEventLoadProgress, {
          logger, onRejected, onReplayed: ({ state, events: replayed }) => { replayedScenes = replayedSceneCheckpoints(state, replayed); },
        }),
        takeReplayedScenes: () => {
          const taken = replayedScenes;
          replayedScenes = [];
          return taken;
        },
        // The default loader replays every draft and prunes those that fail.
        loadChecksEvents: loadEvents === readProjectEvents,
        onHydrationProgress,
        logger,
      });
      reportStage(onLoadStage, 'validate_repository_state', { cacheKey });
      try {
        // A repository that checked its state with this same check is not checked twice.
        if (repository.isStateChecked?.(assertRepositoryState) !== true) assertRepositoryState(repository.getState());
      } catch (err) {
        await repository.dispose?.().catch(() => {});
        throw err;
      }
      return repository;
    };

    let repository;
    if (reuse) {
      try {
        repository = await attempt(reuse);
      } catch (err) {
        if (isClosedPool(err) || isFileRefusal(err)) throw err;
        logger.warn('Rebuilding project state from history', { cacheKey, message: failureText(err) });
        await dropAllCheckpoints(store);
        repository = await attempt(null);
      }
    } else {
      repository = await attempt(null);
    }

    storesByProject.set(reference.projectId, store);
    if (!byPath.has(reference)) references.set(reference.projectId, references.get(reference.projectId) ?? reference);
    reportStage(onLoadStage, 'finalize_repository', { cacheKey });
    await collabAdapter.afterCreateRepository?.({ projectId: reference.projectId, reference, store, repository });
    try {
      await repository.flushMainCheckpoint();
    } catch (err) {
      logger.warn('Failed to flush project repository checkpoint', { cacheKey, error: failureText(err) });
    }
    return repository;
  }

  function openRepositoryFor(reference, callbacks = {}) {
    const key = reference.cacheKey;
    if (repositories.has(key)) return Promise.resolve(repositories.get(key));
    if (repositoryLocks.has(key)) reportStage(callbacks.onLoadStage, 'wait_repository_creation_lock', { cacheKey: key });
    return getOrCreateLocked(repositories, repositoryLocks, key, () => {
      reportStage(callbacks.onLoadStage, 'open_project_store', { cacheKey: key });
      return withStore(reference, (store) => buildOnStore(reference, store, callbacks)).catch(async (err) => {
        throw await namedRefusal(reference, err);
      });
    });
  }

  async function ensureRepository(callbacks = {}) {
    const projectId = requireCurrentProjectId();
    if (current && current.projectId === projectId && current.repository && current.store && current.reference) {
      assertRepositoryState(current.repository.getState());
      return current.repository;
    }
    const { onLoadStage } = callbacks;
    reportStage(onLoadStage, 'resolve_project_reference', { projectId });
    const reference = await resolveProjectReferenceByProjectId(projectId);
    const repository = await openRepositoryFor(reference, callbacks);
    const store = await openStore(reference);
    current = { projectId, repository, store, reference };
    const { cacheKey } = reference;
    reportStage(onLoadStage, 'read_project_metadata', { projectId, cacheKey });
    const info = await ensureProjectInfo(store, projectId, { generateId: idGenerator });
    reportStage(onLoadStage, 'sync_project_entry', { projectId, cacheKey });
    await mirrorProjectEntry(db, projectId, info);
    reportStage(onLoadStage, 'repository_ready', { projectId, cacheKey });
    return repository;
  }

  async function getRepositoryByProject(projectId, callbacks = {}) {
    const reference = await resolveProjectReferenceByProjectId(projectId);
    return openRepositoryFor(reference, callbacks);
  }

  async function getStoreByProject(projectId) {
    const reference = await resolveProjectReferenceByProjectId(projectId);
    return withStore(reference, async (store) => store);
  }

  const isCurrent = () => current && current.projectId === getCurrentProjectId();

  function cached(field, message) {
    if (!isCurrent() || !current[field]) throw new Error(message);
    return current[field];
  }

  function subscribeProjectState(listener, { projectId, emitCurrent = true } = {}) {
    const id = projectId ?? getCurrentProjectId();
    if (!id) throw new Error(NO_PROJECT_SELECTED);
    let repository;
    if (current && current.projectId === id) repository = current.repository;
    else {
      const reference = references.get(id);
      repository = reference ? repositories.get(reference.cacheKey) : undefined;
    }
    if (!repository) throw new Error('Repository not initialized. App must ensure it before subscribing.');
    return repository.subscribe(listener, { emitCurrent });
  }

  async function evict(reference) {
    const key = reference.cacheKey;
    repositories.delete(key);
    stores.delete(key);
    storeLocks.delete(key);
    repositoryLocks.delete(key);
    for (const [id, ref] of [...references]) {
      if (ref.cacheKey === key) {
        references.delete(id);
        storesByProject.delete(id);
      }
    }
    if (current?.reference?.cacheKey === key) current = null;
    await storageAdapter.evictStoreByReference?.({ reference });
  }

  async function release(reference) {
    const key = reference.cacheKey;
    const repository = repositories.get(key);
    if (repository) await repository.flushMaterializedViews().catch(() => {});
    const store = stores.get(key) ?? (current?.reference?.cacheKey === key ? current.store : undefined);
    if (store) await store.close().catch(() => {});
    await evict(reference).catch(() => {});
  }

  async function releaseCurrentRepository() {
    if (current?.reference) await release(current.reference);
  }

  async function releaseRepositoryByProjectId(projectId) {
    const reference = references.get(projectId) ?? (current?.projectId === projectId ? current.reference : undefined);
    if (reference) await release(reference);
  }

  // Metadata operations.
  async function compatibleStoreById(projectId) {
    const reference = await resolveProjectReferenceByProjectId(projectId);
    return withStore(reference, async (store) => {
      await assertProjectCompatible(store, creatorVersion);
      return store;
    });
  }

  async function getProjectInfoByProjectId(projectId) {
    const reference = await resolveProjectReferenceByProjectId(projectId);
    return withStore(reference, async (store) => {
      await assertStoreFormatVersion(store, creatorVersion);
      return ensureProjectInfo(store, projectId, { generateId: idGenerator });
    });
  }

  async function updateProjectInfoByProjectId(projectId, patch) {
    const store = await compatibleStoreById(projectId);
    return updateProjectInfo(store, { projectId, patch, db, generateId: idGenerator });
  }

  async function ensureProjectCompatibleByPath(projectPath) {
    const reference = await resolveProjectReferenceByPath(projectPath);
    await checkFormatDirectly(reference);
    await withStore(reference, (store) => assertProjectCompatible(store, creatorVersion));
  }

  async function getProjectInfoByPath(projectPath) {
    const reference = await resolveProjectReferenceByPath(projectPath);
    await checkFormatDirectly(reference);
    return normalizeProjectInfo(await storageAdapter.readProjectInfoByReference({ reference }));
  }

  async function updateProjectInfoByPath(projectPath, patch) {
    const reference = await resolveProjectReferenceByPath(projectPath);
    return withStore(reference, async (store) => {
      await assertProjectCompatible(store, creatorVersion);
      return updateProjectInfo(store, { fallbackProjectId: reference.repositoryProjectId, patch, generateId: idGenerator });
    });
  }

  /** Once: the text telling that the project's open left saved changes out, or nothing. */
  async function takeOpenNotice(projectId = current?.projectId) {
    const count = rejectedByProject.get(projectId) ?? 0;
    rejectedByProject.delete(projectId);
    if (count === 0) return undefined;
    const reference = references.get(projectId) ?? { projectId, projectPath: '' };
    return rejectedDraftsNotice(await projectName(reference), count);
  }

  return {
    takeOpenNotice,
    getCurrentProjectId,
    getEnsuredProjectId: () => current?.projectId,
    ensureRepository,
    getRepository: ensureRepository,
    getCurrentRepository: ensureRepository,
    getCachedRepository: () => cached('repository', 'Repository not initialized. Call ensureRepository() first.'),
    getCachedStore: () => cached('store', 'Adapter not initialized. Call ensureRepository() first.'),
    getCachedReference: () => cached('reference', 'Project reference not initialized. Call ensureRepository() first.'),
    getRepositoryById: (projectId) => getRepositoryByProject(projectId),
    getRepositoryByProject,
    async getRepositoryByPath(projectPath) {
      return openRepositoryFor(await resolveProjectReferenceByPath(projectPath));
    },
    resolveProjectReferenceByProjectId,
    getStoreByProject,
    getStoreByProjectSync: (projectId) => storesByProject.get(projectId),
    getAdapterById: (projectId) => storesByProject.get(projectId),
    subscribeProjectState,
    releaseCurrentRepository,
    releaseRepositoryByProjectId,
    ensureProjectCompatibleByProjectId: async (projectId) => {
      await compatibleStoreById(projectId);
    },
    ensureProjectCompatibleByPath,
    getProjectInfoByProjectId,
    getCurrentProjectInfo: () => getProjectInfoByProjectId(requireCurrentProjectId()),
    updateProjectInfoByProjectId,
    updateCurrentProjectInfo: (patch) => updateProjectInfoByProjectId(requireCurrentProjectId(), patch),
    getProjectInfoByPath,
    updateProjectInfoByPath,
  };
}
