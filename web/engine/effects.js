// The host side of pending effects: draws render states, runs the three
// ticker-driven timers (auto, skip, timed next line), writes persistence in
// strict order, and turns renderer events into engine calls.
import { createIndexedDbPersistence } from './persistence.js';
import { isObject } from './util.js';

const DEDUPED = new Set([
  'render', 'handleLineActions', 'saveSlots', 'saveGlobalDeviceVariables', 'saveGlobalAccountVariables', 'saveGlobalRuntime',
  'startAutoNextTimer', 'clearAutoNextTimer', 'startSkipNextTimer', 'clearSkipNextTimer', 'nextLineConfigTimer', 'clearNextLineConfigTimer',
]);

function dedupe(effects) {
  const seen = new Set();
  const kept = [];
  for (let i = effects.length - 1; i >= 0; i -= 1) {
    const effect = effects[i];
    if (!isObject(effect) || typeof effect.name !== 'string' || effect.name === '') throw new Error('Pending effect is missing a valid name.');
    if (DEDUPED.has(effect.name)) {
      if (seen.has(effect.name)) continue;
      seen.add(effect.name);
    }
    kept.push(effect);
  }
  return kept.reverse();
}

function createTimer(ticker, getEngine, { repeat, defaultDelay }) {
  const timer = { elapsed: 0, callback: null };
  const clear = () => {
    if (timer.callback) ticker.remove(timer.callback);
    timer.callback = null;
    timer.elapsed = 0;
  };
  const start = (payload) => {
    clear();
    const delay = typeof payload?.delay === 'number' ? payload.delay : defaultDelay;
    const callback = (tick) => {
      timer.elapsed += tick?.deltaMS ?? 0;
      if (timer.elapsed < delay) return;
      if (repeat) {
        timer.elapsed = 0;
      } else {
        ticker.remove(callback);
        if (timer.callback === callback) timer.callback = null;
        timer.elapsed = 0;
      }
      getEngine().handleInternalAction('nextLineFromSystem', {});
    };
    timer.callback = callback;
    ticker.add(callback);
  };
  return Object.assign(timer, { start, clear });
}

/**
 * @param {{getEngine: () => object, quillGraphics: {render: Function, holdFrames?: (until: Promise<unknown>) => void}, ticker: {add: Function, remove: Function},
 *   handleUnhandledEffect?: Function, handlePersistenceError?: Function, indexedDB?: object, persistence?: object, namespace?: string}} options
 */
export function createEffectsHandler({ getEngine, quillGraphics, ticker, handleUnhandledEffect, handlePersistenceError, indexedDB, persistence, namespace } = {}) {
  const autoTimer = createTimer(ticker, getEngine, { repeat: false, defaultDelay: 1000 });
  const skipTimer = createTimer(ticker, getEngine, { repeat: true, defaultDelay: 80 });
  const nextLineConfigTimerState = createTimer(ticker, getEngine, { repeat: false, defaultDelay: 1000 });
  const tracking = { count: 0, latestId: undefined, lastAcceptedId: undefined, idlessAccepted: false };
  let chain = Promise.resolve();
  let adapter = persistence || null;

  const report = (error) => {
    if (handlePersistenceError) handlePersistenceError(error);
    else console.error('QuillEngine persistence write failed.', error);
  };

  const enqueuePersistenceWrite = (operation) => {
    chain = chain.then(async () => {
      try {
        if (!adapter) adapter = createIndexedDbPersistence({ indexedDB, namespace: namespace ?? getEngine().getNamespace?.() });
        await operation(adapter);
      } catch (error) {
        report(error);
      }
    });
    return chain;
  };

  const trackRenderDispatch = (renderState) => {
    tracking.count += 1;
    tracking.latestId = typeof renderState?.id === 'string' && renderState.id !== '' ? renderState.id : undefined;
    tracking.idlessAccepted = false;
  };

  const render = (payload) => {
    const engine = getEngine();
    const state = engine.prepareRenderState ? engine.prepareRenderState(payload) : engine.selectRenderState(payload);
    trackRenderDispatch(state);
    quillGraphics.render(state);
    engine.commitRenderState?.(state);
  };

  const context = {
    get engine() { return getEngine(); },
    quillGraphics, ticker, autoTimer, skipTimer, nextLineConfigTimerState, trackRenderDispatch,
    getRenderDispatchCount: () => tracking.count,
    enqueuePersistenceWrite,
  };

  const write = (method, value) => enqueuePersistenceWrite((a) => a[method](value));

  // A host whose frames hold up the main thread (each one read back, as in
  // software compositing) asks through `quillGraphics.holdFrames` that
  // nothing redraw before a save is stored: its frames wait for the write,
  // and so does the render after it, which is then made once for the state
  // of that moment. The write never rejects (failures are reported).
  let pendingSave = null;
  let renderWaiting = null;
  const writeSave = (saveSlots) => {
    const written = write('saveSlots', saveSlots);
    pendingSave = written;
    written.then(() => { if (pendingSave === written) pendingSave = null; });
    quillGraphics.holdFrames?.(written);
  };
  const renderAfterSave = (payload) => {
    if (renderWaiting) {
      renderWaiting.payload = payload;
      return;
    }
    const waiting = { payload };
    renderWaiting = waiting;
    const whenSaved = () => {
      // a save queued meanwhile is waited for too
      if (pendingSave) {
        pendingSave.then(whenSaved);
        return;
      }
      renderWaiting = null;
      render(waiting.payload);
    };
    pendingSave.then(whenSaved);
  };
  const renderNowOrAfterSave = (payload) => {
    if (renderWaiting || (pendingSave && typeof quillGraphics.holdFrames === 'function')) renderAfterSave(payload);
    else render(payload);
  };

  const table = {
    render: (p) => renderNowOrAfterSave(p),
    handleLineActions: () => {
      const before = tracking.count;
      getEngine().handleLineActions();
      if (tracking.count === before) renderNowOrAfterSave();
    },
    saveSlots: (p) => writeSave(p?.saveSlots),
    saveGlobalDeviceVariables: (p) => write('saveGlobalDeviceVariables', p?.globalDeviceVariables),
    saveGlobalAccountVariables: (p) => write('saveGlobalAccountVariables', p?.globalAccountVariables),
    saveGlobalRuntime: (p) => write('saveGlobalRuntime', p?.globalRuntime),
    applyScopedDataUpdates: (p) => enqueuePersistenceWrite((a) => {
      if (typeof a.applyScopedDataUpdates !== 'function') throw new Error('QuillEngine persistence adapter must implement applyScopedDataUpdates.');
      return a.applyScopedDataUpdates(p?.updates);
    }),
    startAutoNextTimer: (p) => autoTimer.start(p),
    clearAutoNextTimer: () => autoTimer.clear(),
    startSkipNextTimer: (p) => skipTimer.start(p),
    clearSkipNextTimer: () => skipTimer.clear(),
    nextLineConfigTimer: (p) => nextLineConfigTimerState.start(p),
    clearNextLineConfigTimer: () => nextLineConfigTimerState.clear(),
  };

  const handle = (effects) => {
    const kept = dedupe(Array.isArray(effects) ? effects : []);
    if (!handleUnhandledEffect) {
      const unknown = kept.find((e) => !Object.prototype.hasOwnProperty.call(table, e.name));
      if (unknown) throw new Error(`Unhandled pending effect "${unknown.name}".`);
    }
    for (const effect of kept) {
      if (Object.prototype.hasOwnProperty.call(table, effect.name)) table[effect.name](effect.payload, context);
      else handleUnhandledEffect(effect, context);
    }
  };

  handle.handleQuillGraphicsEvent = (eventName, payload) => {
    if (eventName !== 'renderComplete' || payload?.aborted === true) return false;
    const id = payload?.id;
    if (id !== undefined && id !== null && id !== '') {
      if (id !== tracking.latestId || id === tracking.lastAcceptedId) return false;
      tracking.lastAcceptedId = id;
    } else {
      if (tracking.latestId !== undefined || tracking.idlessAccepted) return false;
      tracking.idlessAccepted = true;
    }
    getEngine().handleInternalAction('markLineCompleted', {});
    return true;
  };

  const passesFormGate = (payload) => {
    if (!isObject(payload) || !isObject(payload.actions)) return true;
    const engine = getEngine();
    const interaction = engine.selectActiveInteraction ? engine.selectActiveInteraction()
      : (engine.selectIsChoiceVisible?.() ? { source: 'choice' } : null);
    if (interaction?.source !== 'form') return true;
    const tagged = (v) => isObject(v) && v._interactionSource === interaction.source
      && (v._formKey === undefined || v._formKey === interaction.formKey)
      && (v.formKey === undefined || v.formKey === interaction.formKey);
    return tagged(payload) || Object.values(payload.actions).some(tagged);
  };

  handle.createQuillGraphicsEventHandler = ({ preprocessPayload, onEvent } = {}) => async (eventName, payload) => {
    if (!passesFormGate(payload)) return onEvent ? onEvent(eventName, payload) : undefined;
    let prepared = payload;
    if (preprocessPayload) {
      const replaced = await preprocessPayload(eventName, payload);
      if (replaced !== undefined) prepared = replaced;
      if (!passesFormGate(prepared)) return onEvent ? onEvent(eventName, prepared) : undefined;
    }
    handle.handleQuillGraphicsEvent(eventName, prepared);
    if (isObject(prepared) && isObject(prepared.actions)) {
      let eventContext;
      if (prepared._event !== undefined) eventContext = { _event: prepared._event };
      else if (prepared.event !== undefined) eventContext = { _event: prepared.event };
      let options;
      if (prepared.bypassChoice === true) options = { bypassChoice: true };
      else if (prepared._interactionSource !== undefined) options = { interactionSource: prepared._interactionSource };
      getEngine().handleActions(prepared.actions, eventContext, options);
    }
    return onEvent ? onEvent(eventName, prepared) : undefined;
  };

  return handle;
}
