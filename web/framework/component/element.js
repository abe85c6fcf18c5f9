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

import { h } from 'snabbdom';
import { parseAndRender } from '../mortise/index.js';
import { parseView } from '../view/parseView.js';
import { stylesToCssText } from '../view/styles.js';
import { camelCase, kebabCase } from '../names.js';
import { createComponentUpdateHook } from './updateHook.js';
import {
  bindStore, bindMethods, mergeConstants, createPropsView, createTransformedHandlers,
} from './modules.js';
import {
  parseRefKeys, matchRef, checkElementId, validateListenerConfig, buildListener, clearRateLimits,
} from './refs.js';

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

function runBeforeMount(element, deps) {
  const fn = element.handlers?.handleBeforeMount;
  if (typeof fn !== 'function') return undefined;
  const result = fn(deps);
  if (result && typeof result.then === 'function') {
    throw new Error('handleBeforeMount must be synchronous and cannot return a Promise.');
  }
  return result;
}

function runAfterMount(element, deps) {
  const fn = element.handlers?.handleAfterMount;
  if (typeof fn === 'function') fn(deps);
}

function attachGlobalRefListeners(element, { parseAndRenderFn, timing }) {
  const { globals } = parseRefKeys(element.refs);
  const added = [];
  const keys = [];
  for (const which of ['window', 'document']) {
    const ref = globals[which];
    if (!ref || !ref.eventListeners) continue;
    const target = which === 'window' ? window : document;
    for (const [event, config] of Object.entries(ref.eventListeners)) {
      validateListenerConfig(config, event, which);
      const stateKey = `${which}:${event}`;
      const listener = buildListener({
        config, handlers: element.transformedHandlers, stateKey, parseAndRenderFn, fallbackTarget: target, timing,
        missingMessage: () => `[Runtime] Handler '${config.handler}' for global ref '${which}' is referenced but not found in available handlers.`,
      });
      if (!listener) continue;
      target.addEventListener(event, listener);
      added.push([target, event, listener]);
      keys.push(stateKey);
    }
  }
  const handlers = element.transformedHandlers;
  return () => {
    for (const [t, e, l] of added) t.removeEventListener(e, l);
    clearRateLimits(handlers, timing.clearTimeoutFn, keys);
  };
}

function collectRefElements(element, vnode) {
  const parsed = parseRefKeys(element.refs);
  const found = {};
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
  for (const k of Object.keys(element.refIds)) delete element.refIds[k];
  Object.assign(element.refIds, found);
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

// ----------------------------------------------------------------- class

/**
 * Builds the element class of one component.
 * @param {object} c
 */
export function buildElementClass(c) {
  const steps = { ...defaultSteps, ...(c.options || {}) };
  const timing = { nowFn: steps.nowFn, setTimeoutFn: steps.setTimeoutFn, clearTimeoutFn: steps.clearTimeoutFn };
  const propKeys = c.propKeys;
  const observed = ['key'];
  for (const k of propKeys) for (const n of [k, kebabCase(k)]) if (!observed.includes(n)) observed.push(n);
  const cssText = stylesToCssText(c.styles);
  let componentSheet = null;
  const updateHook = steps.createComponentUpdateHookFn({ scheduleFrameFn: steps.scheduleFrameFn });

  class ComponentElement extends HTMLElement {
    static get observedAttributes() {
      return observed;
    }

    constructor() {
      super();
      this.constants = mergeConstants(c.services?.constants, c.constants);
      this.propsSchema = c.propsSchema;
      installReactiveProps(this, propKeys);
      this.props = c.propsSchema ? createPropsView(this, propKeys, (k) => readPropAttribute(this, k)) : {};
      this._propsSchemaKeys = propKeys;
      this.elementName = c.elementName;
      this.styles = c.styles;
      this.store = bindStore(c.store, this.props, this.constants);
      this.template = c.template;
      this.handlers = c.handlers || {};
      this.methods = c.methods;
      this.refs = c.refs || {};
      this.refIds = {};
      this.patch = c.patch;
      this.h = c.h;
      this.shadow = null;
      this.renderTarget = null;
      this._oldVNode = null;
      this._unmountCallback = null;
      this._globalListenersCleanup = null;
      this.transformedHandlers = null;
      const render = steps.renderFn ? () => steps.renderFn(this) : () => renderElement(this, steps, timing, updateHook);
      Object.defineProperty(this, 'render', { value: render, writable: true, configurable: true, enumerable: false });
      this.deps = {
        ...(c.services || {}),
        store: this.store, render: this.render, handlers: this.handlers, props: this.props, constants: this.constants,
      };
      bindMethods(this, c.methods);
      this.cssText = cssText;
    }

    get viewData() {
      return typeof this.store.selectViewData === 'function' ? this.store.selectViewData() : {};
    }

    /** Dependencies of handlers for one connection (or one update call). */
    _mountDeps() {
      return { ...this.deps, refs: this.refIds, dispatchEvent: this.dispatchEvent.bind(this), store: this.store, render: this.render };
    }

    _updateDeps() {
      return { ...this.deps, store: this.store, render: this.render, handlers: this.handlers, dispatchEvent: this.dispatchEvent.bind(this), refs: this.refIds };
    }

    connectedCallback() {
      this.shadow = this.shadowRoot || this.attachShadow({ mode: 'open' });
      if (cssText && !componentSheet) {
        componentSheet = new CSSStyleSheet();
        componentSheet.replaceSync(cssText);
      }
      this.shadow.adoptedStyleSheets = componentSheet ? [getResetSheet(), componentSheet] : [getResetSheet()];
      let target = this.shadow.querySelector('[data-tsln-render-target]') || this.shadow.firstElementChild;
      if (!target) {
        target = document.createElement('div');
        target.setAttribute('data-tsln-render-target', '');
        this.shadow.appendChild(target);
      }
      target.style.cssText = 'display: contents;';
      this.renderTarget = target;
      (this[NATIVE_HOST_STYLE] || this.style).display = 'contents';

      const deps = this._mountDeps();
      this.transformedHandlers = steps.createTransformedHandlersFn(this.handlers, deps, steps.parseAndRenderFn);
      this._unmountCallback = steps.runBeforeMountFn(this, deps) ?? null;
      this._globalListenersCleanup = steps.attachGlobalRefListenersFn(this, { parseAndRenderFn: steps.parseAndRenderFn, timing });
      this.render();
      steps.runAfterMountFn(this, deps);
    }

    disconnectedCallback() {
      if (typeof this._unmountCallback === 'function') this._unmountCallback();
      this._unmountCallback = null;
      if (typeof this._globalListenersCleanup === 'function') this._globalListenersCleanup();
      this._globalListenersCleanup = null;
      clearRateLimits(this.transformedHandlers, timing.clearTimeoutFn);
    }

    attributeChangedCallback(name, oldValue, newValue) {
      if (oldValue === newValue) return;
      this._propChanged(camelCase(name), normaliseAttr(oldValue), normaliseAttr(newValue), true);
    }

    /** `fromAttribute`: a missing attribute leaves the key out of oldProps/newProps. */
    _propChanged(changedProp, oldValue, newValue, fromAttribute = false) {
      if (oldValue === newValue) return;
      if (!this.isConnected || !this.renderTarget || !this.render) return;
      const onUpdate = this.handlers.handleOnUpdate;
      if (typeof onUpdate === 'function') {
        const newProps = {};
        const oldProps = {};
        for (const k of propKeys) {
          const v = this.props[k];
          if (v !== undefined) {
            newProps[k] = v;
            oldProps[k] = v;
          }
        }
        for (const [props, v] of [[newProps, newValue], [oldProps, oldValue]]) {
          if (fromAttribute && v === undefined) delete props[changedProp];
          else props[changedProp] = v;
        }
        onUpdate(this._mountDeps(), { changedProp, newProps, oldProps });
        return;
      }
      steps.scheduleFrameFn(() => this.render());
    }
  }
  return ComponentElement;
}

function installReactiveProps(element, keys) {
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
        if (old !== value) element._propChanged?.(key, old, value);
      },
    });
    if (hadOwn && early !== undefined) values.set(key, early);
  }
}

/** One render; returns the new tree, or the previous one after an error. */
function renderElement(el, steps, timing, updateHook) {
  if (!el.patch) {
    console.error('Patch function is not defined!');
    return null;
  }
  if (!el.template) {
    console.error('Template is not defined!');
    return null;
  }
  try {
    const parsed = parseRefKeys(el.refs);
    const handlers = el.transformedHandlers || {};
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
        }
        out.on = on;
      }
      return out;
    };
    const children = steps.parseViewFn({ template: el.template, viewData: el.viewData, decorate });
    const next = (el.h || h)('div', { style: { display: 'contents' } }, children);
    el._oldVNode = el.patch(el._oldVNode || el.renderTarget, next);
    steps.collectRefElementsFn(el, el._oldVNode);
    return el._oldVNode;
  } catch (e) {
    console.error('Error during render:', e);
    return el._oldVNode;
  }
}
