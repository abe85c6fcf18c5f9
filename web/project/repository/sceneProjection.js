// Scene projection: the lines of one scene, rebuilt from history onto the
// main state (which has no lines) and kept as a checkpoint of the scene view.
//
// A scene value is {scenes: {items: {sceneId: scene}}}. A checkpoint is
// current when its lastCommittedId equals the scene's latest relevant
// revision (the revision of its last scene event). A projection must equal
// the scene's slice of a replay of the whole log from empty.
//
// Line events live in the partition of the scene that held their section
// when they were made; a section that changes scene takes its lines along as
// a delete in the old scene's partition and a create in the new one's. So a
// scene's line events, replayed in order, meet the sections they were made
// for as long as the structure they met is the one of today: that holds from
// a start value (checkpoint or bootstrap) when no section of the scene has
// left it since (moved to another scene, deleted, its scene deleted). Then
// the line events alone are replayed onto today's main state (fast). Else
// the scene is replayed exactly: the bootstrap with only this scene's lines,
// then every main event (structure and all) with the scene's line events in
// log order; a main event that fails is left out, as the whole replay leaves
// out a draft that fails.
//
// Replay applies a page of events at once and falls back to one at a time,
// skipping line events whose outcome the state already shows (obsolete); any
// other failure of a line event is logged with a diagnostic record and
// thrown. Cost: one scan of the history for any number of scenes, the
// bootstrap applied at most once, plus a replay of each scene's own line
// events (none when its checkpoint is current); the exact replay also folds
// every main event, once per scene that needs it.

import { isNonEmptyString as isText, isPlainObject } from '../../values/values.js';
import { committedEventToCommand, iterateHistoryPages } from '../../consortine/eventMapping.js';
import {
  HISTORY_PAGE_SIZE, SCENE_VIEW_NAME, SCENE_VIEW_VERSION, findSceneIdByPartition, isScenePartition, scenePartition, storyScenePartition, stripSceneLines,
} from './partitions.js';

const YIELD_EVERY = 128;

export const emptySceneValue = () => ({ scenes: { items: {} } });

export function isValidSceneValue(sceneId, value) {
  if (!isText(sceneId) || !isPlainObject(value)) return false;
  const keys = Object.keys(value);
  if (keys.length !== 1 || keys[0] !== 'scenes' || !isPlainObject(value.scenes) || !isPlainObject(value.scenes.items)) return false;
  const ids = Object.keys(value.scenes.items);
  return ids.length === 0 || (ids.length === 1 && ids[0] === sceneId);
}

/** Scene value of the scene that a partition names, empty when none or a folder. */
export function sceneSlice(state, partition) {
  const sceneId = findSceneIdByPartition(state, partition);
  const scene = sceneId ? state.scenes.items[sceneId] : undefined;
  if (!scene || scene.type === 'folder') return emptySceneValue();
  return { scenes: { items: { [sceneId]: structuredClone(scene) } } };
}

// A frozen scene (a checked document's) is shared, any other copied.
export const sliceById = (state, sceneId) => {
  const scene = state?.scenes?.items?.[sceneId];
  if (!scene || scene.type === 'folder') return emptySceneValue();
  return { scenes: { items: { [sceneId]: Object.isFrozen(scene) ? scene : structuredClone(scene) } } };
};

const EMPTY_LINES = Object.freeze({ items: Object.freeze({}), tree: Object.freeze([]) });

// The scene of the main state with the sections' lines of the scene value
// (shared, not copied); the scene itself when there is nothing to put in.
function sceneWithLines(scene, source) {
  const sections = scene?.sections?.items;
  const sourceSections = source?.sections?.items;
  if (!scene || !source || !isPlainObject(sections) || !isPlainObject(sourceSections)) return scene;
  let copied;
  for (const [sectionId, section] of Object.entries(sections)) {
    if (!Object.hasOwn(sourceSections, sectionId)) continue;
    copied ??= { ...sections };
    copied[sectionId] = { ...section, lines: sourceSections[sectionId]?.lines ?? EMPTY_LINES };
  }
  return copied ? { ...scene, sections: { ...scene.sections, items: copied } } : scene;
}

/**
 * The main state with the scenes' lines put in. Structurally shared: the
 * result holds new objects only on the path to each scene's sections, and
 * shares everything else with the main state and the scene values, so it
 * costs the scenes composed, not the project; neither input is changed.
 */
export function composeScenesState(mainState, values) {
  const items = mainState?.scenes?.items;
  if (!isPlainObject(items)) return mainState;
  let copied;
  for (const [sceneId, value] of Object.entries(values ?? {})) {
    if (!value || !isText(sceneId) || !Object.hasOwn(items, sceneId)) continue;
    const scene = sceneWithLines(items[sceneId], value?.scenes?.items?.[sceneId]);
    if (scene === items[sceneId]) continue;
    copied ??= { ...items };
    copied[sceneId] = scene;
  }
  return copied ? { ...mainState, scenes: { ...mainState.scenes, items: copied } } : mainState;
}

export function composeSceneState(mainState, sceneId, sceneValue) {
  return isText(sceneId) && sceneValue ? composeScenesState(mainState, { [sceneId]: sceneValue }) : mainState;
}

export function findSection(state, sectionId) {
  for (const [sceneId, scene] of Object.entries(state?.scenes?.items ?? {})) {
    const section = scene?.sections?.items?.[sectionId];
    if (section) return { sceneId, scene, section };
  }
  return undefined;
}

export function findLine(state, lineId) {
  for (const [sceneId, scene] of Object.entries(state?.scenes?.items ?? {})) {
    for (const [sectionId, section] of Object.entries(scene?.sections?.items ?? {})) {
      const line = section?.lines?.items?.[lineId];
      if (line) return { sceneId, sectionId, line };
    }
  }
  return undefined;
}

function commandOf(event) {
  try {
    return committedEventToCommand(event) ?? { type: event?.type, payload: event?.payload };
  } catch {
    return { type: event?.type, payload: event?.payload };
  }
}

/** Main-partition commands that can take a section out of its scene. */
export const STRUCTURE_COMMAND_TYPES = Object.freeze(['section.create', 'section.move', 'section.delete', 'scene.delete']);
const STRUCTURE_TYPES = new Set(STRUCTURE_COMMAND_TYPES);
const isMainEvent = (e) => !isScenePartition(e?.partition);
const isLineEvent = (e) => typeof e?.type === 'string' && e.type.startsWith('line.');
/** Whether an event of the main partitions may move or remove sections. */
export const isStructureEvent = (e) => STRUCTURE_TYPES.has(e?.type) && isMainEvent(e);

/**
 * Whether no section that the scene held at `from` (those of `startValue`),
 * or that came into it since, has left it by a later structure event.
 */
function keepsItsSections(structure, sceneId, startValue, from) {
  const members = new Set(Object.keys(startValue?.scenes?.items?.[sceneId]?.sections?.items ?? {}));
  for (const event of structure) {
    if (!(event.committedId > from)) continue;
    const payload = isPlainObject(commandOf(event).payload) ? commandOf(event).payload : {};
    const ids = (list) => (Array.isArray(list) ? list : []);
    if (event.type === 'section.create') {
      if (payload.sceneId === sceneId) members.add(payload.sectionId);
    } else if (event.type === 'section.move') {
      if (!isText(payload.sceneId)) continue;
      if (payload.sceneId === sceneId) members.add(payload.sectionId);
      else if (members.has(payload.sectionId)) return false;
    } else if (event.type === 'section.delete') {
      if (ids(payload.sectionIds).some((id) => members.has(id))) return false;
    } else if (event.type === 'scene.delete') {
      if (ids(payload.sceneIds).includes(sceneId)) return false;
    }
  }
  return true;
}

/** Whether an event belongs to the scene's projection. */
export function isSceneEvent(event, sceneId) {
  const partition = event?.partition;
  if (partition === scenePartition(sceneId)) return true;
  if (partition !== storyScenePartition(sceneId)) return false;
  const type = commandOf(event).type;
  return typeof type === 'string' && (type.startsWith('line.') || type.startsWith('section.'));
}

export function commandFacts(event) {
  const command = commandOf(event);
  const payload = isPlainObject(command.payload) ? command.payload : {};
  let lineId;
  if (typeof payload.lineId === 'string') lineId = payload.lineId;
  else if (Array.isArray(payload.lineIds)) lineId = payload.lineIds.find(isText);
  else if (Array.isArray(payload.lines)) lineId = payload.lines.find((l) => l && l.lineId !== undefined)?.lineId;
  let sectionId;
  if (typeof payload.sectionId === 'string') sectionId = payload.sectionId;
  else if (typeof payload.toSectionId === 'string') sectionId = payload.toSectionId;
  return { command, payload, lineId, sectionId };
}

/** Whether a failed scene event's outcome is already in the state. */
export function isObsoleteFailure(event, error, state) {
  const { command, lineId, sectionId } = commandFacts(event);
  const type = command.type ?? '';
  const message = String(error?.message ?? '');
  const sectionExists = sectionId !== undefined && Boolean(findSection(state, sectionId));
  const lineExists = lineId !== undefined && Boolean(findLine(state, lineId));
  if (type.startsWith('section.')) {
    if (message.includes('payload.sectionId must not already exist')) return type.endsWith('.create') && sectionExists;
    if (message.includes('payload.sectionId must reference an existing section')) return !sectionExists;
    return false;
  }
  if (type.startsWith('line.')) {
    if (message.includes('payload.sectionId must reference an existing section')) return !sectionExists;
    if (message.includes('payload.lineId must reference an existing line') || message.includes('payload.lineIds must reference existing lines')) return !lineExists;
    if (message.includes('payload.lines.lineId must not already exist')) return lineExists;
    return false;
  }
  return false;
}

function locationOf(state, { lineId, sectionId }) {
  const line = lineId !== undefined ? findLine(state, lineId) : undefined;
  const section = sectionId !== undefined ? findSection(state, sectionId) : undefined;
  return {
    line: line ? { sceneId: line.sceneId, sectionId: line.sectionId } : null,
    section: section ? { sceneId: section.sceneId, sectionId } : null,
  };
}

function summary(event, index) {
  const { command, lineId, sectionId } = commandFacts(event);
  return { index, eventId: event?.id, partition: event?.partition, commandType: command.type, lineId, sectionId };
}

function logReplayFailure({ sceneId, index, error, event, working, mainState, initialState, bootstrapValue, history, logger }) {
  const facts = commandFacts(event);
  const main = locationOf(mainState, facts);
  const initial = locationOf(initialState, facts);
  const bootstrap = locationOf(bootstrapValue, facts);
  const lineLifecycle = [];
  const relevantHistory = [];
  (history ?? []).forEach((e, i) => {
    const f = commandFacts(e);
    const p = f.payload;
    if (f.command.type === 'project.create') {
      const seeded = locationOf(p.state, facts);
      if (seeded.line || seeded.section) lineLifecycle.push({ ...summary(e, i), seededLineLocation: seeded.line, seededSectionLocation: seeded.section });
      return;
    }
    const names = [p.lineId, ...(Array.isArray(p.lineIds) ? p.lineIds : []), p.sectionId, ...(Array.isArray(p.sectionIds) ? p.sectionIds : [])];
    if ((facts.lineId !== undefined && names.includes(facts.lineId)) || (facts.sectionId !== undefined && names.includes(facts.sectionId))) {
      lineLifecycle.push(summary(e, i));
    }
    if (i >= index - 8 && i <= index && isSceneEvent(e, sceneId)) relevantHistory.push(summary(e, i));
  });
  const record = {
    sceneId,
    index,
    error: error?.message ?? 'unknown',
    failedEvent: {
      eventId: event?.id,
      partition: event?.partition,
      commandType: facts.command.type,
      lineId: facts.lineId,
      sectionId: facts.sectionId,
      linePresent: facts.lineId !== undefined && Boolean(findLine(working, facts.lineId)),
      sectionPresent: facts.sectionId !== undefined && Boolean(findSection(working, facts.sectionId)),
    },
    mainStateLineLocation: main.line,
    initialWorkingStateLineLocation: initial.line,
    bootstrapProjectionLineLocation: bootstrap.line,
    mainStateSectionLocation: main.section,
    initialWorkingStateSectionLocation: initial.section,
    bootstrapProjectionSectionLocation: bootstrap.section,
    lineLifecycle,
    relevantHistory,
  };
  (logger ?? console).error('[sceneProjection] replay failed', record);
}

/**
 * Applies scene events to a working state: at once, else one by one with the
 * obsolete rule. A batch refused at one event (its `commandIndex`) keeps the
 * rest batched: the events before it are applied as one batch, the refused
 * one alone (skipped when obsolete, else thrown), the events after it as a
 * batch again; so one obsolete event (a section the main state already
 * holds) costs one event of single steps, not a page. A refusal that names
 * no event is decided one by one, as is everything after a prefix batch that
 * fails. Returns the new working state.
 */
function applySceneEvents(working, entries, { reduceEventToState, reduceEventsToState, sceneId, logger, diag, leaveOutMain = false }) {
  const batch = (state, list) => reduceEventsToState({ repositoryState: state, events: list.map((e) => e.event) });
  const one = (state, { event, index }) => {
    try {
      return reduceEventToState ? reduceEventToState({ repositoryState: state, event }) : reduceEventsToState({ repositoryState: state, events: [event] });
    } catch (error) {
      if (leaveOutMain && isMainEvent(event) && !isLineEvent(event)) {
        (logger ?? console).warn('[sceneProjection] left out a main event that does not apply', { sceneId, eventId: event?.id, type: event?.type, error: error?.message });
        return state;
      }
      if (isObsoleteFailure(event, error, state)) {
        (logger ?? console).warn('[sceneProjection] skipped obsolete replay event', { sceneId, eventId: event?.id, partition: event?.partition, error: error?.message });
        return state;
      }
      diag?.({ index, error, event, working: state });
      throw error;
    }
  };
  let state = working;
  let from = 0;
  if (entries.length > 1 && typeof reduceEventsToState === 'function') {
    // The working state checked once (an empty batch returns the engine's own
    // checked copy), not again by every batch tried on it.
    try {
      state = batch(state, []);
    } catch {
      // the batches below meet the same failure
    }
  }
  while (from < entries.length && typeof reduceEventsToState === 'function') {
    const rest = from === 0 ? entries : entries.slice(from);
    let refused;
    try {
      return batch(state, rest);
    } catch (error) {
      refused = error?.details?.commandIndex;
    }
    if (!Number.isInteger(refused) || refused < 0 || refused >= rest.length) break;
    if (refused > 0) {
      try {
        state = batch(state, rest.slice(0, refused));
      } catch {
        break;
      }
    }
    state = one(state, rest[refused]);
    from += refused + 1;
  }
  for (let i = from; i < entries.length; i += 1) state = one(state, entries[i]);
  return state;
}

// Checkpoints through the project store.
export async function loadSceneCheckpoint(store, sceneId) {
  return store.loadMaterializedViewCheckpoint({ viewName: SCENE_VIEW_NAME, partition: scenePartition(sceneId) });
}
/** The stored record of a scene checkpoint ({sceneId, value, lastCommittedId, updatedAt}). */
export const sceneCheckpointRecord = ({ sceneId, value, lastCommittedId, updatedAt = Date.now() }) => ({
  viewName: SCENE_VIEW_NAME, partition: scenePartition(sceneId), viewVersion: SCENE_VIEW_VERSION, lastCommittedId, value, updatedAt,
});
export async function saveSceneCheckpoint(store, sceneId, value, lastCommittedId, updatedAt = Date.now()) {
  await store.saveMaterializedViewCheckpoint(sceneCheckpointRecord({ sceneId, value, lastCommittedId, updatedAt }));
}
/** Scene checkpoints ({sceneId, value, lastCommittedId, updatedAt}) in one write when the store can. */
export async function saveSceneCheckpoints(store, list) {
  if (list.length === 0) return;
  if (list.length === 1 || typeof store.saveMaterializedViewCheckpoints !== 'function') {
    for (const checkpoint of list) await store.saveMaterializedViewCheckpoint(sceneCheckpointRecord(checkpoint));
    return;
  }
  await store.saveMaterializedViewCheckpoints(list.map(sceneCheckpointRecord));
}
/**
 * The scene checkpoints a replay of the whole log gives: for each scene its
 * slice of `state` (the document after `events`, event i being revision i+1)
 * at its latest relevant revision (0 when it has no events of its own). A
 * later projection of the scene starts from here instead of replaying its
 * history or reading the bootstrap.
 */
export function replayedSceneCheckpoints(state, events, updatedAt = Date.now()) {
  const items = state?.scenes?.items;
  if (!isPlainObject(items)) return [];
  const byPartition = new Map();
  for (const [id, scene] of Object.entries(items)) {
    if (!scene || scene.type === 'folder') continue;
    for (const p of [scenePartition(id), storyScenePartition(id)]) byPartition.set(p, [...(byPartition.get(p) ?? []), id]);
  }
  const latest = new Map([...new Set([...byPartition.values()].flat())].map((id) => [id, 0]));
  (events ?? []).forEach((e, i) => {
    for (const id of byPartition.get(e?.partition) ?? []) if (isSceneEvent(e, id)) latest.set(id, i + 1);
  });
  return [...latest].map(([sceneId, lastCommittedId]) => ({ sceneId, value: sliceById(state, sceneId), lastCommittedId, updatedAt }));
}
export async function deleteSceneCheckpoint(store, sceneId) {
  await store.deleteMaterializedViewCheckpoint({ viewName: SCENE_VIEW_NAME, partition: scenePartition(sceneId) });
}

/** The latest relevant revision of a scene over a history source. */
export async function latestSceneRevision({ events, listCommittedAfter }, sceneId) {
  let latest = 0;
  for await (const page of iterateHistoryPages({ events, listCommittedAfter })) {
    for (const e of page) if (isSceneEvent(e, sceneId)) latest = e.committedId;
  }
  return latest;
}

const isCurrentCheckpoint = (checkpoint, sceneId) =>
  Boolean(checkpoint) && isValidSceneValue(sceneId, checkpoint.value) && String(checkpoint.viewVersion) === SCENE_VIEW_VERSION;

/**
 * What loadSceneProjection gives when the scene's checkpoint is current at
 * `latest()` (the scene's latest relevant revision, found without reading
 * its events, asked only when there is a checkpoint) and the scene is in the
 * main state: the checkpoint's value, with no history read. Undefined
 * otherwise, when the projection must decide.
 * @param {{ store: any, mainState: any, sceneId: string, latest: () => Promise<number> }} args
 */
export async function currentSceneValue({ store, mainState, sceneId, latest, onBehind }) {
  const mainScene = mainState?.scenes?.items?.[sceneId];
  if (!isText(sceneId) || !mainScene || mainScene.type === 'folder') return undefined;
  const checkpoint = await loadSceneCheckpoint(store, sceneId);
  if (!isCurrentCheckpoint(checkpoint, sceneId)) return undefined;
  if (checkpoint.lastCommittedId !== (await latest())) {
    // `onBehind` hears of a usable checkpoint that later events have passed
    onBehind?.(checkpoint);
    return undefined;
  }
  return structuredClone(checkpoint.value);
}

// The state the bootstrap event gives, by event (a caller that keeps its
// bootstrap event hands the same one to every projection) and by the
// functions that made it. Only read: projections copy the scene they take.
const bootstrapStates = new WeakMap();
function bootstrapStateOf(bootstrap, args) {
  const { createInitialState, reduceEventToState, reduceEventsToState } = args;
  if (!bootstrap) return createInitialState();
  const known = bootstrapStates.get(bootstrap);
  if (known && known.createInitialState === createInitialState && known.reduceEventToState === reduceEventToState && known.reduceEventsToState === reduceEventsToState) return known.state;
  const state = applySceneEvents(createInitialState(), [{ event: bootstrap, index: bootstrap.committedId - 1 }], { ...args, diag: null });
  bootstrapStates.set(bootstrap, { createInitialState, reduceEventToState, reduceEventsToState, state });
  return state;
}

/**
 * @param {{ store: any, mainState: any, events?: any[], history?: () => any[], listCommittedAfter?: Function,
 *   mainEvents?: () => Promise<any[]> | any[],
 *   createInitialState: () => any, reduceEventToState?: Function, reduceEventsToState?: Function,
 *   sceneId: string, now?: () => number, logger?: Console }} args
 *   `events` holds at least the scenes' events, the bootstrap and the structure events of the
 *   main partitions (`isStructureEvent`); `mainEvents` gives every event of the main partitions,
 *   numbered, for an exact replay (else they are taken from the scan). With `after`, `events`
 *   holds only those after that revision: a scene is projected only when its checkpoint is at
 *   exactly that revision and its line events since apply on today's structure; any other
 *   scene comes back undefined (and nothing is saved for it), for a caller to read it whole.
 */
export async function loadSceneProjection(args) {
  const values = await loadSceneProjections({ ...args, sceneIds: [args.sceneId] });
  return values.get(args.sceneId);
}

/**
 * Projections of several scenes over one scan of the history, with the
 * bootstrap applied once: per scene the same value and checkpoint as
 * `loadSceneProjection`. A caller that writes the checkpoints together with
 * its own hands `saveCheckpoints(list)` (the list saveSceneCheckpoints takes);
 * the projections then return without waiting for any write.
 * @param {Omit<Parameters<typeof loadSceneProjection>[0], 'sceneId'> & { sceneIds: string[], saveCheckpoints?: (list: any[]) => void }} args
 * @returns {Promise<Map<string, any>>}
 */
export async function loadSceneProjections(args) {
  const { store, mainState, events, listCommittedAfter, createInitialState, logger } = args;
  const now = args.now ?? (() => Date.now());
  if (!Array.isArray(events) && typeof listCommittedAfter !== 'function') {
    throw new Error('listCommittedAfter is required when scene projection loads without a full event array');
  }
  const sceneIds = [...new Set((args.sceneIds ?? []).filter(isText))];
  const out = new Map();
  // written together once every scene is projected
  const saves = [];
  if (sceneIds.length === 0) return out;
  const source = Array.isArray(events) ? { events } : { listCommittedAfter };
  const checkpoints = new Map();
  if (sceneIds.length === 1 || typeof store.loadMaterializedViewCheckpoints !== 'function') {
    for (const id of sceneIds) checkpoints.set(id, await loadSceneCheckpoint(store, id));
  } else {
    const rows = await store.loadMaterializedViewCheckpoints({ viewName: SCENE_VIEW_NAME, partitions: sceneIds.map(scenePartition) });
    const byPartition = new Map((rows ?? []).map((r) => [r.partition, r]));
    for (const id of sceneIds) checkpoints.set(id, byPartition.get(scenePartition(id)));
  }

  // Partition tokens are hashes, so a partition may name more than one scene.
  const byPartition = new Map();
  const addPartition = (partition, id) => byPartition.set(partition, [...(byPartition.get(partition) ?? []), id]);
  for (const id of sceneIds) {
    addPartition(scenePartition(id), id);
    addPartition(storyScenePartition(id), id);
  }
  const after = Number.isFinite(args.after) ? args.after : undefined;
  const latest = new Map(sceneIds.map((id) => [id, after ?? 0]));
  // The latest bootstrap that holds each scene: a checkpoint before it does not count.
  const seededAt = new Map();
  const sceneEvents = new Map(sceneIds.map((id) => [id, []]));
  const structure = [];
  const scannedMain = typeof args.mainEvents === 'function' ? null : [];
  let bootstrap = null;
  for await (const page of iterateHistoryPages(source)) {
    for (const e of page) {
      for (const id of byPartition.get(e.partition) ?? []) {
        if (!isSceneEvent(e, id)) continue;
        latest.set(id, e.committedId);
        sceneEvents.get(id).push(e);
      }
      if (isStructureEvent(e)) structure.push(e);
      if (scannedMain && isMainEvent(e)) scannedMain.push(e);
      // A command keeps its event's type, so only the bootstrap needs reading (and not copying).
      if (e?.type === 'project.create') {
        if (!bootstrap) bootstrap = e;
        const items = e.payload?.state?.scenes?.items;
        if (isPlainObject(items)) for (const id of sceneIds) if (Object.hasOwn(items, id)) seededAt.set(id, e.committedId);
      }
    }
  }

  let bootstrapState;
  const bootstrapped = () => {
    if (!bootstrapState) bootstrapState = bootstrapStateOf(bootstrap, args);
    return bootstrapState;
  };
  // The record of a failed replay numbers events by their place in the whole
  // history, which a caller handing in only some events gives as `history()`.
  const fullHistory = () => (typeof args.history === 'function' ? args.history() : Array.isArray(events) ? events : null);
  let mainList;
  const allMain = async () => {
    mainList ??= scannedMain ?? [...(await args.mainEvents())].sort((a, b) => a.committedId - b.committedId);
    return mainList;
  };

  /** The scene's slice of the bootstrap, every main event and its line events, in log order. */
  async function exactReplay(sceneId, diag) {
    // The bootstrap is already folded in, whichever copy of it the main events hold.
    const seen = new Set(bootstrap ? [bootstrap.committedId] : []);
    const merged = [];
    for (const e of [...(await allMain()), ...sceneEvents.get(sceneId).filter((x) => !isMainEvent(x))]) {
      if (seen.has(e.committedId)) continue;
      seen.add(e.committedId);
      merged.push(e);
    }
    merged.sort((a, b) => a.committedId - b.committedId);
    let working = stripSceneLines(bootstrapped(), new Set([sceneId]));
    for (let i = 0; i < merged.length; i += HISTORY_PAGE_SIZE) {
      const entries = merged.slice(i, i + HISTORY_PAGE_SIZE).map((e) => ({ event: e, index: e.committedId - 1 }));
      working = applySceneEvents(working, entries, { ...args, sceneId, diag, leaveOutMain: true });
      if (Math.floor((i + entries.length) / YIELD_EVERY) > Math.floor(i / YIELD_EVERY)) await new Promise((r) => setTimeout(r, 0));
    }
    return sliceById(working, sceneId);
  }

  for (const sceneId of sceneIds) {
    const checkpoint = checkpoints.get(sceneId);
    const mainScene = mainState?.scenes?.items?.[sceneId];
    if (!mainScene || mainScene.type === 'folder') {
      if (checkpoint) await deleteSceneCheckpoint(store, sceneId);
      out.set(sceneId, emptySceneValue());
      continue;
    }
    const usable = isCurrentCheckpoint(checkpoint, sceneId);
    if (usable && checkpoint.lastCommittedId === latest.get(sceneId)) {
      out.set(sceneId, structuredClone(checkpoint.value));
      continue;
    }
    let startRevision = 0;
    let startValue;
    // A checkpoint holds every event up to its revision, the bootstrap's too.
    if (usable && !(seededAt.get(sceneId) > checkpoint.lastCommittedId)) {
      startRevision = checkpoint.lastCommittedId;
      startValue = checkpoint.value;
    } else {
      startValue = sliceById(bootstrapped(), sceneId);
    }
    const fast = keepsItsSections(structure, sceneId, startValue, startRevision);
    if (after !== undefined && !(fast && usable && startRevision === after)) {
      out.set(sceneId, undefined);
      continue;
    }
    // Structure is today's on the fast path: only the line events are replayed.
    const pending = fast ? sceneEvents.get(sceneId).filter((e) => e.committedId > startRevision && isLineEvent(e)) : [];
    let result;
    const diagOn = (initialWorking) => ({ index, error, event, working: w }) =>
      logReplayFailure({ sceneId, index, error, event, working: w, mainState, initialState: initialWorking, bootstrapValue: startValue, history: fullHistory() ?? [], logger });
    if (!fast) {
      result = await exactReplay(sceneId, diagOn(startValue));
    } else if (pending.length === 0) {
      // Nothing to replay: only this scene takes part, so the rest of the main state is not copied.
      result = sliceById(composeSceneState({ scenes: { items: { [sceneId]: mainScene } } }, sceneId, startValue), sceneId);
    } else {
      // adopted as checked against the main state: the replay's first batch
      // then checks this scene's lines, not the project
      const compose = composeSceneState(mainState, sceneId, startValue);
      const initialWorking = typeof args.adoptState === 'function' ? args.adoptState(compose, mainState) : compose;
      let working = initialWorking;
      const diag = diagOn(initialWorking);
      for (let i = 0; i < pending.length; i += HISTORY_PAGE_SIZE) {
        const entries = pending.slice(i, i + HISTORY_PAGE_SIZE).map((e) => ({ event: e, index: e.committedId - 1 }));
        working = applySceneEvents(working, entries, { ...args, sceneId, diag });
        if (Math.floor((i + entries.length) / YIELD_EVERY) > Math.floor(i / YIELD_EVERY)) await new Promise((r) => setTimeout(r, 0));
      }
      result = sliceById(working, sceneId);
    }
    saves.push({ sceneId, value: result, lastCommittedId: latest.get(sceneId), updatedAt: now() });
    out.set(sceneId, structuredClone(result));
  }
  if (typeof args.saveCheckpoints === 'function') {
    if (saves.length > 0) args.saveCheckpoints(saves);
  } else {
    await saveSceneCheckpoints(store, saves);
  }
  return out;
}

/**
 * New line events for an already projected scene, applied to `composed` (the
 * main state with the scene's lines in, as composeSceneState gives it; a
 * checked document keeps the engine on its shared path). Returns the next
 * composed state.
 */
export function applySceneEventsToComposed({ composed, mainState, sceneValue, sceneId, events, reduceEventsToState, reduceEventToState, logger }) {
  const entries = (events ?? []).filter((e) => isSceneEvent(e, sceneId)).map((e, i) => ({ event: e, index: i }));
  if (entries.length === 0) return composed;
  const diag = ({ index, error, event, working }) =>
    logReplayFailure({ sceneId, index, error, event, working, mainState, initialState: composed, bootstrapValue: sceneValue, history: events, logger });
  const reduceOne = reduceEventToState ?? ((a) => reduceEventsToState({ repositoryState: a.repositoryState, events: [a.event] }));
  return applySceneEvents(composed, entries, { reduceEventToState: reduceOne, reduceEventsToState, sceneId, logger, diag });
}

/** New line events for an already projected scene. */
export function applySceneEventsToValue(args) {
  const composed = composeSceneState(args.mainState, args.sceneId, args.sceneValue);
  return sliceById(applySceneEventsToComposed({ ...args, composed }), args.sceneId);
}
