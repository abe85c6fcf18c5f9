// Scene overviews: a small summary per scene (name, position, sections and
// the scenes each section leads to) for the scene map, built from the
// projected lines and kept as checkpoints. Committed events mark overviews
// stale; writes are gathered and persisted 1000 ms after the first change.
// Many built in one pass (a map's first open) have nothing more to gather:
// they are written on the next turn, after the caller has shown them, in one
// write with the scene checkpoints their projections gave, so the projections
// wait for no write and the next open reads both.
//
// Within an open, each overview built or read is also kept in memory, frozen,
// until an event that can change it arrives: one in its scene's partitions, a
// main event naming its scene, one that moves sections or lines between
// scenes, and, for an overview that looked beyond its scene, a change of the
// scenes (a section reset) or of the layouts and controls (their bindings).
// A map opened again, or refreshed after one scene changed, rebuilds what
// changed and reads no history or checkpoint for the rest.

import { deepFreeze, isPlainObject } from '../../values/values.js';
import { iterateHistoryPages } from '../../consortine/eventMapping.js';
import { getPayloadActions, normalizeLineActions } from '../model/index.js';
import {
  MAIN_PARTITION, OVERVIEW_MAIN_COMMAND_TYPES, OVERVIEW_VIEW_NAME, OVERVIEW_VIEW_VERSION, SCENE_PREFIX, STORY_SCENE_PREFIX,
  findSceneIdByPartition, isStoryScenePartition, partitionToken, scenePartition, storyScenePartition,
} from './partitions.js';
import { composeSceneState, sceneCheckpointRecord } from './sceneProjection.js';


const FLUSH_DELAY_MS = 1000;
const BINDING_EVENTS = ['click', 'rightClick', 'scrollUp', 'scrollDown'];

function flattenTree(collection) {
  const out = [];
  const walk = (nodes) => {
    for (const node of nodes ?? []) {
      if (!node || typeof node.id !== 'string') continue;
      out.push(node.id);
      walk(node.children);
    }
  };
  walk(collection?.tree);
  return out;
}

function sceneOfSection(state, sectionId) {
  for (const [sceneId, scene] of Object.entries(state?.scenes?.items ?? {})) {
    if (scene?.sections?.items && Object.hasOwn(scene.sections.items, sectionId)) return sceneId;
  }
  return undefined;
}

/**
 * Scene ids a value can lead to; never looks inside "when" conditions.
 * `uses.sections` is set when the answer read other scenes' sections.
 */
export function collectTargets(value, state, out = [], uses = undefined) {
  const add = (id) => {
    if (typeof id === 'string' && id.length > 0 && !out.includes(id)) out.push(id);
  };
  const walk = (v, key) => {
    if (Array.isArray(v)) {
      v.forEach((x) => walk(x, undefined));
      return;
    }
    if (!isPlainObject(v)) return;
    if (key === 'sectionTransition') add(v.sceneId);
    if (key === 'resetStoryAtSection' && typeof v.sectionId === 'string') {
      if (uses) uses.sections = true;
      add(sceneOfSection(state, v.sectionId));
    }
    for (const [k, child] of Object.entries(v)) {
      if (k === 'when') continue;
      walk(child, k);
    }
  };
  walk(value, undefined);
  return out;
}

function linesOf(section) {
  if (Array.isArray(section?.lines)) return section.lines;
  const lines = section?.lines;
  return flattenTree(lines).map((id) => lines.items?.[id]).filter(Boolean);
}

function bindingActions(binding) {
  try {
    return getPayloadActions(binding);
  } catch {
    return undefined;
  }
}

function sectionTargets(state, section, uses) {
  const targets = [];
  let overlay = false;
  for (const line of linesOf(section)) {
    let actions;
    try {
      actions = normalizeLineActions(line?.actions ?? {});
    } catch {
      actions = line?.actions ?? {};
    }
    if (!isPlainObject(actions)) continue;
    if (actions.pushOverlay !== undefined || actions.popOverlay !== undefined) overlay = true;
    collectTargets(actions, state, targets, uses);
    for (const item of actions.choice?.items ?? []) collectTargets(item?.events?.click?.actions, state, targets, uses);
    for (const kind of ['background', 'control']) {
      const action = actions[kind];
      if (!isPlainObject(action) || typeof action.resourceId !== 'string') continue;
      if (uses) uses.resources = true;
      const lookIn = action.resourceType === 'control' ? ['controls'] : action.resourceType === 'layout' ? ['layouts'] : ['layouts', 'controls'];
      const item = lookIn.map((c) => state?.[c]?.items?.[action.resourceId]).find(Boolean);
      for (const element of Object.values(item?.elements?.items ?? {})) {
        for (const event of BINDING_EVENTS) {
          const binding = element?.[event];
          if (binding === undefined) continue;
          collectTargets(bindingActions(binding), state, targets, uses);
        }
      }
    }
  }
  return { targets, overlay };
}

/**
 * The overview record of a scene in a state that holds its lines, or of
 * `scene` (the scene with its lines) over a state without them. `uses`
 * learns what else it read: other scenes' sections, layouts or controls.
 */
export function buildSceneOverview(state, sceneId, scene = state?.scenes?.items?.[sceneId], uses = undefined) {
  if (typeof sceneId !== 'string' || !sceneId) return undefined;
  if (!scene || scene.type === 'folder') return undefined;
  const initialSceneId = state?.story?.initialSceneId;
  const sections = [];
  const outgoing = [];
  let position = 0;
  for (const sectionId of flattenTree(scene.sections)) {
    const section = scene.sections?.items?.[sectionId];
    if (!section || section.type === 'folder') continue;
    position += 1;
    const { targets, overlay } = sectionTargets(state, section, uses);
    targets.forEach((t) => {
      if (!outgoing.includes(t)) outgoing.push(t);
    });
    sections.push({
      sectionId,
      name: typeof section.name === 'string' && section.name ? section.name : `Section ${position}`,
      outgoingSceneIds: targets,
      isDeadEnd: targets.length === 0 && !overlay && !targets.includes(initialSceneId),
    });
  }
  return {
    sceneId,
    name: typeof scene.name === 'string' && scene.name ? scene.name : `Scene ${sceneId}`,
    position: isPlainObject(scene.position) ? structuredClone(scene.position) : { x: 0, y: 0 },
    outgoingSceneIds: outgoing,
    sections,
  };
}

function toScenePartitionForm(partition) {
  if (typeof partition === 'string' && partition.startsWith(SCENE_PREFIX)) return partition;
  if (typeof partition === 'string' && partition.startsWith(STORY_SCENE_PREFIX)) return SCENE_PREFIX + partitionToken(partition);
  return scenePartition(partition);
}

/**
 * @param {{ store: any, listCommittedAfter: Function, now?: () => number, logger?: Console,
 *   getMainState: () => any, getActiveSceneId: () => string | undefined,
 *   getActiveSceneValue: () => any, loadSceneProjection: (sceneId: string) => Promise<any>,
 *   loadSceneProjections?: (sceneIds: string[], o: { saveCheckpoints: (list: any[]) => void }) => Promise<Map<string, any>>,
 *   overviewRevisions?: (sceneIds: string[]) => Promise<Map<string, number> | null> }} deps
 *   `overviewRevisions` answers what a scan of the history would (null: scan).
 */
export function createSceneOverviewRuntime(deps) {
  const now = deps.now ?? (() => Date.now());
  const logger = deps.logger ?? console;
  /** sceneId → {value, lastCommittedId} */
  let saves = new Map();
  /** list of {sceneId?, partition?} */
  let deletions = [];
  /** scene checkpoints handed over by the projections, written with the overviews */
  let sceneSaves = [];
  let timer = null;
  let chain = Promise.resolve();
  let lastFailure = null;
  /** sceneId → {overview (frozen), sections, resources: whether it read other scenes' sections, layouts or controls} */
  const memo = new Map();

  function remember(sceneId, overview, uses) {
    memo.set(sceneId, { overview, sections: uses.sections === true, resources: uses.resources === true });
  }
  const recalled = (sceneId) => memo.get(sceneId)?.overview;
  const forgetToken = (partition) => {
    const token = partitionToken(partition);
    if (token === undefined) return;
    for (const id of memo.keys()) if (partitionToken(scenePartition(id)) === token) memo.delete(id);
  };
  const forgetWhere = (test) => {
    for (const [id, kept] of memo) if (test(kept)) memo.delete(id);
  };
  const named = (payload) => [payload?.sceneId, ...(Array.isArray(payload?.sceneIds) ? payload.sceneIds : [])].filter((id) => typeof id === 'string');
  // What a committed event can have changed among the kept overviews.
  function forgetFor(e) {
    const type = typeof e.type === 'string' ? e.type : '';
    if (e.partition !== MAIN_PARTITION) {
      forgetToken(e.partition);
      if (isStoryScenePartition(e.partition)) forgetWhere((kept) => kept.sections);
      return;
    }
    if (!OVERVIEW_MAIN_COMMAND_TYPES.has(type)) return;
    if (type === 'story.update') return; // an overview reads no story field that changes it
    if (type === 'scene.update' || type === 'scene.move' || type === 'scene.create') {
      for (const id of named(e.payload)) memo.delete(id);
      forgetWhere((kept) => kept.sections);
    } else if (type.startsWith('layout.') || type.startsWith('control.')) {
      forgetWhere((kept) => kept.resources);
    } else {
      memo.clear();
    }
  }

  /** Latest revision touching each scene's overview, over one scan of the history. */
  async function overviewRevisions(sceneIds) {
    const given = await deps.overviewRevisions?.(sceneIds);
    if (given) return given;
    const byPartition = new Map();
    const add = (partition, id) => byPartition.set(partition, [...(byPartition.get(partition) ?? []), id]);
    for (const id of sceneIds) {
      add(scenePartition(id), id);
      add(storyScenePartition(id), id);
    }
    const latest = new Map(sceneIds.map((id) => [id, 0]));
    let main = 0;
    for await (const page of iterateHistoryPages({ listCommittedAfter: deps.listCommittedAfter })) {
      for (const e of page) {
        if (e.partition === MAIN_PARTITION && OVERVIEW_MAIN_COMMAND_TYPES.has(e.type)) main = e.committedId;
        for (const id of byPartition.get(e.partition) ?? []) latest.set(id, e.committedId);
      }
    }
    for (const [id, revision] of latest) if (main > revision) latest.set(id, main);
    return latest;
  }
  const overviewRevision = async (sceneId) => (await overviewRevisions([sceneId])).get(sceneId);

  function startTimer(delay = FLUSH_DELAY_MS) {
    if (timer && delay > 0) return;
    if (timer) clearTimeout(timer);
    timer = setTimeout(() => {
      timer = null;
      flush();
    }, delay);
  }

  function queueSave(sceneId, value, lastCommittedId) {
    saves.set(sceneId, { value, lastCommittedId });
    const p = scenePartition(sceneId);
    deletions = deletions.filter((d) => !(d.partition !== undefined && toScenePartitionForm(d.partition) === p));
    startTimer();
  }
  function queueDeleteScene(sceneId) {
    saves.delete(sceneId);
    deletions.push({ sceneId });
    startTimer();
  }
  function queueDeletePartition(partition) {
    deletions.push({ partition });
    startTimer();
  }

  function flush() {
    const pendingDeletes = deletions;
    const pendingSaves = saves;
    const pendingScenes = sceneSaves;
    deletions = [];
    saves = new Map();
    sceneSaves = [];
    if (pendingDeletes.length === 0 && pendingSaves.size === 0 && pendingScenes.length === 0) return chain;
    chain = chain.then(async () => {
      try {
        for (const d of pendingDeletes) {
          const partition = d.sceneId !== undefined ? scenePartition(d.sceneId) : toScenePartitionForm(d.partition);
          await deps.store.deleteMaterializedViewCheckpoint({ viewName: OVERVIEW_VIEW_NAME, partition });
        }
        const list = pendingScenes.map(sceneCheckpointRecord);
        for (const [sceneId, { value, lastCommittedId }] of pendingSaves) {
          list.push({
            viewName: OVERVIEW_VIEW_NAME,
            partition: scenePartition(sceneId),
            viewVersion: OVERVIEW_VIEW_VERSION,
            lastCommittedId,
            value,
            updatedAt: now(),
          });
        }
        // one write for many (a map's first open builds every overview)
        if (list.length > 1 && typeof deps.store.saveMaterializedViewCheckpoints === 'function') await deps.store.saveMaterializedViewCheckpoints(list);
        else for (const checkpoint of list) await deps.store.saveMaterializedViewCheckpoint(checkpoint);
      } catch (err) {
        logger.warn('Failed to persist scene overview checkpoints:', err);
        lastFailure = err;
      }
    });
    return chain;
  }

  const exists = (sceneId) => {
    const scene = deps.getMainState()?.scenes?.items?.[sceneId];
    return Boolean(scene && scene.type !== 'folder');
  };
  const activeLoaded = (sceneId) => sceneId === deps.getActiveSceneId() && deps.getActiveSceneValue() !== undefined;

  // Only the scene itself is copied to hold its lines; the overview reads the rest of the main state as it is.
  function overviewOf(sceneId, value, revision) {
    const mainState = deps.getMainState();
    const scene = composeSceneState({ scenes: { items: { [sceneId]: mainState?.scenes?.items?.[sceneId] } } }, sceneId, value).scenes.items[sceneId];
    const uses = { sections: false, resources: false };
    const overview = buildSceneOverview(mainState, sceneId, scene, uses);
    if (!overview) {
      queueDeleteScene(sceneId);
      return undefined;
    }
    deepFreeze(overview);
    queueSave(sceneId, overview, revision);
    remember(sceneId, overview, uses);
    return overview;
  }

  // A checkpoint's value, kept for the rest of the open as if it had read beyond its scene (it may have).
  function fromCheckpoint(sceneId, checkpoint) {
    const overview = deepFreeze(checkpoint.value);
    remember(sceneId, overview, { sections: true, resources: true });
    return overview;
  }

  async function rebuild(sceneId, checkpoint) {
    if (!exists(sceneId)) {
      if (checkpoint) queueDeleteScene(sceneId);
      return undefined;
    }
    const value = activeLoaded(sceneId) ? deps.getActiveSceneValue() : await deps.loadSceneProjection(sceneId);
    return overviewOf(sceneId, value, await overviewRevision(sceneId));
  }

  const isCurrent = (checkpoint, revision) =>
    Boolean(checkpoint) && String(checkpoint.viewVersion) === OVERVIEW_VIEW_VERSION && checkpoint.lastCommittedId === revision;

  async function ensure(sceneId, checkpoint) {
    if (!exists(sceneId)) {
      if (checkpoint) queueDeleteScene(sceneId);
      return undefined;
    }
    if (activeLoaded(sceneId)) return rebuild(sceneId, checkpoint);
    const kept = recalled(sceneId);
    if (kept) return kept;
    if (isCurrent(checkpoint, await overviewRevision(sceneId))) return fromCheckpoint(sceneId, checkpoint);
    return rebuild(sceneId, checkpoint);
  }

  // Many scenes at once: those kept since they were built cost a comparison;
  // for the others one history scan for their revisions and one projection pass for the stale ones.
  async function ensureMany(ids, checkpointOf) {
    const found = new Map();
    const open = [];
    for (const id of ids) {
      const kept = exists(id) && !activeLoaded(id) ? recalled(id) : undefined;
      if (kept) found.set(id, kept);
      else open.push(id);
    }
    if (open.length === 0) return found;
    const revisions = await overviewRevisions(open);
    const stale = [];
    for (const id of open) {
      const checkpoint = await checkpointOf(id);
      if (!exists(id)) {
        if (checkpoint) queueDeleteScene(id);
      } else if (activeLoaded(id)) {
        found.set(id, overviewOf(id, deps.getActiveSceneValue(), revisions.get(id)));
      } else if (isCurrent(checkpoint, revisions.get(id))) {
        found.set(id, fromCheckpoint(id, checkpoint));
      } else {
        stale.push(id);
      }
    }
    if (stale.length > 0) {
      const values = typeof deps.loadSceneProjections === 'function'
        ? await deps.loadSceneProjections(stale, { saveCheckpoints: (list) => sceneSaves.push(...list) })
        : await (async () => {
          const m = new Map();
          for (const id of stale) m.set(id, await deps.loadSceneProjection(id));
          return m;
        })();
      for (const id of stale) found.set(id, overviewOf(id, values.get(id), revisions.get(id)));
      if (stale.length > 1) startTimer(0);
    }
    return found;
  }

  return {
    async ensureSceneBundle(sceneId) {
      const checkpoint = await deps.store.loadMaterializedViewCheckpoint({ viewName: OVERVIEW_VIEW_NAME, partition: scenePartition(sceneId) });
      return ensure(sceneId, checkpoint);
    },
    async loadSceneOverviews({ sceneIds } = {}) {
      const ids = (sceneIds ?? []).filter((id) => typeof id === 'string' && id.length > 0);
      const out = {};
      if (ids.length === 0) return out;
      // the checkpoints are read only for scenes not kept since they were built
      let byPartition;
      const checkpointOf = async (id) => {
        if (!byPartition) {
          const wanted = ids.filter((x) => !memo.has(x) || activeLoaded(x)).map(scenePartition);
          const rows = wanted.length > 0 ? await deps.store.loadMaterializedViewCheckpoints({ viewName: OVERVIEW_VIEW_NAME, partitions: wanted }) : [];
          byPartition = new Map((rows ?? []).map((r) => [r.partition, r]));
        }
        return byPartition.get(scenePartition(id));
      };
      const found = await ensureMany(ids, checkpointOf);
      for (const id of ids) {
        const overview = found.get(id);
        if (overview) out[id] = overview;
      }
      return out;
    },
    async handleCommittedEvents(events) {
      const activeId = deps.getActiveSceneId();
      const mainState = deps.getMainState();
      let mainChanged = false;
      const rebuildActive = { value: false };
      const partitions = [];
      for (const e of events ?? []) {
        if (typeof e?.partition !== 'string' || !e.partition) continue;
        forgetFor(e);
        if (e.partition === MAIN_PARTITION) {
          if (OVERVIEW_MAIN_COMMAND_TYPES.has(e.type)) {
            mainChanged = true;
            if (activeId) rebuildActive.value = true;
          }
          continue;
        }
        if (activeId && findSceneIdByPartition(mainState, e.partition) === activeId) {
          rebuildActive.value = true;
          continue;
        }
        if (e.partition.startsWith(STORY_SCENE_PREFIX) || e.partition.startsWith(SCENE_PREFIX)) partitions.push(e.partition);
      }
      if (mainChanged) {
        for (const [id, scene] of Object.entries(mainState?.scenes?.items ?? {})) {
          if (id !== activeId && scene?.type !== 'folder') queueDeleteScene(id);
        }
      }
      partitions.forEach(queueDeletePartition);
      if (rebuildActive.value && activeId) await rebuild(activeId, undefined);
    },
    async flushSceneOverviews() {
      if (timer) {
        clearTimeout(timer);
        timer = null;
      }
      lastFailure = null;
      await flush();
      await chain;
      if (lastFailure) {
        const err = lastFailure;
        lastFailure = null;
        throw err;
      }
    },
    /** Forgets every overview kept in memory (the history was read again). */
    forgetSceneOverviews() {
      memo.clear();
    },
    clearSceneOverview(sceneId) {
      memo.delete(sceneId);
      saves.delete(sceneId);
      deletions = deletions.filter((d) => d.sceneId !== sceneId);
      chain = chain.then(() =>
        deps.store.deleteMaterializedViewCheckpoint({ viewName: OVERVIEW_VIEW_NAME, partition: scenePartition(sceneId) }).catch((err) => logger.warn('Failed to persist scene overview checkpoints:', err)),
      );
      return chain;
    },
    clearAllSceneOverviews() {
      const ids = Object.keys(deps.getMainState()?.scenes?.items ?? {});
      return Promise.all(ids.map((id) => this.clearSceneOverview(id)));
    },
    dispose() {
      if (timer) clearTimeout(timer);
      timer = null;
    },
  };
}
