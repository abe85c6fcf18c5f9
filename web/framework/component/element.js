// The element class behind every component: reactive props, the shadow root
// and its render target, mount and unmount, explicit renders through
// snabbdom, refs with their listeners, and the parent update hook.
//
// Rendering is explicit: handlers call `render` after changing the store; the
// element renders by itself only when it connects and on the next animation
// frame after a prop or observed attribute changes (unless the component has
// handleOnUpdate, which then decides). A failed render is logged with
// "Error during render:" and leaves the previous DOM.
//
// Every step is a separate function reachable through `options`, so tests and
// special components can replace one in isolation.
//
// The framework's own fields live in a record under ELEMENT_FIELDS; the
// element's public field names (store, template, refs, ...) are accessors on
// the prototype that read it. A prop of the same name is an own property and
// simply hides the accessor, so any prop name works.
//
// A render asked for while the same element is patching (a child's
// handleAfterMount or handleOnUpdate dispatching an event whose handler calls
// render) would patch against a tree that is being replaced; it is deferred
// and runs once, with the current state, when the patch ends.

import { h } from 'snabbdom/build/h.js';
import { parseAndRender } from '../mortise/index.js';
import { parseView, createViewCache } from '../view/parseView.js';
import { stylesToCssText } from '../view/styles.js';
import { camelCase, kebabCase } from '../names.js';
import { createComponentUpdateHook } from './updateHook.js';
import { ELEMENT_FIELDS } from './fields.js';
import {
  bindStore, bindMethods, mergeConstants, createPropsView, createTransformedHandlers,
} from './modules.js';
import {
  parseRefKeys, matchRef, checkElementId, validateListenerConfig, buildListener, clearRateLimits,
} from './refs.js';

export { ELEMENT_FIELDS };
export const REACTIVE_VALUES = Symbol.for('tslnReactivePropValues');
export const NATIVE_HOST_STYLE = Symbol.for('tslnNativeHostStyle');

const RESET_CSS = `a, a:link, a:visited, a:hover, a:active {
  display: contents;
  color: inherit;
  text-decoration: none;
  background: none;
  border: none;
  padding: 0;
  margin: 0;
  font: inherit;
  cursor: pointer;
}`;

let resetSheet = null;
const getResetSheet = () => {
  if (!resetSheet) {
    resetSheet = new CSSStyleSheet();
    resetSheet.replaceSync(RESET_CSS);
  }
  return resetSheet;
};

/** Attribute value as a prop: camel name first, then kebab; "" reads as true; absent is undefined. */
export function readPropAttribute(element, key) {
  for (const name of [key, kebabCase(key)]) {
    if (element.hasAttribute(name)) {
      const v = element.getAttribute(name);
      return v === '' ? true : v;
    }
  }
  return undefined;
}

const normaliseAttr = (v) => (v === null ? undefined : v === '' ? true : v);

// ------------------------------------------------------------ default steps

const fieldsOf = (element) => element[ELEMENT_FIELDS];

function runBeforeMount(element, deps) {
  const fn = fieldsOf(element).handlers?.handleBeforeMount;
  if (typeof fn !== 'function') return undefined;
  const result = fn(deps);
  if (result && typeof result.then === 'function') {
    throw new Error('handleBeforeMount must be synchronous and cannot return a Promise.');
  }
  return result;
}

function runAfterMount(element, deps) {
  const fn = fieldsOf(element).handlers?.handleAfterMount;
  if (typeof fn === 'function') fn(deps);
}

function attachGlobalRefListeners(element, { parseAndRenderFn, timing }) {
  const f = fieldsOf(element);
  const { globals } = parseRefKeys(f.refs);
  const entries = [];
  for (const which of ['window', 'document']) {
    const ref = globals[which];
    if (!ref || !ref.eventListeners) continue;
    for (const [event, config] of Object.entries(ref.eventListeners)) entries.push([which, event, config]);
  }
  // Every configuration is checked before any listener is added, so an error leaves nothing behind.
  for (const [which, event, config] of entries) validateListenerConfig(config, event, which);
  const handlers = f.transformedHandlers;
  const added = [];
  const keys = [];
  for (const [which, event, config] of entries) {
    const target = which === 'window' ? window : document;
    const stateKey = `${which}:${event}`;
    const listener = buildListener({
      config, handlers, stateKey, parseAndRenderFn, fallbackTarget: target, timing,
      missingMessage: () => `[Runtime] Handler '${config.handler}' for global ref '${which}' is referenced but not found in available handlers.`,
    });
    if (!listener) continue;
    target.addEventListener(event, listener);
    added.push([target, event, listener]);
    keys.push(stateKey);
  }
  return () => {
    for (const [t, e, l] of added) t.removeEventListener(e, l);
    clearRateLimits(handlers, timing.clearTimeoutFn, keys);
  };
}

function collectRefElements(element, vnode) {
  const f = fieldsOf(element);
  const parsed = parseRefKeys(f.refs);
  const found = {};
  if (parsed.refs.length === 0) {
    // No ref can match: nothing to walk.
    for (const k of Object.keys(f.refIds)) delete f.refIds[k];
    return;
  }
  const walk = (n) => {
    if (!n || !n.sel) return;
    const attrs = n.data?.attrs ?? {};
    const id = attrs.id ?? null;
    const classes = Object.keys(n.data?.class ?? {}).filter((c) => n.data.class[c]);
    if (typeof attrs.class === 'string') classes.push(...attrs.class.split(/\s+/).filter(Boolean));
    const m = matchRef(parsed, id, classes);
    if (m && n.elm) found[id ?? m.ref.key] = n.elm;
    if (n.children) n.children.forEach(walk);
  };
  walk(vnode);
  for (const k of Object.keys(f.refIds)) delete f.refIds[k];
  Object.assign(f.refIds, found);
}

export const defaultSteps = {
  parseViewFn: parseView,
  collectRefElementsFn: collectRefElements,
  scheduleFrameFn: (fn) => requestAnimationFrame(() => fn()),
  createComponentUpdateHookFn: createComponentUpdateHook,
  parseAndRenderFn: parseAndRender,
  renderFn: null, // the element's own render (below) unless replaced
  createTransformedHandlersFn: createTransformedHandlers,
  runBeforeMountFn: runBeforeMount,
  attachGlobalRefListenersFn: attachGlobalRefListeners,
  runAfterMountFn: runAfterMount,
  nowFn: () => performance.now(),
  setTimeoutFn: (fn, ms) => setTimeout(fn, ms),
  clearTimeoutFn: (id) => clearTimeout(id),
};

/** The element's public field names; each reads and writes its framework record. */
const PUBLIC_FIELDS = [
  'elementName', 'styles', 'store', 'props', 'propsSchema', 'template', 'refs', 'refIds', 'handlers', 'transformedHandlers',
  'methods', 'constants', 'deps', 'patch', 'h', 'cssText', 'shadow', 'renderTarget', '_oldVNode', '_unmountCallback',
  '_globalListenersCleanup', '_propsSchemaKeys',
];

// ----------------------------------------------------------------- class

/**
 * Builds the element class of one component.
 * @param {object} c
 */
export function buildElementClass(c) {
  const steps = { ...defaultSteps, ...(c.options || {}) };
  const timing = { nowFn: steps.nowFn, setTimeoutFn: steps.setTimeoutFn, clearTimeoutFn: steps.clearTimeoutFn };
  const propKeys = c.propKeys;
  const propKeySet = new Set(propKeys);
  // HTML stores attribute names in lower case, so "fileId" arrives as "fileid".
  const propOfAttribute = new Map([['key', 'key']]);
  for (const k of propKeys) for (const n of [k, kebabCase(k), k.toLowerCase()]) if (!propOfAttribute.has(n)) propOfAttribute.set(n, k);
  const observed = [...propOfAttribute.keys()];
  const cssText = stylesToCssText(c.styles);
  let componentSheet = null;
  const updateHook = steps.createComponentUpdateHookFn({ scheduleFrameFn: steps.scheduleFrameFn });

  class ComponentElement extends HTMLElement {
    static get observedAttributes() {
      return observed;
    }

    constructor() {
      super();
      const f = {};
      Object.defineProperty(this, ELEMENT_FIELDS, { value: f, enumerable: false });
      f.constants = mergeConstants(c.services?.constants, c.constants);
      f.propsSchema = c.propsSchema;
      installReactiveProps(this, propKeys, (key, old, value) => propChanged(this, key, old, value));
      f.props = c.propsSchema ? createPropsView(this, propKeys, (k) => readPropAttribute(this, k)) : {};
      f._propsSchemaKeys = propKeys;
      f.elementName = c.elementName;
      f.styles = c.styles;
      f.store = bindStore(c.store, f.props, f.constants);
      f.template = c.template;
      f.handlers = c.handlers || {};
      f.methods = c.methods;
      f.refs = c.refs || {};
      f.refIds = {};
      f.patch = c.patch;
      f.h = c.h;
      f.shadow = null;
      f.renderTarget = null;
      f._oldVNode = null;
      f._unmountCallback = null;
      f._globalListenersCleanup = null;
      f.transformedHandlers = null;
      f.patching = false;
      f.renderAgain = false;
      f.render = steps.renderFn ? () => steps.renderFn(this) : () => renderElement(this, steps, timing, updateHook);
      if (!propKeys.includes('render')) {
        Object.defineProperty(this, 'render', { value: f.render, writable: true, configurable: true, enumerable: false });
      }
      f.deps = {
        ...(c.services || {}),
        store: f.store, render: f.render, handlers: f.handlers, props: f.props, constants: f.constants,
      };
      // Dependencies of handlers for one connection; handleOnUpdate gets a fresh object with the same keys.
      f.mountDeps = () => ({ ...f.deps, refs: f.refIds, dispatchEvent: this.dispatchEvent.bind(this), store: f.store, render: f.render });
      // What handleOnUpdate was last told, and a prop's value now: the parent update hook's report
      // a frame later compares these, not the props of the parent's render, which may be gone by then.
      f.toldProps = null;
      f.propNow = (key) => (propKeySet.has(key) ? f.props[key] : this[key]);
      f.updateDeps = () => ({ ...f.deps, store: f.store, render: f.render, handlers: f.handlers, dispatchEvent: this.dispatchEvent.bind(this), refs: f.refIds });
      bindMethods(this, c.methods);
      f.cssText = cssText;
    }

    get viewData() {
      return viewDataOf(this[ELEMENT_FIELDS]);
    }

    _mountDeps() {
      return this[ELEMENT_FIELDS].mountDeps();
    }

    _updateDeps() {
      return this[ELEMENT_FIELDS].updateDeps();
    }

    connectedCallback() {
      const f = this[ELEMENT_FIELDS];
      f.shadow = this.shadowRoot || this.attachShadow({ mode: 'open' });
      if (cssText && !componentSheet) {
        componentSheet = new CSSStyleSheet();
        componentSheet.replaceSync(cssText);
      }
      f.shadow.adoptedStyleSheets = componentSheet ? [getResetSheet(), componentSheet] : [getResetSheet()];
      let target = f.shadow.querySelector('[data-tsln-render-target]') || f.shadow.firstElementChild;
      if (!target) {
        target = document.createElement('div');
        target.setAttribute('data-tsln-render-target', '');
        f.shadow.appendChild(target);
      }
      target.style.cssText = 'display: contents;';
      f.renderTarget = target;
      (this[NATIVE_HOST_STYLE] || this.style).display = 'contents';

      const deps = f.mountDeps();
      f.transformedHandlers = steps.createTransformedHandlersFn(f.handlers, deps, steps.parseAndRenderFn);
      f._unmountCallback = steps.runBeforeMountFn(this, deps) ?? null;
      f._globalListenersCleanup = steps.attachGlobalRefListenersFn(this, { parseAndRenderFn: steps.parseAndRenderFn, timing });
      f.render();
      steps.runAfterMountFn(this, deps);
    }

    disconnectedCallback() {
      const f = this[ELEMENT_FIELDS];
      if (typeof f._unmountCallback === 'function') f._unmountCallback();
      f._unmountCallback = null;
      if (typeof f._globalListenersCleanup === 'function') f._globalListenersCleanup();
      f._globalListenersCleanup = null;
      clearRateLimits(f.transformedHandlers, timing.clearTimeoutFn);
    }

    attributeChangedCallback(name, oldValue, newValue) {
      if (oldValue === newValue) return;
      propChanged(this, propOfAttribute.get(name) ?? camelCase(name), normaliseAttr(oldValue), normaliseAttr(newValue), true);
    }
  }
  for (const name of PUBLIC_FIELDS) {
    Object.defineProperty(ComponentElement.prototype, name, {
      get() {
        return this[ELEMENT_FIELDS][name];
      },
      set(v) {
        this[ELEMENT_FIELDS][name] = v;
      },
      configurable: true,
      enumerable: false,
    });
  }

  /** One prop or observed attribute changed. `fromAttribute`: a missing attribute leaves the key out of oldProps/newProps. */
  function propChanged(el, changedProp, oldValue, newValue, fromAttribute = false) {
    if (oldValue === newValue) return;
    const f = el[ELEMENT_FIELDS];
    if (!f || !el.isConnected || !f.renderTarget) return;
    const onUpdate = f.handlers.handleOnUpdate;
    if (typeof onUpdate === 'function') {
      const newProps = {};
      const oldProps = {};
      for (const k of propKeys) {
        const v = f.props[k];
        if (v !== undefined) {
          newProps[k] = v;
          oldProps[k] = v;
        }
      }
      for (const [props, v] of [[newProps, newValue], [oldProps, oldValue]]) {
        if (fromAttribute && v === undefined) delete props[changedProp];
        else props[changedProp] = v;
      }
      f.toldProps = { ...f.toldProps, ...newProps };
      if (!(changedProp in newProps)) delete f.toldProps[changedProp];
      onUpdate(f.mountDeps(), { changedProp, newProps, oldProps });
      return;
    }
    steps.scheduleFrameFn(() => f.render());
  }

  return ComponentElement;
}

const viewDataOf = (f) => (typeof f.store.selectViewData === 'function' ? f.store.selectViewData() : {});

function installReactiveProps(element, keys, onChange) {
  Object.defineProperty(element, REACTIVE_VALUES, { value: new Map(), enumerable: false });
  if (keys.includes('style')) Object.defineProperty(element, NATIVE_HOST_STYLE, { value: element.style, enumerable: false });
  const values = element[REACTIVE_VALUES];
  for (const key of keys) {
    let early;
    const hadOwn = Object.hasOwn(element, key);
    if (hadOwn) {
      early = element[key];
      delete element[key];
    }
    const read = () => (values.has(key) ? values.get(key) : readPropAttribute(element, key));
    Object.defineProperty(element, key, {
      enumerable: true,
      configurable: true,
      get: read,
      set(value) {
        const old = read();
        if (value === undefined) values.delete(key);
        else values.set(key, value);
        if (old !== value) onChange(key, old, value);
      },
    });
    if (hadOwn && early !== undefined) values.set(key, early);
  }
}

const MAX_DEFERRED_RENDERS = 100;

/** One render; returns the new tree, or the previous one after an error. */
function renderElement(el, steps, timing, updateHook) {
  const f = el[ELEMENT_FIELDS];
  if (!f.patch) {
    console.error('Patch function is not defined!');
    return null;
  }
  if (!f.template) {
    console.error('Template is not defined!');
    return null;
  }
  if (f.patching) {
    f.renderAgain = true;
    return f._oldVNode;
  }
  for (let pass = 0; pass < MAX_DEFERRED_RENDERS; pass++) {
    f.renderAgain = false;
    f.patching = true;
    try {
      renderOnce(el, f, steps, timing, updateHook);
    } finally {
      f.patching = false;
    }
    if (!f.renderAgain) return f._oldVNode;
  }
  f.renderAgain = false;
  console.error('Error during render:', new Error(`render was asked for again during each of ${MAX_DEFERRED_RENDERS} patches in a row`));
  return f._oldVNode;
}

/** The element's view cache; a new one whenever what `decorate` reads was replaced. */
function viewCacheOf(f, handlers) {
  const c = f.viewCache;
  if (c !== undefined && c.template === f.template && c.refs === f.refs && c.handlers === handlers) return c.cache;
  f.viewCache = { template: f.template, refs: f.refs, handlers, cache: createViewCache() };
  return f.viewCache.cache;
}

function renderOnce(el, f, steps, timing, updateHook) {
  try {
    const parsed = parseRefKeys(f.refs);
    const handlers = f.transformedHandlers || {};
    const decorate = (info) => {
      checkElementId(parsed, info.id);
      const out = {};
      if (info.isCustomElement) out.hook = updateHook;
      const m = matchRef(parsed, info.id, info.classes);
      const listeners = m?.ref.config?.eventListeners;
      if (m && listeners) {
        const on = {};
        for (const [event, config] of Object.entries(listeners)) {
          validateListenerConfig(config, event, m.ref.key);
          if (!handlers.__eventRateLimitState) continue; // not mounted yet: no listeners
          const l = buildListener({
            config, handlers, stateKey: `${m.ref.key}:${m.value}:${event}`, parseAndRenderFn: steps.parseAndRenderFn, timing,
            missingMessage: () => `[Parser] Handler '${config.handler}' for refKey '${m.ref.key}' (matching '${m.value}') is referenced but not found in available handlers.`,
          });
          if (l) on[event] = l;
          else out.uncached = true; // its warning is given on every render
        }
        out.on = on;
      }
      return out;
    };
    const children = steps.parseViewFn({ template: f.template, viewData: viewDataOf(f), decorate, cache: viewCacheOf(f, handlers) });
    const next = (f.h || h)('div', { style: { display: 'contents' } }, children);
    f._oldVNode = f.patch(f._oldVNode || f.renderTarget, next);
    steps.collectRefElementsFn(el, f._oldVNode);
  } catch (e) {
    console.error('Error during render:', e);
  }
}
