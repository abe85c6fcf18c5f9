// Component modules turned into live parts: the store on Immer, the element's
// methods, frozen constants, the read-only props view and the transformed
// handlers. Each is a small function of plain modules; no classes of their own.

import { isPlainProtoObject as isPlainObject } from '../../values/values.js';
import { produce } from 'immer';
import { kebabCase } from '../names.js';


// ------------------------------------------------------------------ store

/**
 * Live store from a store module: `getState`, selectors ("select*") called
 * with their own arguments, actions called with one object payload.
 * @param {object} storeModule
 * @param {object} props read-only props view
 * @param {object} constants
 */
export function bindStore(storeModule = {}, props = {}, constants = {}) {
  const mod = storeModule || {};
  let state = typeof mod.createInitialState === 'function' ? mod.createInitialState({ props, constants }) : {};
  if (state === undefined) state = {};
  const store = { getState: () => state };
  for (const name of Object.keys(mod)) {
    const fn = mod[name];
    if (name === 'createInitialState' || typeof fn !== 'function') continue;
    if (name.startsWith('select')) {
      store[name] = (...args) => fn({ state, props, constants }, ...args);
    } else {
      store[name] = (payload = {}) => {
        if (!isPlainObject(payload)) throw new Error(`[Store] Action '${name}' expects payload to be an object.`);
        state = produce(state, (draft) => fn({ state: draft, props, constants }, payload));
        return state;
      };
    }
  }
  return store;
}

// ---------------------------------------------------------------- methods

/** Adds the methods module's functions to the element as fixed methods of one object payload. */
export function bindMethods(element, methodsModule) {
  if (!methodsModule) return;
  for (const name of Object.keys(methodsModule)) {
    if (name === 'default') {
      throw new Error("[Methods] Invalid method name 'default'. Use named exports in .methods; default export is not supported.");
    }
    const fn = methodsModule[name];
    if (typeof fn !== 'function') continue;
    if (name in element) throw new Error(`[Methods] Cannot define method '${name}' because it already exists on the component instance.`);
    Object.defineProperty(element, name, {
      value(payload = {}) {
        if (!isPlainObject(payload)) throw new Error(`[Methods] Method '${name}' expects payload to be an object.`);
        return fn.call(element, payload);
      },
      enumerable: false,
      writable: false,
      configurable: true,
    });
  }
}

// -------------------------------------------------------------- constants

function deepFreezeCopy(v) {
  if (Array.isArray(v)) return Object.freeze(v.map(deepFreezeCopy));
  if (isPlainObject(v)) {
    const o = {};
    for (const k of Object.keys(v)) Object.defineProperty(o, k, { value: deepFreezeCopy(v[k]), enumerable: true });
    return Object.freeze(o);
  }
  return v;
}

/** The group's constants merged with the component's own (its keys win), deep-frozen. */
export function mergeConstants(setupConstants, fileConstants) {
  return deepFreezeCopy({ ...(setupConstants || {}), ...(fileConstants || {}) });
}

// -------------------------------------------------------------- props view

/**
 * Read-only view of an element's props: a declared key reads the property
 * under its three names (camel, kebab, lower case, as attributes are read),
 * else the attribute (camel name, then kebab; "" reads as true).
 * @param {HTMLElement} element
 * @param {string[]} keys camel-case prop keys
 * @param {(key: string) => unknown} readAttribute
 */
export function createPropsView(element, keys, readAttribute) {
  const declared = new Set(keys);
  const names = new Map(keys.map((k) => [k, [kebabCase(k), k.toLowerCase()]]));
  return new Proxy(Object.create(null), {
    get(_t, key) {
      if (typeof key !== 'string' || !declared.has(key)) return undefined;
      const v = element[key];
      if (v !== undefined) return v;
      // the other two names only as the element's own properties (never a native one of that name)
      for (const name of names.get(key)) if (name !== key && Object.hasOwn(element, name) && element[name] !== undefined) return element[name];
      return readAttribute(key);
    },
    has: (_t, key) => declared.has(key),
    ownKeys: () => [...declared],
    getOwnPropertyDescriptor(t, key) {
      if (!declared.has(key)) return undefined;
      return { value: this.get(t, key), writable: false, enumerable: true, configurable: true };
    },
    set() {
      throw new Error('Cannot assign to read-only proxy');
    },
    defineProperty() {
      throw new Error('Cannot define properties on read-only proxy');
    },
    deleteProperty() {
      throw new Error('Cannot delete properties from read-only proxy');
    },
  });
}

// --------------------------------------------------------------- handlers

/** transformedHandlers' store-action call for a payload that is already rendered. */
export const CALL_RENDERED_ACTION = Symbol('callRenderedAction');

/**
 * The element's transformedHandlers: each handler export as a function of one
 * payload, plus handleCallStoreAction, which renders a payload template
 * against the event and calls the named store action, then renders.
 * Views' listeners render the payload once, when the event fires, and hand the
 * result to CALL_RENDERED_ACTION, so values taken from the event are never
 * read again as template text.
 */
export function createTransformedHandlers(handlers, deps, parseAndRenderFn) {
  const out = {};
  for (const name of Object.keys(handlers || {})) {
    const fn = handlers[name];
    if (typeof fn === 'function') out[name] = (payload) => fn(deps, payload);
  }
  const callRendered = (rendered, _event, _action) => {
    const name = typeof _action === 'string' && _action.startsWith('store.') ? _action.slice(6) : _action;
    const action = deps.store && typeof name === 'string' && Object.hasOwn(deps.store, name) ? deps.store[name] : undefined;
    if (typeof action !== 'function' || name === 'getState' || name.startsWith('select')) {
      throw new Error(`[Store] Action 'store.${name}' is not defined.`);
    }
    action({ ...rendered, _event, _action });
    deps.render();
  };
  out.handleCallStoreAction = (payload = {}) => {
    const { _event, _action, ...template } = payload;
    callRendered(parseAndRenderFn(template, { _event }), _event, _action);
  };
  Object.defineProperty(out, '__eventRateLimitState', { value: new Map(), enumerable: false });
  // For listeners that render the payload when their event fires and call later.
  Object.defineProperty(out, CALL_RENDERED_ACTION, { value: callRendered, enumerable: false });
  return out;
}
