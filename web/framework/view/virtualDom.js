// Turns a rendered view (a list of text, numbers and one-key element objects)
// into snabbdom virtual nodes. Listeners and hooks are not known here: the
// caller's `decorate` adds them per element (the component layer matches refs).

import { vnode } from 'snabbdom/build/vnode.js';
import { parseElementLine, parseElementAttributes, URL_NAMES, isSafeUrl } from './elementLine.js';
import { stripMarks } from './opaque.js';

const NUMERIC_KEY = /^\d+$/;

/**
 * @typedef {object} ElementInfo
 * @property {string} tag
 * @property {string|null} id
 * @property {string[]} classes selector classes and class-attribute words
 * @property {boolean} isCustomElement
 * @property {string} selector
 * @property {Record<string, unknown>} props
 */

/**
 * Element data kept between renders of one view, by rendered item object. A
 * render that hands over the very same item object (a loop item whose values
 * did not change) at the same place gets fresh vnodes sharing the attribute,
 * property and class objects of last time, which snabbdom then skips. The
 * caller keeps one per view and starts a new one when `decorate` would give
 * other results (other refs or handlers).
 */
export const createElementCache = () => new WeakMap();

/**
 * @param {unknown[]} items rendered view output
 * @param {{viewData?: unknown, bound?: unknown[], decorate?: (info: ElementInfo) => ({on?: object, hook?: object, uncached?: boolean}|undefined), cache?: WeakMap}} [options]
 *   `decorate` sets `uncached` when its result must be worked out on every render
 * @returns {import('snabbdom').VNode[]}
 */
export function createVirtualDom(items, options = {}) {
  if (!Array.isArray(items)) {
    throw new Error(`[Parser] Input to createVirtualDom must be an array, got ${items === null ? 'null' : typeof items}`);
  }
  const out = [];
  buildList(items, [], options, out);
  return out;
}

// `path` is one list per render, grown and shrunk as the walk goes; what keeps it copies it.
function buildList(items, path, options, out) {
  for (let i = 0; i < items.length; i++) {
    path.push(i);
    buildItem(items[i], path, options, out);
    path.pop();
  }
}

function buildItem(item, path, options, out) {
  if (typeof item === 'string' || typeof item === 'number') {
    out.push(vnode(undefined, undefined, undefined, String(item), undefined));
    return;
  }
  if (item === null || typeof item !== 'object' || Array.isArray(item)) {
    console.warn('Skipping invalid item in DOM structure:', item);
    return;
  }
  const cache = options.cache;
  if (cache !== undefined) {
    // Rendered output is never changed, so the same object still has its one key.
    const kept = cache.get(item);
    if (kept !== undefined && samePath(kept.path, path)) {
      out.push(reuseElement(kept, item[kept.line], path, options));
      return;
    }
  }
  const keys = Object.keys(item);
  if (keys.length === 0) return;
  if (keys.length > 1) console.warn('Item has multiple keys, processing only the first:', keys[0]);
  const key = keys[0];
  const value = item[key];
  if (NUMERIC_KEY.test(stripMarks(key))) {
    if (Array.isArray(value)) buildList(value, path, options, out);
    else if (value && typeof value === 'object' && Object.keys(value).length) buildItem(value, path, options, out);
    else out.push(vnode(undefined, undefined, undefined, value === null || value === undefined ? '' : String(value), undefined));
    return;
  }
  out.push(buildElement(key, value, path, options, keys.length === 1 ? item : undefined));
}

function samePath(a, b) {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

/**
 * A fresh vnode over kept element data. snabbdom never changes a vnode's data
 * and skips equal attribute, property and class objects. With listeners the
 * map is fresh, so snabbdom hands its listener over to the new vnode.
 */
function reuseElement(kept, content, path, options) {
  let data = kept.data;
  if (data.on !== undefined) data = { ...data, on: { ...data.on } };
  return elementNode(kept.tag, data, content, path, options);
}

/** The element's vnode with its children or text. */
function elementNode(tag, data, content, path, options) {
  if (typeof content === 'string' || typeof content === 'number') return vnode(tag, data, undefined, String(content), undefined);
  if (Array.isArray(content)) {
    const children = [];
    buildList(content, path, options, children);
    return vnode(tag, data, children, undefined, undefined);
  }
  return vnode(tag, data, undefined, undefined, undefined);
}

function buildElement(line, content, path, options, item) {
  const parsed = parseElementLine(line);
  const { tag, selector } = parsed;
  try {
    if (!parsed.tagOk) throw new Error(`[Parser] Invalid tag name '${tag}'.`);
    const isCustomElement = tag.includes('-');
    const { attrs, props } = parseElementAttributes(parsed.attrText, {
      tag, selector, viewData: options.viewData ?? {}, isCustomElement, attrData: parsed.attrData, tokens: parsed.tokens, bound: options.bound,
    });
    let refused = false;
    for (const name of URL_NAMES) {
      if (name in attrs && !isSafeUrl(attrs[name])) {
        console.warn(`[Parser] Refused address in '${name}' on '${tag}':`, attrs[name]);
        delete attrs[name];
        refused = true;
      }
      if (name in props && !isSafeUrl(props[name])) delete props[name];
    }
    let id = null;
    if (isCustomElement) id = 'id' in attrs ? attrs.id : parsed.selectorId;
    else id = parsed.selectorId ?? ('id' in attrs ? attrs.id : null);
    if (id !== null && id !== '') attrs.id = id;
    else id = null;
    const attrClasses = typeof attrs.class === 'string' ? attrs.class.split(/\s+/).filter(Boolean) : [];
    const data = { key: id ?? `${selector}-${path.join('.')}`, attrs, props };
    if (!isCustomElement && parsed.selectorClasses.length) {
      const cls = {};
      for (const c of parsed.selectorClasses) cls[c] = true;
      data.class = cls;
    }
    const info = { tag, id, classes: [...parsed.selectorClasses, ...attrClasses], isCustomElement, selector, props, attrs };
    const extra = options.decorate ? options.decorate(info) : undefined;
    if (extra) {
      if (extra.on) data.on = extra.on;
      if (extra.hook) data.hook = extra.hook;
    }
    // Kept only when the same item object means the same element data: nothing read from
    // the view data or the bound values, no warning to repeat.
    if (options.cache !== undefined && item !== undefined && !parsed.readsData && !refused && !extra?.uncached) {
      options.cache.set(item, { line, path: path.slice(), tag, data });
    }
    return elementNode(tag, data, content, path, options);
  } catch (e) {
    if (typeof e?.message === 'string' && e.message.startsWith('[Parser] Error creating virtual node')) throw e;
    throw new Error(`[Parser] Error creating virtual node for '${tag}': ${e?.message ?? e}`, { cause: e });
  }
}
