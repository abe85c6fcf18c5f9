// Project repository: the in-memory state of one open project. The main
// state (everything but lines) is a materialized view over the history; the
// lines of one active scene are projected on demand; overviews summarise
// scenes; subscribers hear of every change.
//
// Revisions: with the history loaded, event i (0-based; committed events then
// drafts) has revision i+1. Store mode (no history loaded, no drafts) reads
// committed pages from the store numbered by committed id. The main view's
// checkpoint bounds the catch-up on open, so an up-to-date project opens
// without reading its history at all.
//
// Partition reads: a main checkpoint says in `checkedThrough` how many events
// of the log had each been checked when it was written (by the load that
// replays every draft, or by the submission that added it). A repository
// opened from one its caller has matched against the database, with every
// stored event checked, does not load the log for commands: a projection
// reads only its scenes' partitions, numbered by their place in the stored
// log, and the events added since are kept here. Anything else (no such mark,
// historical states, the event list) loads the whole log, checking every
// draft and pruning those that fail, as before.
//
// Replayed scenes: the load that replays every draft builds every scene's
// lines on the way. `takeReplayedScenes()` hands them over as scene
// checkpoints ({sceneId, value, lastCommittedId}, each its scene's slice of
// the replay at its latest relevant revision); the views' flush stores those
// that no checkpoint written since has overtaken. A later open then loads a
// scene from its checkpoint instead of replaying the scene's history.

import { isPlainObject } from '../../values/values.js';
import { createMaterializedViewRuntime } from '../../consortine/materializedViews.js';
import { iterateHistoryPages, toRepositoryEvent, toRepositoryEventInPlace } from '../../consortine/eventMapping.js';
import {
  HISTORY_PAGE_SIZE, MAIN_PARTITION, MAIN_VIEW_NAME, MAIN_VIEW_VERSION, OVERVIEW_MAIN_COMMAND_TYPES, SCENE_VIEW_NAME, SCENE_VIEW_VERSION, STORY_SCENE_PREFIX,
  createMainViewDefinition,
  findSceneIdByPartition, isScenePartition, isStoryScenePartition, scenePartition, storyScenePartition, stripSceneLines,
} from './partitions.js';
import {
  STRUCTURE_COMMAND_TYPES, applySceneEventsToComposed, composeSceneState, composeScenesState, currentSceneValue, deleteSceneCheckpoint,
  isSceneEvent, isStructureEvent, loadSceneProjection, loadSceneProjections, saveSceneCheckpoint, saveSceneCheckpoints, sliceById,
} from './sceneProjection.js';
import { createSceneOverviewRuntime } from './sceneOverviews.js';
import { assertKnownToThisBuild, assertReconstructedEvent, storedRowToRepositoryEvent } from './projectEvents.js';

const BOOTSTRAP_TYPE = 'project.create';
const STRUCTURE_PREFIXES = ['line.', 'section.'];


/** Whether stripping the scenes' lines leaves the state as it is. */
function hasNoLines(state) {
  const items = state?.scenes?.items;
  if (!isPlainObject(items)) return true;
  for (const scene of Object.values(items)) {
    if (!scene || scene.type === 'folder' || !isPlainObject(scene.sections?.items)) continue;
    for (const section of Object.values(scene.sections.items)) {
      if (!section || section.type === 'folder') continue;
      const lines = section.lines;
      if (!isPlainObject(lines) || Object.keys(lines).length !== 2 || !isPlainObject(lines.items) || Object.keys(lines.items).length > 0 || !Array.isArray(lines.tree) || lines.tree.length > 0) return false;
    }
  }
  return true;
}

const RESOURCE_CREATES = {
  'image.create': ['imageId', 'images'],
  'spritesheet.create': ['spritesheetId', 'spritesheets'],
  'sound.create': ['soundId', 'sounds'],
  'video.create': ['videoId', 'videos'],
  'animation.create': ['animationId', 'animations'],
  'particle.create': ['particleId', 'particles'],
  'character.create': ['characterId', 'characters'],
  'font.create': ['fontId', 'fonts'],
  'transform.create': ['transformId', 'transforms'],
  'color.create': ['colorId', 'colors'],
  'textStyle.create': ['textStyleId', 'textStyles'],
  'variable.create': ['variableId', 'variables'],
  'layout.create': ['layoutId', 'layouts'],
  'control.create': ['controlId', 'controls'],
};

function containsValues(item, data) {
  if (Array.isArray(data)) return Array.isArray(item) && item.length === data.length && data.every((v, i) => containsValues(item[i], v));
  if (isPlainObject(data)) return isPlainObject(item) && Object.keys(data).every((k) => containsValues(item[k], data[k]));
  return item === data;
}

function treeHasId(nodes, id) {
  for (const node of nodes ?? []) {
    if (node?.id === id || treeHasId(node?.children, id)) return true;
  }
  return false;
}

/** Whether a create that failed on an existing id changes nothing. */
export function isHarmlessDuplicateCreate(state, event, error) {
  const message = String(error?.message ?? '');
  const payload = event?.payload ?? {};
  if (event?.type === 'file.create') {
    if (!message.includes('payload.fileId must not already exist')) return false;
    const file = state?.files?.items?.[payload.fileId];
    const data = payload.data ?? {};
    return Boolean(file) && file.id === data.id && file.mimeType === data.mimeType && Number(file.size) === Number(data.size) && file.sha256 === data.sha256;
  }
  const spec = RESOURCE_CREATES[event?.type];
  if (!spec) return false;
  const [idField, collection] = spec;
  if (!message.includes(`payload.${idField} must not already exist`)) return false;
  const id = payload[idField];
  const item = state?.[collection]?.items?.[id];
  return Boolean(item) && item.id === id && treeHasId(state[collection].tree, id) && containsValues(item, payload.data ?? {});
}

function eventSummary(event, index) {
  return {
    arrayIndex: index,
    eventOffset: index + 1,
    id: event?.id,
    type: event?.type,
    partition: event?.partition,
    projectId: event?.projectId,
    clientTs: Number.isFinite(event?.clientTs) ? event.clientTs : event?.meta?.clientTs,
    payload: event?.payload === undefined ? undefined : structuredClone(event.payload),
  };
}

export function createReplayError(failure, events, targetCount, index) {
  const err = new Error(failure?.message || 'Failed to replay repository history', { cause: failure });
  err.name = 'ProjectRepositoryReplayError';
  err.code = failure?.code || 'history_replay_failed';
  const replay = { targetEventCount: targetCount };
  if (Number.isInteger(index) && index >= 0 && index < targetCount) {
    replay.failedEventArrayIndex = index;
    replay.failedEventOffset = index + 1;
    replay.failedEvent = eventSummary(events[index], index);
    const from = Math.max(0, index - 2);
    replay.nearbyEvents = events.slice(from, Math.min(targetCount, index + 3)).map((e, k) => ({ i: from + k, e })).filter(({ i }) => i !== index).map(({ e, i }) => eventSummary(e, i));
  } else {
    replay.nearbyEvents = events.slice(0, 3).map(eventSummary);
  }
  err.details = { ...(isPlainObject(failure?.details) ? structuredClone(failure.details) : {}), replay };
  return err;
}

/**
 * @param {any} options see the module comment; reducers come from the model adapter.
 */
export async function createProjectRepository(options) {
  const {
    projectId, store, createInitialState, reduceEventToState, reduceEventsToState,
    normalizeState = (s) => s, assertState = () => {}, onHydrationProgress, logger, adoptState,
  } = options;
  // `adoptState(state, base)` makes a state built here from checked ones (lines
  // put in or taken out) a checked, frozen document, or throws; without it
  // such states are handed on as they are.
  const adopt = (state, base) => {
    if (typeof adoptState !== 'function') return state;
    try {
      return adoptState(state, base);
    } catch {
      return state;
    }
  };
  let history = Array.isArray(options.events) ? options.events.map((e) => structuredClone(e)) : null;
  let historyLoaded = options.historyLoaded ?? Array.isArray(options.events);
  if (!historyLoaded) history = history ?? null;
  // Position of each event id in `history` (the last one wins), kept as the
  // history grows so that a command does not index the whole history again.
  let positions = new Map();
  // The latest revision of each partition, and of the main events that shape
  // overviews, among the events held here (the loaded history, else those
  // added since the open): built once, then kept as events arrive, so an
  // overview's revision costs a lookup rather than a scan of the history.
  let held = null;
  const indexHistory = () => {
    held = null;
    positions = new Map();
    (history ?? []).forEach((e, i) => {
      if (typeof e?.id === 'string') positions.set(e.id, i);
    });
  };
  indexHistory();
  const draftCount = Number(options.historyStats?.draftCount) || 0;
  const initialRevision = Number.isFinite(options.initialRevision) ? Math.max(0, Math.floor(options.initialRevision)) : (history?.length ?? 0);
  let revision = initialRevision;
  const historyMode = () => historyLoaded || draftCount > 0;

  // Stored log not loaded: `base` events in the store, `added` kept here.
  const base = initialRevision;
  const handedAt = (field) => Number(isPlainObject(options.mainCheckpoint) ? field(options.mainCheckpoint) : NaN);
  const checkedAtOpen = handedAt((c) => c.lastCommittedId) === initialRevision && handedAt((c) => c.meta?.checkedThrough) === initialRevision;
  // Whether every event counted so far is known to have been checked.
  let checked = checkedAtOpen;
  const checkMeta = (position) => (checked ? { checkedThrough: position } : undefined);
  const partitionReads = checkedAtOpen && typeof store?.listPartitionEvents === 'function' && typeof store?.latestPartitionPositions === 'function';
  let added = [];
  let addedAt = new Map();
  let storedBootstrap;
  // What the stored log (which does not change while it is not loaded) has
  // told so far: each scene's latest relevant position, each partition's
  // latest position, the latest main event that shapes overviews.
  const storedLatest = new Map();
  const storedPartitionLatest = new Map();
  let storedMainLatest;
  const reading = () => partitionReads && !historyLoaded && draftCount > 0;

  // How many events the load that replayed them held (see projectScenes).
  let replayedThrough = -1;
  // `pending` names events the caller has just stored and not yet counted.
  // When the loaded history holds fewer counted events than the revision (the
  // load skipped drafts that a reused checkpoint had counted), the views are
  // rebuilt from the loaded history and the revision follows it.
  async function ensureHistory(pending) {
    if (!historyLoaded) {
      const loaded = typeof options.loadEvents === 'function' ? await options.loadEvents() : [];
      // The default loader (the one that checks) makes its events afresh from
      // the rows and keeps none of them: they are not copied again.
      history = options.loadChecksEvents === true ? [...(loaded ?? [])] : (loaded ?? []).map((e) => structuredClone(e));
      historyLoaded = true;
      replayedThrough = history.length;
      if (options.loadChecksEvents === true) checked = true;
      added = [];
      addedAt = new Map();
      indexHistory();
      const counted = pending ? history.filter((e) => !pending.has(e?.id)).length : history.length;
      if (counted < revision) {
        revision = counted;
        if (mainState !== undefined) await rebuildFromHistory();
      } else {
        revision = Math.max(revision, counted);
      }
    }
    return history;
  }

  const repoEventAt = (event, i) => toRepositoryEvent(event, i + 1, projectId);

  /** Pages of repository events for views and projections. */
  async function listCommittedAfter({ sinceCommittedId = 0, limit = HISTORY_PAGE_SIZE } = {}) {
    // A view catching up past the stored log reads only what was added since.
    if (reading() && Math.floor(sinceCommittedId) >= base) {
      const start = Math.floor(sinceCommittedId) - base;
      return added.slice(start, start + limit).map((e, k) => repoEventAt(e, base + start + k));
    }
    if (historyMode()) {
      const list = await ensureHistory();
      const start = Math.max(0, Math.floor(sinceCommittedId));
      return list.slice(start, start + limit).map((e, k) => repoEventAt(e, start + k));
    }
    const page = (await store.listCommittedAfter({ sinceCommittedId, limit })) ?? [];
    return page.map((e) => ({ ...e, projectId: e.projectId ?? projectId }));
  }

  // Hydration progress of the main view.
  const total = Math.max(history?.length ?? 0, initialRevision);
  let progress = null;
  // A caller that has just read and checked the main checkpoint hands it
  // over, so the open reads and decodes it once instead of twice more.
  let handedMain = isPlainObject(options.mainCheckpoint) ? options.mainCheckpoint : undefined;
  // The caller says the handed value already passed `assertState`.
  let handedChecked = handedMain && options.mainCheckpointChecked === true ? handedMain : undefined;
  // `staleMainCheckpoint`: the caller found the stored main checkpoint not to
  // match the history; the view starts from empty and the next flush
  // replaces it (an open that fails leaves the file as it was).
  let staleMain = options.staleMainCheckpoint === true && !handedMain;
  const isMain = (q) => q?.viewName === MAIN_VIEW_NAME && q?.partition === MAIN_PARTITION;
  const mainCheckpoint = handedMain ?? (staleMain ? undefined : await store.loadMaterializedViewCheckpoint({ viewName: MAIN_VIEW_NAME, partition: MAIN_PARTITION }));
  // Whether the main view took the handed checkpoint as its starting record.
  let handedServed = false;
  const loadCheckpoint = (q) => {
    if (staleMain && isMain(q)) return undefined;
    if (handedMain && isMain(q)) {
      const handed = handedMain;
      handedMain = undefined;
      handedServed = true;
      return handed;
    }
    return store.loadMaterializedViewCheckpoint(q);
  };
  if (total > 0) {
    const current = mainCheckpoint && String(mainCheckpoint.viewVersion) === MAIN_VIEW_VERSION ? Math.min(Number(mainCheckpoint.lastCommittedId) || 0, total) : 0;
    if (current < total) progress = { current, total };
  }
  const report = (current) => {
    if (!progress || typeof onHydrationProgress !== 'function') return;
    try {
      onHydrationProgress({ current, total: progress.total });
    } catch {
      // a progress callback never stops the open
    }
  };
  if (progress) report(progress.current);

  const definition = createMainViewDefinition({ createInitialState, reduceEventToState, adoptState });
  const createViews = () => createMaterializedViewRuntime({
    materializedViews: [definition],
    chunkSize: HISTORY_PAGE_SIZE,
    getLatestCommittedId: () => (historyLoaded ? history.length : revision),
    listCommittedAfter: async (query) => {
      const page = await listCommittedAfter(query);
      if (progress && page.length > 0) {
        const last = Math.min(page[page.length - 1].committedId, progress.total);
        if (last > progress.current) {
          progress.current = last;
          report(last);
        }
      }
      return page;
    },
    loadCheckpoint,
    saveCheckpoint: async (cp) => {
      await store.saveMaterializedViewCheckpoint(cp?.viewName === MAIN_VIEW_NAME ? { ...cp, meta: checkMeta(cp.lastCommittedId) } : cp);
      if (isMain(cp)) staleMain = false;
    },
    deleteCheckpoint: (q) => store.deleteMaterializedViewCheckpoint(q),
  });
  let views = createViews();

  let mainState;
  // set once the overviews exist: what they keep in memory goes with a rebuild
  let forgetOverviews = () => {};
  async function rebuildFromHistory() {
    (logger ?? console).warn('Rebuilding project state: the history no longer holds every event its checkpoint counted', { projectId, revision });
    await store.clearMaterializedViewCheckpoints?.();
    forgetOverviews();
    const old = views;
    views = createViews();
    await old.close();
    await reloadMain();
  }
  async function reloadMain() {
    // The view's own value, not a copy: its reduce returns a new state for
    // every event, and this repository never changes the main state (every
    // composition copies it first).
    const { value, lastCommittedId } = await views.loadMaterializedViewRecord({ viewName: MAIN_VIEW_NAME, partition: MAIN_PARTITION, shared: true });
    // The view folded no event since the main state was made from its value
    // (a line edit is not a main event): nothing to normalise, strip or check.
    if (isPlainObject(value) && value === mainMadeFrom) return;
    const passed = handedChecked;
    handedChecked = undefined;
    let next = isPlainObject(value) ? value : stripSceneLines(createInitialState());
    const normalized = normalizeState(next);
    const lineless = normalized === next && hasNoLines(next);
    // A copy of the handed value with no event folded in since is the value
    // the check has passed; when normalising and stripping leave it as it is,
    // it is not checked again.
    const unchanged = passed !== undefined && handedServed && isPlainObject(value) && lastCommittedId === Number(passed.lastCommittedId) && lineless;
    next = lineless ? next : stripSceneLines(normalized);
    if (next === mainState) return;
    // Frozen and known as checked from here on, so that commands, the
    // compositions and the subscribers share it instead of copying it.
    const adopted = adopt(next);
    if (!unchanged) assertState(adopted);
    mainState = adopted;
    mainMadeFrom = value;
    // Opened from a checkpoint that already holds this very state and mark.
    if (unchanged && checkedAtOpen) persisted = { state: mainState, revision, checked };
  }
  let persisted = null;
  let mainMadeFrom;
  await reloadMain();
  if (progress) {
    if (progress.current < progress.total) report(progress.total);
    else if (progress.current === progress.total) report(progress.total);
    progress = null;
  }

  let activeSceneId;
  let activeValue;
  let explicit = false;
  const subscribers = [];

  // With the history loaded, a projection is handed only the events it can
  // use (those of the scenes' partitions, the bootstrap and the structure
  // events, numbered by their place in the history) instead of a copy of
  // every event; the main events are mapped only for an exact replay, the
  // whole history only for the record of a failed replay.
  async function projectionArgs(sceneIds) {
    if (reading()) return { ...baseArgs(), events: await partitionEvents(sceneIds), mainEvents: storedMainEvents };
    const list = historyMode() ? await ensureHistory() : null;
    let events;
    if (list) {
      const partitions = new Set(sceneIds.flatMap((id) => [scenePartition(id), storyScenePartition(id)]));
      events = [];
      list.forEach((e, i) => {
        if (partitions.has(e?.partition) || e?.type === 'project.create' || isStructureEvent(e)) events.push(repoEventAt(e, i));
      });
    }
    const mainEvents = list ? () => list.flatMap((e, i) => (isScenePartition(e?.partition) ? [] : [repoEventAt(e, i)])) : undefined;
    return {
      ...baseArgs(),
      events,
      mainEvents,
      history: list ? () => list.map(repoEventAt) : undefined,
      listCommittedAfter: list ? undefined : listCommittedAfter,
    };
  }
  const baseArgs = () => ({ store, mainState, createInitialState, reduceEventToState, reduceEventsToState, logger, adoptState: adopt });

  // A stored row as the whole-log load would give it, numbered by its position
  // (the row was just read and the event is made here: neither is copied).
  const storedEventAt = (row) => {
    const created = row.source === 'committed' ? row.serverTs : row.createdAt;
    const event = assertReconstructedEvent(storedRowToRepositoryEvent(row, { created, projectId, owned: true }));
    if (row.source === 'draft') assertKnownToThisBuild(event);
    return toRepositoryEventInPlace(event, row.position, projectId);
  };
  const partitionsOf = (sceneIds) => new Set(sceneIds.flatMap((id) => [scenePartition(id), storyScenePartition(id)]));

  /** Every event of the main partitions, from the store and from those added since. */
  async function storedMainEvents() {
    const rows = await store.listPartitionEvents({ partitions: [MAIN_PARTITION], partitionPrefixes: [STORY_SCENE_PREFIX], upTo: base });
    const events = rows.map(storedEventAt);
    added.forEach((e, k) => {
      if (!isScenePartition(e?.partition)) events.push(repoEventAt(e, base + k));
    });
    return events;
  }

  /** The scenes' events, the bootstrap and the structure events, from the store and from those added since. */
  async function partitionEvents(sceneIds) {
    const partitions = partitionsOf(sceneIds);
    const first = storedBootstrap === undefined;
    const alsoTypes = [...(first ? [BOOTSTRAP_TYPE] : []), ...STRUCTURE_COMMAND_TYPES];
    const rows = await store.listPartitionEvents({ partitions: [...partitions], alsoTypes, upTo: base });
    const fetched = rows.map(storedEventAt);
    if (first) storedBootstrap = fetched.filter((e) => e.type === BOOTSTRAP_TYPE);
    const structure = fetched.filter((e) => !partitions.has(e.partition) && isStructureEvent(e));
    const stored = fetched.filter((e) => partitions.has(e.partition));
    for (const partition of partitions) storedPartitionLatest.set(partition, 0);
    for (const e of stored) storedPartitionLatest.set(e.partition, e.committedId);
    for (const id of sceneIds) {
      let latest = 0;
      for (const e of stored) if (isSceneEvent(e, id)) latest = e.committedId;
      storedLatest.set(id, latest);
    }
    const events = [...storedBootstrap.filter((e) => !partitions.has(e.partition)), ...structure, ...stored].sort((a, b) => a.committedId - b.committedId);
    added.forEach((e, k) => {
      if (partitions.has(e?.partition) || e?.type === BOOTSTRAP_TYPE || isStructureEvent(e)) events.push(repoEventAt(e, base + k));
    });
    return events;
  }

  /** The scenes' events, the bootstraps and the structure events after a revision, stored and added since. */
  async function partitionEventsAfter(sceneIds, after) {
    const partitions = partitionsOf(sceneIds);
    const wanted = (e) => partitions.has(e?.partition) || e?.type === BOOTSTRAP_TYPE || isStructureEvent(e);
    const rows = after < base ? await store.listPartitionEvents({ partitions: [...partitions], alsoTypes: [BOOTSTRAP_TYPE, ...STRUCTURE_COMMAND_TYPES], upTo: base, after }) : [];
    const events = rows.map(storedEventAt).filter(wanted);
    added.forEach((e, k) => {
      if (base + k + 1 > after && wanted(e)) events.push(repoEventAt(e, base + k));
    });
    return events;
  }

  async function storedSceneRevision(sceneId) {
    if (!storedLatest.has(sceneId)) {
      const lines = scenePartition(sceneId);
      const structure = storyScenePartition(sceneId);
      const queries = [{ partitions: [lines], upTo: base }, { partitions: [structure], typePrefixes: STRUCTURE_PREFIXES, upTo: base }];
      const [any, some] = typeof store.latestPartitionPositionsOf === 'function'
        ? await store.latestPartitionPositionsOf(queries)
        : [await store.latestPartitionPositions(queries[0]), await store.latestPartitionPositions(queries[1])];
      storedLatest.set(sceneId, Math.max(any[lines] ?? 0, some[structure] ?? 0));
    }
    return storedLatest.get(sceneId);
  }

  const noteHeld = (e, rev) => {
    const partition = typeof e?.partition === 'string' && e.partition.length > 0 ? e.partition : MAIN_PARTITION;
    held.byPartition.set(partition, rev);
    if (partition === MAIN_PARTITION && OVERVIEW_MAIN_COMMAND_TYPES.has(e?.type)) held.main = rev;
  };
  function heldLatest() {
    if (held) return held;
    held = { byPartition: new Map(), main: 0 };
    if (historyLoaded) history.forEach((e, i) => noteHeld(e, i + 1));
    else added.forEach((e, k) => noteHeld(e, base + k + 1));
    return held;
  }

  // The overviews' revisions without a scan of the whole log.
  async function overviewRevisions(sceneIds) {
    if (!reading()) {
      if (!historyMode()) return null;
      await ensureHistory();
      const { byPartition, main } = heldLatest();
      return new Map(sceneIds.map((id) => [id, Math.max(main, byPartition.get(scenePartition(id)) ?? 0, byPartition.get(storyScenePartition(id)) ?? 0)]));
    }
    const unknown = [...partitionsOf(sceneIds)].filter((p) => !storedPartitionLatest.has(p));
    if (unknown.length > 0) {
      const found = await store.latestPartitionPositions({ partitions: unknown, upTo: base });
      for (const p of unknown) storedPartitionLatest.set(p, found[p] ?? 0);
    }
    if (storedMainLatest === undefined) {
      storedMainLatest = (await store.latestPartitionPositions({ partitions: [MAIN_PARTITION], types: [...OVERVIEW_MAIN_COMMAND_TYPES], upTo: base }))[MAIN_PARTITION] ?? 0;
    }
    const since = heldLatest();
    const main = Math.max(storedMainLatest, since.main);
    const latestOf = (p) => Math.max(storedPartitionLatest.get(p), since.byPartition.get(p) ?? 0);
    return new Map(sceneIds.map((id) => [id, Math.max(main, latestOf(scenePartition(id)), latestOf(storyScenePartition(id)))]));
  }
  // With the stored log not loaded, a scene's latest revision costs two index
  // lookups and its events a read of its partitions: a current checkpoint is
  // taken without that read.
  // A checkpoint that later events have passed is brought up to date from
  // the events after it alone when it can be (no section has left the scene
  // since); else the scene's partitions are read whole.
  async function projectScene(sceneId) {
    const replayed = replayedScene(sceneId);
    if (replayed) return structuredClone(replayed.value);
    if (reading()) {
      // the stored revision is read beside the checkpoint rather than after it;
      // it counts only the stored log, which events added meanwhile leave as is
      storedSceneRevision(sceneId).catch(() => {});
      let behind;
      const value = await currentSceneValue({ store, mainState, sceneId, latest: () => latestRelevantRevision(sceneId), onBehind: (c) => { behind = c; } });
      if (value !== undefined) return value;
      if (behind) {
        const after = behind.lastCommittedId;
        const since = await loadSceneProjection({ ...baseArgs(), events: await partitionEventsAfter([sceneId], after), after, sceneId });
        if (since !== undefined) return since;
      }
    }
    return loadSceneProjection({ ...(await projectionArgs([sceneId])), sceneId });
  }
  // While nothing has been added since the load that replayed every draft, a
  // scene's slice of that replay is its projection: the map's first open
  // projects no scene again (nor applies the bootstrap once more). The slices
  // stay with the replay's others, written as scene checkpoints when the views
  // flush (the map needs none of them to show), so the open's own write holds
  // only the overviews.
  function replayedScene(sceneId) {
    if (!historyLoaded || replayedThrough !== revision || history.length !== revision) return undefined;
    const taken = options.takeReplayedScenes?.() ?? [];
    if (taken.length > 0) {
      replayedScenes.push(...taken);
      replayedById = null;
    }
    replayedById ??= new Map(replayedScenes.map((c) => [c.sceneId, c]));
    return sceneExists(sceneId) ? replayedById.get(sceneId) : undefined;
  }
  let replayedById = null;
  async function projectScenes(sceneIds, { saveCheckpoints } = {}) {
    const ids = sceneIds ?? [];
    const values = new Map();
    const rest = [];
    // the overviews only read these values, which stay the replay's own
    for (const id of ids) {
      const c = replayedScene(id);
      if (c) values.set(id, c.value);
      else rest.push(id);
    }
    if (rest.length === 0) return values;
    const projected = await loadSceneProjections({ ...(await projectionArgs(rest)), sceneIds: rest, saveCheckpoints });
    for (const [id, value] of projected) values.set(id, value);
    return values;
  }

  async function latestRelevantRevision(sceneId) {
    let latest = 0;
    if (reading()) {
      for (let k = added.length - 1; k >= 0; k--) if (isSceneEvent(added[k], sceneId)) return base + k + 1;
      return storedSceneRevision(sceneId);
    }
    if (historyMode()) {
      // Only partition and type decide, so the events are read in place.
      const list = await ensureHistory();
      for (let i = list.length - 1; i >= 0; i--) if (isSceneEvent(list[i], sceneId)) return i + 1;
      return 0;
    }
    for await (const page of iterateHistoryPages({ listCommittedAfter })) for (const e of page) if (isSceneEvent(e, sceneId)) latest = e.committedId;
    return latest;
  }

  // Overviews only look at where and what each event is: with the history
  // loaded they read those fields in place rather than copies of the events.
  async function scanCommittedAfter(query = {}) {
    if (!historyMode()) return listCommittedAfter(query);
    const list = await ensureHistory();
    const start = Math.max(0, Math.floor(query.sinceCommittedId ?? 0));
    const limit = query.limit ?? HISTORY_PAGE_SIZE;
    return list.slice(start, start + limit).map((e, k) => ({
      id: e?.id,
      partition: typeof e?.partition === 'string' && e.partition.length > 0 ? e.partition : MAIN_PARTITION,
      type: e?.type,
      committedId: start + k + 1,
    }));
  }

  const overviews = createSceneOverviewRuntime({
    store,
    listCommittedAfter: scanCommittedAfter,
    logger,
    getMainState: () => mainState,
    getActiveSceneId: () => activeSceneId,
    getActiveSceneValue: () => activeValue,
    loadSceneProjection: projectScene,
    loadSceneProjections: projectScenes,
    overviewRevisions,
  });
  forgetOverviews = () => overviews.forgetSceneOverviews();

  // The state subscribers and callers see: the main state with the active
  // scene's lines, shared with both (never copied) and kept while neither
  // changes. Built states are adopted against the one before, so each costs
  // what changed.
  let shown;
  const composed = () => {
    const value = activeSceneId && activeValue ? activeValue : undefined;
    if (shown && shown.main === mainState && shown.sceneId === activeSceneId && shown.value === value) return shown.state;
    const built = value ? composeSceneState(mainState, activeSceneId, value) : mainState;
    const state = built === mainState ? mainState : adopt(built, shown?.state ?? mainState);
    shown = { main: mainState, sceneId: activeSceneId, value, state };
    return state;
  };
  const showComposed = (state) => {
    shown = { main: mainState, sceneId: activeSceneId, value: activeValue, state };
  };

  // Scenes other than the active one whose lines were loaded for commands,
  // kept up to date from their line events (the most recent few).
  const LOADED_SCENES = 8;
  const loaded = new Map();
  function keepLoaded(sceneId, value) {
    loaded.delete(sceneId);
    loaded.set(sceneId, value);
    while (loaded.size > LOADED_SCENES) loaded.delete(loaded.keys().next().value);
  }
  async function loadedScene(sceneId) {
    if (sceneId === activeSceneId && activeValue) return activeValue;
    if (loaded.has(sceneId)) {
      const value = loaded.get(sceneId);
      keepLoaded(sceneId, value);
      return value;
    }
    const value = await projectScene(sceneId);
    keepLoaded(sceneId, value);
    return value;
  }
  // The scene of a section, from the main state (which holds every section).
  function sceneOfSection(sectionId) {
    const items = mainState?.scenes?.items ?? {};
    if (activeSceneId && Object.hasOwn(items[activeSceneId]?.sections?.items ?? {}, sectionId)) return activeSceneId;
    for (const id of Object.keys(items)) if (Object.hasOwn(items[id]?.sections?.items ?? {}, sectionId)) return id;
    return undefined;
  }
  const holdsLine = (value, sceneId, lineId) => {
    const sections = value?.scenes?.items?.[sceneId]?.sections?.items;
    if (!isPlainObject(sections)) return false;
    for (const section of Object.values(sections)) if (Object.hasOwn(section?.lines?.items ?? {}, lineId)) return true;
    return false;
  };
  // Scenes whose stored checkpoint names the line (its id as a JSON key),
  // found by the store without reading the checkpoints.
  async function candidateScenesOf(lineId) {
    if (typeof store.findMaterializedViewPartitionsHolding !== 'function') return [];
    const partitions = new Set(await store.findMaterializedViewPartitionsHolding({ viewName: SCENE_VIEW_NAME, text: `${JSON.stringify(lineId)}:` }));
    if (partitions.size === 0) return [];
    return Object.keys(mainState?.scenes?.items ?? {}).filter((id) => partitions.has(scenePartition(id)));
  }
  // The scene of a line: the active scene, the loaded ones, the scenes whose
  // checkpoint names it, then scene by scene (each projected one is kept
  // loaded).
  async function sceneOfLine(lineId) {
    if (activeSceneId && activeValue && holdsLine(activeValue, activeSceneId, lineId)) return activeSceneId;
    for (const [id, value] of loaded) if (sceneExists(id) && holdsLine(value, id, lineId)) return id;
    for (const id of await candidateScenesOf(lineId)) {
      if (id === activeSceneId || loaded.has(id) || !sceneExists(id)) continue;
      if (holdsLine(await loadedScene(id), id, lineId)) return id;
    }
    for (const id of Object.keys(mainState?.scenes?.items ?? {})) {
      if (id === activeSceneId || loaded.has(id) || !sceneExists(id)) continue;
      if (holdsLine(await loadedScene(id), id, lineId)) return id;
    }
    return undefined;
  }

  function notify() {
    const state = composed();
    for (const listener of [...subscribers]) {
      try {
        listener({ repositoryState: state, revision });
      } catch (err) {
        (logger ?? console).error(err);
      }
    }
  }

  const sceneExists = (id) => {
    const s = mainState?.scenes?.items?.[id];
    return Boolean(s && s.type !== 'folder');
  };

  function replay(events, count) {
    const target = events.slice(0, count).map(repoEventAt);
    let state = createInitialState();
    const oneByOne = () => {
      let s = createInitialState();
      for (let i = 0; i < target.length; i++) {
        try {
          s = reduceEventToState({ repositoryState: s, event: target[i] });
        } catch (err) {
          if (isHarmlessDuplicateCreate(s, target[i], err)) continue;
          throw createReplayError(err, events, target.length, i);
        }
      }
      return s;
    };
    if (typeof reduceEventsToState !== 'function') return oneByOne();
    try {
      state = reduceEventsToState({ repositoryState: state, events: target });
      return state;
    } catch (err) {
      const index = err?.details?.commandIndex;
      if (Number.isInteger(index) && index >= 0 && index < target.length) {
        let before = createInitialState();
        try {
          if (index > 0) before = reduceEventsToState({ repositoryState: before, events: target.slice(0, index) });
        } catch {
          before = null;
        }
        if (before && isHarmlessDuplicateCreate(before, target[index], err)) return oneByOne();
      }
      throw createReplayError(err, events, target.length, index);
    }
  }

  // Events the caller has just stored, while the stored log is not loaded: one
  // already added here is not added again.
  function addUnloaded(events) {
    const repoEvents = [];
    for (const event of events) {
      if (typeof event?.id === 'string' && addedAt.has(event.id)) continue;
      added.push(structuredClone(event));
      if (held) noteHeld(event, base + added.length);
      if (typeof event?.id === 'string') addedAt.set(event.id, added.length - 1);
      repoEvents.push(repoEventAt(event, base + added.length - 1));
    }
    revision = base + added.length;
    return repoEvents;
  }

  async function applyNew(events) {
    const repoEvents = reading() ? addUnloaded(events) : await addToHistory(events);
    if (repoEvents.length === 0) return;
    await applyRepositoryEvents(repoEvents);
  }

  // The caller writes an event to the store before handing it in, so a
  // history loaded here may already hold it: such an event is not appended
  // again, though the views still hear of it when they had not seen it yet.
  async function addToHistory(events) {
    const wasLoaded = historyLoaded;
    const before = wasLoaded ? history.length : 0;
    const list = await ensureHistory(new Set(events.map((e) => e?.id).filter((id) => typeof id === 'string')));
    const applied = wasLoaded ? before : revision;
    const at = positions;
    const repoEvents = [];
    const taken = new Set();
    for (const event of events) {
      const known = typeof event?.id === 'string' ? at.get(event.id) : undefined;
      if (known !== undefined) {
        if (known >= applied && !taken.has(known)) {
          taken.add(known);
          repoEvents.push(repoEventAt(list[known], known));
        }
        continue;
      }
      list.push(structuredClone(event));
      if (held) noteHeld(event, list.length);
      revision = list.length;
      if (typeof event?.id === 'string') at.set(event.id, list.length - 1);
      taken.add(list.length - 1);
      repoEvents.push(repoEventAt(event, list.length - 1));
    }
    revision = Math.max(revision, list.length);
    return repoEvents.sort((a, b) => a.committedId - b.committedId);
  }

  const isLineEvent = (e) => typeof e?.type === 'string' && e.type.startsWith('line.');
  function applyLineEvents(start, sceneId, sceneValue, events) {
    return applySceneEventsToComposed({
      composed: start, mainState, sceneValue, sceneId, events: events.filter(isLineEvent), reduceEventsToState, reduceEventToState, logger,
    });
  }
  // Loaded scenes follow their line events; a structure event, or a change of
  // a loaded scene's own structure, drops what it may have changed.
  async function updateLoaded(repoEvents) {
    if (loaded.size === 0) return;
    if (repoEvents.some(isStructureEvent)) {
      loaded.clear();
      return;
    }
    for (const [id, value] of [...loaded]) {
      if (id === activeSceneId || !sceneExists(id)) {
        loaded.delete(id);
        continue;
      }
      const mine = repoEvents.filter((e) => findSceneIdByPartition(mainState, e.partition) === id && isSceneEvent(e, id));
      if (mine.length === 0) continue;
      if (!mine.every(isLineEvent)) {
        loaded.delete(id);
        continue;
      }
      // onto the main state alone, as its projection replays it
      const withScene = adopt(composeSceneState(mainState, id, value), mainState);
      const next = sliceById(applyLineEvents(withScene, id, value, mine), id);
      loaded.set(id, next);
      await saveSceneCheckpoint(store, id, next, await latestRelevantRevision(id));
    }
  }

  async function applyRepositoryEvents(repoEvents) {
    for (const e of repoEvents) await views.onCommittedEvent(e);
    await reloadMain();

    if (!explicit && !activeSceneId) {
      // the first scene whose lines an event changes, not one only moved on the map
      const changesLines = (e) => {
        const id = findSceneIdByPartition(mainState, e.partition);
        return Boolean(id) && isSceneEvent(e, id);
      };
      const first = repoEvents.find((e) => (isScenePartition(e.partition) || isStoryScenePartition(e.partition)) && changesLines(e));
      if (first) {
        const id = findSceneIdByPartition(mainState, first.partition);
        activeValue = await projectScene(id);
        activeSceneId = id;
      }
    } else if (activeSceneId && activeValue) {
      // Only its line and section events change the scene's lines (a box moved
      // on the map does not): the others leave its value and checkpoint as they are.
      const mine = repoEvents.filter((e) => findSceneIdByPartition(mainState, e.partition) === activeSceneId && isSceneEvent(e, activeSceneId));
      if (mine.length > 0) {
        // The shown state is the main state with the active scene's lines
        // (resliced to today's sections); its line events apply to it.
        const next = applyLineEvents(composed(), activeSceneId, activeValue, mine);
        activeValue = sliceById(next, activeSceneId);
        showComposed(next);
        await saveSceneCheckpoint(store, activeSceneId, activeValue, await latestRelevantRevision(activeSceneId));
      }
    }
    await updateLoaded(repoEvents);
    if (activeSceneId && !sceneExists(activeSceneId)) {
      const gone = activeSceneId;
      activeSceneId = undefined;
      activeValue = undefined;
      explicit = false;
      await deleteSceneCheckpoint(store, gone);
      await overviews.clearSceneOverview(gone);
    }
    await overviews.handleCommittedEvents(repoEvents);
    notify();
  }

  // The main state never holds lines (reloadMain strips them), so it is
  // stored as it is; the same state at the same revision is not written again.
  async function writeMainCheckpoint() {
    if (persisted && persisted.state === mainState && persisted.revision === revision && persisted.checked === checked) return;
    const saving = { state: mainState, revision, checked };
    // Only the position moved (a line edit): the stored value is not sent again.
    if (persisted && persisted.state === mainState && persisted.checked === checked && typeof store.moveMaterializedViewCheckpoint === 'function') {
      const moved = await store.moveMaterializedViewCheckpoint({
        viewName: MAIN_VIEW_NAME, partition: MAIN_PARTITION, viewVersion: MAIN_VIEW_VERSION, lastCommittedId: revision, meta: checkMeta(revision), updatedAt: Date.now(),
      });
      if (moved) {
        staleMain = false;
        persisted = saving;
        return;
      }
    }
    await store.saveMaterializedViewCheckpoint({
      viewName: MAIN_VIEW_NAME,
      partition: MAIN_PARTITION,
      viewVersion: MAIN_VIEW_VERSION,
      lastCommittedId: revision,
      meta: checkMeta(revision),
      value: mainState,
      updatedAt: Date.now(),
    });
    staleMain = false;
    persisted = saving;
  }

  // The replay's scenes that still exist, where no newer checkpoint is stored.
  const replayedScenes = [];
  async function writeReplayedScenes() {
    replayedScenes.push(...(options.takeReplayedScenes?.() ?? []));
    const list = replayedScenes.splice(0).filter(({ sceneId }) => sceneExists(sceneId));
    replayedById = null;
    if (list.length === 0) return;
    const stored = typeof store.loadMaterializedViewCheckpoints === 'function'
      ? await store.loadMaterializedViewCheckpoints({ viewName: SCENE_VIEW_NAME, partitions: list.map((c) => scenePartition(c.sceneId)) })
      : await Promise.all(list.map(({ sceneId }) => store.loadMaterializedViewCheckpoint({ viewName: SCENE_VIEW_NAME, partition: scenePartition(sceneId) })));
    const byPartition = new Map((stored ?? []).filter(Boolean).map((c) => [c.partition, c]));
    const overtaken = (c) => String(c?.viewVersion) === SCENE_VIEW_VERSION && Number(c.lastCommittedId) >= 0;
    await saveSceneCheckpoints(store, list.filter(({ sceneId, lastCommittedId }) => {
      const known = byPartition.get(scenePartition(sceneId));
      return !(overtaken(known) && Number(known.lastCommittedId) >= lastCommittedId);
    }));
  }
  const flushMain = async () => {
    await views.flushMaterializedView({ viewName: MAIN_VIEW_NAME, partition: MAIN_PARTITION });
    await writeMainCheckpoint();
  };
  // A scene moved on the map changes the main state, whose checkpoint is then
  // written whole. Its submitter acknowledges the move once its event is
  // stored and lets the write follow: one loop, each round writing the newest
  // state, so a run of drops costs a write or two and none waits for one. The
  // checkpoint is a cache over the log: a write lost to a crash leaves an
  // older one that the next open catches up from. Flushes wait for the loop.
  let mainBehind = null;
  let mainAgain = false;
  function followMain() {
    mainAgain = true;
    if (mainBehind) return;
    mainBehind = (async () => {
      try {
        while (mainAgain) {
          mainAgain = false;
          await flushMain();
        }
      } catch (err) {
        (logger ?? console).warn('Failed to write the main checkpoint', err);
      } finally {
        mainBehind = null;
      }
    })();
  }
  const mainWritten = async () => {
    while (mainBehind) await mainBehind;
  };

  const repository = {
    projectId,
    getState(rev) {
      if (rev === undefined) return composed();
      if (!historyLoaded) throw new Error('Historical repository snapshots require loaded event history');
      const count = Math.min(Math.max(0, Math.floor(Number(rev)) || 0), history.length);
      return replay(history, count);
    },
    getRevision(rev) {
      if (rev === undefined) return revision;
      if (!Number.isFinite(rev)) return revision;
      return Math.min(Math.max(0, Math.floor(rev)), historyLoaded ? history.length : revision);
    },
    async loadEvents() {
      return (await ensureHistory()).map((e) => structuredClone(e));
    },
    async loadState(rev) {
      if (historyMode()) {
        const list = await ensureHistory();
        const count = Math.min(Math.max(0, Math.floor(Number(rev)) || 0), list.length);
        return replay(list, count);
      }
      const target = Math.min(Math.max(0, Math.floor(Number(rev)) || 0), revision);
      const collected = [];
      for await (const page of iterateHistoryPages({ listCommittedAfter })) {
        for (const e of page) {
          if (collected.length >= target) break;
          collected.push(e);
        }
        if (collected.length >= target) break;
      }
      return replay(collected, collected.length);
    },
    subscribe(listener, { emitCurrent = true } = {}) {
      if (typeof listener !== 'function') throw new Error('listener must be a function');
      subscribers.push(listener);
      if (emitCurrent) listener({ repositoryState: composed(), revision });
      return () => {
        const i = subscribers.indexOf(listener);
        if (i >= 0) subscribers.splice(i, 1);
      };
    },
    async setActiveSceneId(sceneId) {
      const id = typeof sceneId === 'string' && sceneId ? sceneId : undefined;
      if (id === activeSceneId && (!id || activeValue !== undefined)) {
        if (id) explicit = true;
        return;
      }
      if (id) {
        const value = await projectScene(id);
        activeSceneId = id;
        activeValue = value;
        explicit = true;
        await overviews.ensureSceneBundle(id);
      } else {
        activeSceneId = undefined;
        activeValue = undefined;
        explicit = true;
      }
      notify();
    },
    async clearActiveSceneId() {
      activeSceneId = undefined;
      activeValue = undefined;
      explicit = true;
      notify();
    },
    getActiveSceneId: () => activeSceneId,
    // Whether `check` is the one the main state passed when it was last
    // loaded, with no scene's lines composed in: then `getState()` is a copy
    // of a state that passed it.
    isStateChecked: (check) => typeof check === 'function' && check === assertState && !(activeSceneId && activeValue),
    // The shown state with the lines of the scenes named (directly or by
    // their sections and lines) put in, shared and checked against it.
    async getContextState({ sceneIds = [], sectionIds = [], lineIds = [] } = {}) {
      const wanted = new Set((sceneIds ?? []).filter((id) => typeof id === 'string' && id));
      for (const sectionId of sectionIds ?? []) {
        const id = sceneOfSection(sectionId);
        if (id) wanted.add(id);
      }
      for (const lineId of lineIds ?? []) {
        const id = await sceneOfLine(lineId);
        if (id) wanted.add(id);
      }
      const values = {};
      for (const id of wanted) if (id !== activeSceneId && sceneExists(id)) values[id] = await loadedScene(id);
      const shownState = composed();
      if (Object.keys(values).length === 0) return shownState;
      return adopt(composeScenesState(shownState, values), shownState);
    },
    getSceneOverview: (sceneId) => overviews.ensureSceneBundle(sceneId),
    loadSceneOverviews: (args) => overviews.loadSceneOverviews(args),
    async addEvent(event) {
      await applyNew([event]);
    },
    async addEvents(events) {
      await applyNew(events ?? []);
    },
    async flushMainCheckpoint() {
      await mainWritten();
      await flushMain();
    },
    /** After a command: a moved checkpoint position is written now, a changed main state behind it. */
    async followMainCheckpoint() {
      if (!mainBehind && persisted && persisted.state === mainState && persisted.checked === checked) {
        await flushMain();
        return;
      }
      followMain();
    },
    async flushMaterializedViews() {
      await mainWritten();
      await views.flushMaterializedViews();
      await writeMainCheckpoint();
      await writeReplayedScenes();
      await overviews.flushSceneOverviews();
    },
    async dispose() {
      overviews.dispose();
      await mainWritten();
      await views.close();
    },
  };
  return repository;
}


