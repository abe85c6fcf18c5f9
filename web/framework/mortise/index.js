// Mortise: the JSON template and condition language shared by views, the UI
// library, the layout editor and the story engine. No DOM, no eval.

import { NodeType, BinaryOp, UnaryOp, MortiseParseError, MortiseRenderError, NO_RESULT, isNode } from './nodes.js';
import { parseTemplate, parseConditionExpression, parseConditionJson, parseExpression, convertString } from './parse.js';
import { renderNode, renderOutput, newScope, resolvePath, splitPath } from './render.js';
import { escapeTemplateText, escapeTemplateValue } from './escape.js';

export {
  NodeType, BinaryOp, UnaryOp, MortiseParseError, MortiseRenderError,
  parseTemplate, parseConditionExpression, parseConditionJson, parseExpression, convertString,
  resolvePath, splitPath, escapeTemplateText, escapeTemplateValue,
};

const builtins = Object.freeze({ now: () => Date.now() });

/** Options are `{functions?, partials?}` or a plain map of functions. */
function readOptions(options) {
  if (options === null || typeof options !== 'object') return { functions: {}, partials: {} };
  const structured =
    (Object.hasOwn(options, 'functions') && typeof options.functions === 'object') ||
    (Object.hasOwn(options, 'partials') && typeof options.partials === 'object');
  const wrapKeyValue = typeof options.wrapKeyValue === 'function' ? options.wrapKeyValue : undefined;
  const markData = typeof options.markData === 'function' ? options.markData : undefined;
  const reuse = options.reuse instanceof WeakMap ? options.reuse : undefined;
  if (structured || wrapKeyValue || markData || reuse) return { functions: options.functions || {}, partials: options.partials || {}, wrapKeyValue, markData, reuse };
  return { functions: options, partials: {} };
}

/**
 * Renders a converted tree against data. An undefined result (or a
 * conditional with no branch) becomes a fresh empty object.
 * @param {object} tree node tree from parseTemplate
 * @param {unknown} data
 * @param {object} [options] `{functions, partials}` (partials already converted) or a map of
 *   functions; views add `wrapKeyValue(value, node)`, applied to every value substituted into a
 *   key, and `markData(value)`, applied to every object or list that data puts into the output,
 *   and may pass `reuse`, a WeakMap kept between renders of this tree: a loop item whose body
 *   reads only plain values (no functions, partials, path references or inner loops), all
 *   primitives and unchanged since the last render, gives back that render's very output. Only
 *   for callers that never change rendered output and whose `wrapKeyValue` depends on the value alone.
 */
export function renderTemplate(tree, data, options = {}) {
  const ctx = readOptions(options);
  const v = renderOutput(tree, data, newScope(), ctx);
  return v === undefined || v === NO_RESULT ? {} : v;
}

/**
 * Converts and renders in one go; `now` is available unless the caller has its own.
 * @param {unknown} template
 * @param {unknown} data
 * @param {{functions?: object, partials?: object}} [options]
 */
export function parseAndRender(template, data, options = {}) {
  const functions = { ...builtins, ...(options && options.functions) };
  const partials = {};
  const given = (options && options.partials) || {};
  for (const name of Object.keys(given)) {
    Object.defineProperty(partials, name, { value: parseTemplate(given[name], { functions }), enumerable: true, writable: true, configurable: true });
  }
  const tree = parseTemplate(template, { functions });
  return renderTemplate(tree, data, { functions, partials });
}

/**
 * Evaluates a condition (node tree, expression text or Condition JSON) to a boolean.
 * @param {unknown} condition
 * @param {unknown} data
 * @param {object} [options] as for renderTemplate
 */
export function evaluateCondition(condition, data, options = {}) {
  let node;
  if (isNode(condition)) node = condition;
  else if (typeof condition === 'string') {
    if (condition.trim() === '') throw new MortiseParseError('Empty condition expression');
    node = parseConditionExpression(condition);
  } else node = parseConditionJson(condition);
  const { functions, partials } = readOptions(options);
  const ctx = { functions: { ...builtins, ...functions }, partials };
  return !!renderNode(node, data, newScope(), ctx);
}
