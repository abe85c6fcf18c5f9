// One view render: template + view data → virtual nodes (not yet wrapped).

import { renderTemplate } from '../mortise/index.js';
import { normalizePropBindings, isBindingValue, hasPropBindings } from './propBindings.js';
import { createVirtualDom, createElementCache } from './virtualDom.js';
import { opaque, bindingReference, markDataKeys } from './opaque.js';

/** Splices nested lists in place; an object whose single value is a list gets it flattened too. */
export function flattenView(items) {
  const out = [];
  for (const item of items) {
    if (Array.isArray(item)) {
      for (const x of flattenView(item)) out.push(x);
    } else if (item && typeof item === 'object') {
      const keys = Object.keys(item);
      if (keys.length === 1 && Array.isArray(item[keys[0]])) {
        const o = {};
        Object.defineProperty(o, keys[0], { value: flattenView(item[keys[0]]), enumerable: true, writable: true, configurable: true });
        out.push(o);
      } else out.push(item);
    } else out.push(item);
  }
  return out;
}

/**
 * What one view keeps between its renders (see createElementCache): loop
 * items whose values did not change render to the same objects, and those
 * objects to the same element data.
 */
export const createViewCache = () => ({ loops: new WeakMap(), elements: createElementCache() });

/**
 * @param {{template: object, viewData?: unknown, decorate?: Function, cache?: {loops: WeakMap, elements: WeakMap}}} args
 *   `cache` from createViewCache, kept by the caller for this template and decorate behaviour
 * @returns {import('snabbdom').VNode[]}
 */
export function parseView({ template, viewData = {}, decorate, cache }) {
  normalizePropBindings(template);
  // Bound values travel beside the lines, so they arrive as themselves.
  const bound = [];
  const wrapKeyValue = (value, node) => {
    if (!isBindingValue(node)) return opaque(value);
    bound.push(value);
    return bindingReference(bound.length - 1);
  };
  // Bound values are numbered per render, so a template with bindings renders afresh.
  const reuse = cache !== undefined && !hasPropBindings(template) ? cache.loops : undefined;
  const rendered = renderTemplate(template, viewData, { functions: {}, partials: {}, wrapKeyValue, markData: markDataKeys, reuse });
  const list = Array.isArray(rendered) ? rendered : [rendered];
  return createVirtualDom(flattenView(list), { viewData, decorate, bound, cache: cache?.elements });
}
