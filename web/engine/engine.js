// The engine facade: builds the system store at `init`, binds and
// dispatches action objects, drains pending effects to the host's callback
// and keeps the persistent-animation sessions that let animations go on
// across renders. Synchronous and re-entrant; no clock of its own beyond
// Date.now for session times.
import { parseAndRender } from '../framework/mortise/index.js';
import { buildInitialState, createSystemStore, DISPATCHABLE } from './store.js';
import { buildRenderState } from './renderState.js';
import { keepUnchangedParts } from './handOver.js';
import { createVariableReader, pickConditionalBranch } from './variables.js';
import { selectRuntime } from './runtime.js';
import { animationDuration, animationKey } from './animations.js';
import { copy, hasOwn, isObject } from './util.js';
import { deepFreeze } from '../values/values.js';

/** Keys left as written, by the action (or presentation key) that holds them. */
const UNBOUND = {
  conditional: ['branches'],
  updateProjectData: ['projectData'],
  showConfirmDialog: ['confirmActions', 'cancelActions'],
  form: ['submitActions', 'cancelActions'],
  submitForm: ['actions'],
  cancelForm: ['actions'],
};

function walk(value, holder, visit) {
  if (typeof value === 'string') return visit(value);
  if (Array.isArray(value)) return value.map((v) => walk(v, holder, visit));
  if (!isObject(value)) return value;
  const out = {};
  for (const [key, v] of Object.entries(value)) {
    out[key] = UNBOUND[holder]?.includes(key) ? v : walk(v, key, visit);
  }
  return out;
}

function bindEvent(text, eventContext) {
  if (text !== '_event' && !text.startsWith('_event.')) return text;
  if (!eventContext || !hasOwn(eventContext, '_event')) {
    throw new Error(text === '_event' ? 'Action template binding "_event" requires event context "_event".' : `Action template binding "${text}" requires event context "_event".`);
  }
  if (text === '_event') return eventContext._event;
  let cur = eventContext._event;
  for (const step of text.slice('_event.'.length).split('.')) {
    if (cur === null || typeof cur !== 'object' || !(step in cur)) throw new Error(`Action template binding "${text}" could not be resolved from "_event".`);
    cur = cur[step];
  }
  return cur;
}

/** Whether dispatching `name` binds its payload: only actions that then run do. */
export const bindsPayload = (name) => name === 'conditional' || DISPATCHABLE.has(name);

// Keys whose object is an actions map run later (a branch taken, a choice or
// a dialog button clicked); the check below looks into them too.
const NESTED_ACTIONS = /^(actions|confirmActions|cancelActions|submitActions)$/;

function nestedActionMaps(value, out) {
  if (Array.isArray(value)) for (const v of value) nestedActionMaps(v, out);
  else if (isObject(value)) {
    for (const [key, v] of Object.entries(value)) {
      if (NESTED_ACTIONS.test(key) && isObject(v)) out.push(v);
      nestedActionMaps(v, out);
    }
  }
  return out;
}

/**
 * The first line of the story whose actions the engine cannot bind (a text of
 * an action that runs is no valid template), or null. Event data and
 * variables are only known at play time: "_event" references are left out and
 * placeholders read empty data, so only texts that fail whatever the data
 * are reported.
 * @param {object} projectData the engine's project data
 * @returns {null | {sceneId: string, sceneName: string, sectionId: string, sectionName: string, lineNumber: number, lineId: string, reason: string}}
 */
export function findUnrenderableLine(projectData) {
  const data = { variables: {}, runtime: {} };
  const visit = (text) => (text === '_event' || text.startsWith('_event.') ? text : parseAndRender(text, data));
  const check = (actions) => {
    for (const [name, payload] of Object.entries(actions)) if (bindsPayload(name)) walk({ [name]: payload }, null, visit);
  };
  for (const [sceneId, scene] of Object.entries(projectData?.story?.scenes ?? {})) {
    for (const [sectionId, section] of Object.entries(scene?.sections ?? {})) {
      const lines = Array.isArray(section?.lines) ? section.lines : [];
      for (let i = 0; i < lines.length; i += 1) {
        const actions = lines[i]?.actions;
        if (!isObject(actions)) continue;
        try {
          for (const map of [actions, ...nestedActionMaps(actions, [])]) check(map);
        } catch (error) {
          return {
            sceneId, sceneName: String(scene?.name ?? sceneId), sectionId, sectionName: String(section?.name ?? sectionId),
            lineNumber: i + 1, lineId: String(lines[i]?.id ?? ''), reason: error?.message ?? String(error),
          };
        }
      }
    }
  }
  return null;
}

// The line changes of a section go out after every repaint of the editor's
// preview, one record per line: each summary and state is handed as a frozen
// copy made once, the same copy for as long as the fold keeps its object (the
// folds of unchanged frozen lines do), so a long section is not copied whole
// for every repaint. A record is the same frozen object while its id and
// copies are, and the list is frozen, so a store that freezes what it is
// given, and a reader comparing records, walks only the records that changed.
const frozenCopies = new WeakMap();
const handedRecords = new WeakMap();

function frozenCopyOf(value) {
  if (value === null || typeof value !== 'object') return value;
  let out = frozenCopies.get(value);
  if (out === undefined) {
    out = deepFreeze(copy(value));
    frozenCopies.set(value, out);
  }
  return out;
}

function handedLineChanges(result) {
  const lines = (Array.isArray(result?.lines) ? result.lines : []).map((record) => {
    const changes = frozenCopyOf(record.changes);
    const withState = hasOwn(record, 'presentationState');
    const presentationState = withState ? frozenCopyOf(record.presentationState) : undefined;
    const known = changes !== null && typeof changes === 'object' ? handedRecords.get(changes) : undefined;
    if (known && known.id === record.id && hasOwn(known, 'presentationState') === withState && known.presentationState === presentationState) return known;
    const out = { id: record.id, changes };
    if (withState) out.presentationState = presentationState;
    Object.freeze(out);
    if (changes !== null && typeof changes === 'object') handedRecords.set(changes, out);
    return out;
  });
  return Object.freeze({ lines: Object.freeze(lines) });
}

const SESSION_RESTORING = new Set(['loadSlot', 'rollbackByOffset', 'rollbackToLine']);
const SESSION_RESETTING = new Set(['resetStoryAtSection', 'updateProjectData']);

/**
 * @param {{handlePendingEffects: (effects: {name: string, payload?: unknown}[]) => void, now?: () => number}} options
 */
export function createEngine({ handlePendingEffects, now = () => Date.now() } = {}) {
  let store = null;
  // what `init` was given besides the project data, for `follow`
  let initialGlobal = {};
  let renderCounter = 0;
  // the last render state built: parts of the next one equal to it keep its objects
  let lastRenderState = null;
  let namespace = null;
  let activeSessions = new Map();
  let restoredSessions = new Map();
  const builds = new Map();

  const requireStore = () => {
    if (!store) throw new Error('Engine is not initialised; call init first.');
    return store;
  };

  const drain = () => {
    const s = requireStore();
    while (s.state.global.pendingEffects.length) {
      const batch = copy(s.state.global.pendingEffects);
      s.clearPendingEffects();
      try {
        handlePendingEffects?.(batch);
      } catch (error) {
        s.setPendingEffects(batch);
        throw error;
      }
    }
  };

  const templateData = (eventContext) => {
    const state = requireStore().state;
    const reader = createVariableReader(state);
    const base = { variables: reader.getView(), runtime: selectRuntime(state) };
    if (!eventContext) return base;
    if (hasOwn(eventContext, 'event')) throw new Error('eventContext key "event" is no longer supported. Use "_event".');
    const out = {};
    for (const [k, v] of Object.entries(eventContext)) if (k !== '_event') out[k] = v;
    out._event = eventContext._event;
    return { ...out, ...base };
  };

  const unexpired = (map, t) => new Map([...map].filter(([, s]) => s.expiresAt > t));

  const runStoreAction = (name, payload) => {
    if (SESSION_RESTORING.has(name)) restoredSessions = unexpired(activeSessions, now());
    if (SESSION_RESETTING.has(name)) restoredSessions = new Map();
    if (SESSION_RESTORING.has(name) || SESSION_RESETTING.has(name)) activeSessions = new Map();
    return requireStore().run(name, payload);
  };

  // One walk does both bindings: a string naming event data is replaced by
  // that data, every other string is rendered as a template. Event data
  // (text the player typed, for one) is never itself parsed as a template.
  const bind = (name, payload, eventContext) => {
    const data = templateData(eventContext);
    const visit = (text) => (text === '_event' || text.startsWith('_event.') ? bindEvent(text, eventContext) : parseAndRender(text, data));
    return walk({ [name]: payload }, null, visit)[name];
  };

  const dispatch = (actions, eventContext, options = {}) => {
    if (!isObject(actions)) return;
    for (const [name, rawPayload] of Object.entries(actions)) {
      // Presentation keys (dialogue, choice, ...) hold what the author typed and
      // are read from the line itself: they are data, never rendered here.
      if (!bindsPayload(name)) continue;
      let payload = bind(name, rawPayload, eventContext);
      if (name === 'conditional') {
        const taken = pickConditionalBranch(payload, templateData(eventContext));
        if (taken) dispatch(taken, eventContext, options);
        continue;
      }
      if (name === 'nextLine' && isObject(payload)) {
        if (options.bypassChoice === true) payload = { ...payload, bypassChoice: true };
        else if (options.interactionSource === 'form') payload = { ...payload, _interactionSource: 'form' };
      }
      if (name === 'submitForm' || name === 'cancelForm') {
        const result = runStoreAction(name, payload);
        drain();
        const ok = (result?.submitted === true && result?.valid === true) || result?.cancelled === true;
        if (ok && isObject(payload?.actions)) {
          dispatch(payload.actions, { ...(eventContext || {}), _form: result.form }, { ...options, interactionSource: 'form' });
        }
        continue;
      }
      runStoreAction(name, payload);
      drain();
    }
  };

  const handleActions = (actions, eventContext, options = {}) => {
    const s = requireStore();
    s.beginRollbackActionBatch({ source: options?.rollbackSource === 'line' ? 'line' : 'interaction' });
    try {
      dispatch(actions, eventContext, options || {});
    } finally {
      s.endRollbackActionBatch();
    }
  };

  const handleAction = (name, payload, eventContext, options = {}) => {
    if (name === 'conditional') {
      const bound = bind(name, payload, eventContext);
      const taken = pickConditionalBranch(bound, templateData(eventContext));
      if (taken) dispatch(taken, eventContext, options || {});
      return undefined;
    }
    const result = runStoreAction(name, payload);
    drain();
    return result;
  };

  const prepareRenderState = (options) => {
    const s = requireStore();
    renderCounter += 1;
    const t = now();
    activeSessions = unexpired(activeSessions, t);
    const taken = restoredSessions.size ? unexpired(restoredSessions, t) : new Map();
    const state = keepUnchangedParts(lastRenderState, buildRenderState(s.state, {
      ...(options || {}),
      activePersistentAnimations: [...activeSessions.values()].map((x) => copy(x.animation)),
      restoredPersistentAnimations: [...taken.values()].map((x) => copy(x.animation)),
    }));
    state.id = `render-${renderCounter}`;
    lastRenderState = state;
    builds.set(state.id, {
      builtAt: t,
      persistentAnimationSessions: new Map([...taken, ...activeSessions]),
      usedRestoredPersistentAnimationSessions: taken.size > 0,
    });
    // builds that are never committed are dropped once they are far behind
    for (const id of builds.keys()) {
      if (builds.size <= 64) break;
      builds.delete(id);
    }
    return state;
  };

  const commitRenderState = (renderState) => {
    const id = renderState?.id;
    const build = id !== undefined ? builds.get(id) : undefined;
    if (build) builds.delete(id);
    const t = now();
    const next = new Map();
    for (const animation of Array.isArray(renderState?.animations) ? renderState.animations : []) {
      if (animation?.playback?.continuity !== 'persistent') continue;
      const key = animationKey(animation);
      if (!key) continue;
      const session = build?.persistentAnimationSessions.get(key) ?? activeSessions.get(key);
      const startedAt = session?.startedAt ?? build?.builtAt ?? t;
      next.set(key, { animation: copy(animation), startedAt, expiresAt: startedAt + animationDuration(animation) });
    }
    activeSessions = next;
    if (build?.usedRestoredPersistentAnimationSessions) restoredSessions = new Map();
  };

  // hosts get copies: the snapshot is shared with the store and frozen
  const select = (name) => (payload) => copy(requireStore().select(name, payload));

  // A story that starts anew forgets the animation sessions and the builds of the one before.
  const forgetSessions = () => {
    activeSessions = new Map();
    restoredSessions = new Map();
    builds.clear();
  };

  return {
    init({ initialState, namespace: ns } = {}) {
      const state = buildInitialState(initialState || {});
      store = createSystemStore(state, { now });
      initialGlobal = initialState?.global ?? {};
      renderCounter = 0;
      lastRenderState = null;
      namespace = typeof ns === 'string' && ns.trim() !== '' ? ns.trim() : null;
      forgetSessions();
      store.appendPendingEffect({ name: 'handleLineActions' });
      drain();
    },
    /**
     * The story started anew at the start of `projectData` (its initial scene,
     * section and line), as `init` with the same global data would start it,
     * without a new store or host: the timers of the story before are cleared
     * through the host, the render counter goes on (a late completion of an
     * earlier render is not taken for a new one), and the last render state
     * stays, so the first render keeps the objects of what did not change.
     * Project data that shares frozen lines with the one held before is not
     * copied, and the folds of its sections start from the states already
     * folded for the lines before the first changed one.
     * @param {object} projectData
     */
    follow(projectData) {
      const s = requireStore();
      s.replace(buildInitialState({ global: initialGlobal, projectData }));
      forgetSessions();
      for (const name of ['clearAutoNextTimer', 'clearSkipNextTimer', 'clearNextLineConfigTimer', 'handleLineActions']) s.appendPendingEffect({ name });
      drain();
    },
    handleActions,
    handleAction,
    handleInternalAction: (name, payload) => handleAction(name, payload),
    handleLineActions() {
      const line = requireStore().select('selectCurrentLine');
      if (!line || !isObject(line.actions)) return false;
      handleActions(line.actions, undefined, { rollbackSource: 'line' });
      return true;
    },
    prepareRenderState,
    selectRenderState: prepareRenderState,
    commitRenderState,
    selectPresentationState: select('selectPresentationState'),
    selectPresentationChanges: select('selectPresentationChanges'),
    selectSectionLineChanges: (payload) => handedLineChanges(requireStore().select('selectSectionLineChanges', payload)),
    selectSystemState: select('selectSystemState'),
    selectCurrentPointer: select('selectCurrentPointer'),
    selectSaveSlotMap: select('selectSaveSlotMap'),
    selectSaveSlots: select('selectSaveSlots'),
    selectSaveSlot: select('selectSaveSlot'),
    selectSaveSlotPage: select('selectSaveSlotPage'),
    selectRuntime: select('selectRuntime'),
    selectIsChoiceVisible: select('selectIsChoiceVisible'),
    selectIsFormVisible: select('selectIsFormVisible'),
    selectActiveInteraction: select('selectActiveInteraction'),
    getNamespace: () => namespace,
  };
}
