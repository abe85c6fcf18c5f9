// One view render: template + view data → virtual nodes (not yet wrapped).

import { renderTemplate } from '../mortise/index.js';
import { normalizePropBindings, isBindingValue } from './propBindings.js';
import { createVirtualDom } from './virtualDom.js';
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
 * @param {{template: object, viewData?: unknown, decorate?: Function}} args
 * @returns {import('snabbdom').VNode[]}
 */
export function parseView({ template, viewData = {}, decorate }) {
  normalizePropBindings(template);
  // Bound values travel beside the lines, so they arrive as themselves.
  const bound = [];
  const wrapKeyValue = (value, node) => {
    if (!isBindingValue(node)) return opaque(value);
    bound.push(value);
    return bindingReference(bound.length - 1);
  };
  const rendered = renderTemplate(template, viewData, { functions: {}, partials: {}, wrapKeyValue, markData: markDataKeys });
  const list = Array.isArray(rendered) ? rendered : [rendered];
  return createVirtualDom(flattenView(list), { viewData, decorate, bound });
}
