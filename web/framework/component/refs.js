// Refs: which rendered elements get which listeners, and how a listener's
// options (once, targetOnly, debounce, throttle, ...) wrap its callback.
//
// Ref keys are parsed on every render (views are small; this keeps no stale
// state). Rate-limit state lives on transformedHandlers, keyed by
// "<ref>:<matched value>:<event>" (or "window:<event>"), so it survives the
// fresh listener functions that every render makes.
//
// Matching: an id ref beats a class ref, an exact ref beats a wildcard, and a
// longer wildcard prefix beats a shorter one.

import { CALL_RENDERED_ACTION } from './modules.js';

const ID_REF_RE = /^[a-z][A-Za-z0-9]*\*?$/;
const CLASS_REF_RE = /^[A-Za-z][A-Za-z0-9_-]*\*?$/;
const CAMEL_ID_RE = /^[a-z][A-Za-z0-9]*$/;
const BOOLEAN_OPTIONS = ['preventDefault', 'stopPropagation', 'stopImmediatePropagation', 'targetOnly', 'once'];

/**
 * @typedef {{key: string, kind: 'id'|'class', name: string, wildcard: boolean, config: object}} RefSpec
 * @returns {{globals: {window?: object, document?: object}, refs: RefSpec[], hasIdRefs: boolean}}
 */
export function parseRefKeys(refs) {
  const globals = {};
  const out = [];
  for (const key of Object.keys(refs || {})) {
    const config = refs[key];
    if (key === 'window' || key === 'document') {
      globals[key] = config;
      continue;
    }
    const isClass = key.startsWith('.');
    const body = isClass || key.startsWith('#') ? key.slice(1) : key;
    const base = body.endsWith('*') ? body.slice(0, -1) : body;
    if (base.toLowerCase() === 'window' || base.toLowerCase() === 'document') {
      throw new Error(`[Parser] Invalid ref key '${key}'. Reserved global keys must be exactly 'window' or 'document'.`);
    }
    if (isClass) {
      if (!CLASS_REF_RE.test(body)) throw new Error(`[Parser] Invalid ref key '${key}'. Class refs must start with '.' and use class-compatible names (optional '*').`);
    } else if (!ID_REF_RE.test(body)) {
      throw new Error(`[Parser] Invalid ref key '${key}'. Use camelCase IDs (optional '#', optional '*') or class refs with '.' prefix.`);
    }
    out.push({ key, kind: isClass ? 'class' : 'id', name: base, wildcard: body.endsWith('*'), config });
  }
  return { globals, refs: out, hasIdRefs: out.some((r) => r.kind === 'id') };
}

/**
 * The winning ref for an element with this id and these classes, with the matched value.
 * @returns {{ref: RefSpec, value: string}|null}
 */
export function matchRef(parsed, id, classes) {
  let best = null;
  const rank = (r) => (r.kind === 'id' ? 2 : 0) + (r.wildcard ? 0 : 1);
  for (const r of parsed.refs) {
    let value = null;
    if (r.kind === 'id') {
      if (id && (r.wildcard ? id.startsWith(r.name) : id === r.name)) value = id;
    } else {
      value = classes.find((c) => (r.wildcard ? c.startsWith(r.name) : c === r.name)) ?? null;
    }
    if (value === null) continue;
    if (!best || rank(r) > rank(best.ref) || (rank(r) === rank(best.ref) && r.name.length > best.ref.name.length)) {
      best = { ref: r, value };
    }
  }
  return best;
}

/**
 * A piece of data made fit for a ref id: what is not a letter or a digit goes,
 * and the letter after it is upper-cased ("scene-map" → "sceneMap"). Views
 * build ids as a literal prefix followed by this; handlers read the data
 * itself from a data attribute, as two values can give the same piece.
 * @param {unknown} value
 */
export function refIdPart(value) {
  return String(value ?? '').replace(/[^A-Za-z0-9]+([A-Za-z0-9]?)/g, (_, next) => next.toUpperCase());
}

/** Checks ids when the view has id refs: they must be camel case. */
export function checkElementId(parsed, id) {
  if (parsed.hasIdRefs && id && !CAMEL_ID_RE.test(id)) {
    throw new Error(`[Parser] Invalid element id '${id}' for refs. Use camelCase ids only. Kebab-case ids are not supported.`);
  }
}

/** Validates one listener configuration; throws with the view's messages. */
export function validateListenerConfig(config, event, refKey) {
  if (config === null || typeof config !== 'object' || Array.isArray(config)) {
    throw new Error(`[Parser] Invalid event config for event '${event}' on ref '${refKey}'.`);
  }
  for (const opt of BOOLEAN_OPTIONS) {
    if (opt in config && typeof config[opt] !== 'boolean') {
      throw new Error(`[Parser] Invalid '${opt}' for event '${event}' on ref '${refKey}'. Expected boolean.`);
    }
  }
  for (const opt of ['debounce', 'throttle']) {
    if (opt in config && !(typeof config[opt] === 'number' && Number.isFinite(config[opt]) && config[opt] >= 0)) {
      throw new Error(`[Parser] Invalid '${opt}' for event '${event}' on ref '${refKey}'. Expected non-negative number.`);
    }
  }
  if ('debounce' in config && 'throttle' in config) {
    throw new Error(`[Parser] Event '${event}' on ref '${refKey}' cannot define both 'debounce' and 'throttle'.`);
  }
  const hasHandler = config.handler !== undefined;
  const hasAction = config.action !== undefined;
  if (hasHandler && hasAction) throw new Error('Each listener can have handler or action but not both');
  if (!hasHandler && !hasAction) throw new Error('Each listener must define either handler or action');
}

function rateEntry(handlers, stateKey) {
  const map = handlers.__eventRateLimitState;
  let e = map.get(stateKey);
  if (!e) {
    e = { onceTargets: new WeakSet(), onceTriggered: false, debounceTimer: null, lastThrottleAt: undefined };
    map.set(stateKey, e);
  }
  return e;
}

/**
 * Builds the DOM listener for one configuration, or null (with a warning)
 * when it names a handler the element does not have.
 * @param {object} a
 * @param {object} a.config validated listener configuration
 * @param {object} a.handlers transformedHandlers
 * @param {string} a.stateKey rate-limit key
 * @param {Function} a.parseAndRenderFn
 * @param {EventTarget} [a.fallbackTarget] window or document for global refs
 * @param {() => string} a.missingMessage
 * @param {object} a.timing {nowFn, setTimeoutFn, clearTimeoutFn}
 */
export function buildListener({ config, handlers, stateKey, parseAndRenderFn, fallbackTarget, missingMessage, timing }) {
  const template = config.payload !== null && typeof config.payload === 'object' && !Array.isArray(config.payload) ? config.payload : {};
  // prepare(event) runs when the event fires, call(prepared) maybe later: the
  // payload is rendered while the event still has its targets (after
  // dispatch, targets inside a shadow root read as null).
  let prepare = (event) => event;
  let call;
  if (config.action !== undefined) {
    const callRendered = handlers[CALL_RENDERED_ACTION];
    if (typeof callRendered === 'function') {
      prepare = (event) => [parseAndRenderFn(template, { _event: event }), event];
      call = ([rendered, event]) => callRendered(rendered, event, config.action);
    } else {
      call = (event) => handlers.handleCallStoreAction({ ...template, _event: event, _action: config.action });
    }
  } else if (typeof handlers[config.handler] === 'function') {
    prepare = (event) => ({ ...parseAndRenderFn(template, { _event: event }), _event: event });
    call = (payload) => handlers[config.handler](payload);
  } else {
    console.warn(missingMessage());
    return null;
  }
  return (event) => {
    const entry = rateEntry(handlers, stateKey);
    if (config.once) {
      const target = event.currentTarget ?? fallbackTarget;
      if (target) {
        if (entry.onceTargets.has(target)) return;
        entry.onceTargets.add(target);
      } else {
        if (entry.onceTriggered) return;
        entry.onceTriggered = true;
      }
    }
    if (config.targetOnly && event.target !== event.currentTarget) return;
    if (config.preventDefault) event.preventDefault();
    if (config.stopImmediatePropagation) event.stopImmediatePropagation();
    else if (config.stopPropagation) event.stopPropagation();
    if (config.debounce !== undefined) {
      const prepared = prepare(event);
      if (entry.debounceTimer !== null) timing.clearTimeoutFn(entry.debounceTimer);
      entry.debounceTimer = timing.setTimeoutFn(() => {
        entry.debounceTimer = null;
        call(prepared);
      }, config.debounce);
      return;
    }
    if (config.throttle !== undefined) {
      const now = timing.nowFn();
      if (entry.lastThrottleAt !== undefined && now - entry.lastThrottleAt < config.throttle) return;
      entry.lastThrottleAt = now;
    }
    call(prepare(event));
  };
}

/** Clears pending debounce timers (all, or only the given state keys) and forgets their state. */
export function clearRateLimits(handlers, clearTimeoutFn, keys) {
  const map = handlers?.__eventRateLimitState;
  if (!map) return;
  for (const [k, e] of map) {
    if (keys && !keys.includes(k)) continue;
    if (e.debounceTimer !== null) clearTimeoutFn(e.debounceTimer);
    e.debounceTimer = null;
    map.delete(k);
  }
}
