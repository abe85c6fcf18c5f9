// The tree-walking Mortise renderer the compiled one replaced, kept only as
// the reference that render.property.test.js compares the compiled renderer with.
// Renderer of Mortise node trees: walks a converted tree against data.
//
// The loop scope is one mutable record per render (`vars` for loop variables,
// `paths` for their tracked locations, `stack` for partials in progress);
// loops set their variables and restore the previous ones afterwards, which
// keeps a render allocation-light. Nothing is evaluated from text here: the
// tree is the program, and values from the data are only ever data.
//
// Lookups are own-property only for functions, partials and for walking plain
// objects and lists; "__proto__", "constructor" and "prototype" never resolve.
// Non-plain objects (a DOM event in a listener payload) may be read through
// their prototype getters, which is how `_event.detail` and `_event.target`
// work, but the three keys above stay closed there too.
//
// Cost: linear in the size of the tree times the data it iterates; path texts
// are split once per distinct text for the life of the page.

import {
  NodeType, BinaryOp, UnaryOp, MortiseRenderError, NO_RESULT, FORBIDDEN_KEYS,
  hasOwn, defineKey, isPlainObject,
} from '../../../web/framework/mortise/nodes.js';

// ------------------------------------------------------------------ paths

const splitCache = new Map();

/** Splits a path into parts: {p: name} for properties, {i: number} for indices. */
export function splitPath(path) {
  let parts = splitCache.get(path);
  if (parts) return parts;
  parts = [];
  const pieces = [];
  let depth = 0;
  let start = 0;
  for (let i = 0; i < path.length; i++) {
    const c = path[i];
    if (c === '[') depth++;
    else if (c === ']') depth--;
    else if (c === '.' && depth === 0) {
      pieces.push(path.slice(start, i));
      start = i + 1;
    }
  }
  pieces.push(path.slice(start));
  for (const piece of pieces) {
    const b = piece.indexOf('[');
    if (b < 0) {
      parts.push({ p: piece });
      continue;
    }
    if (b > 0) parts.push({ p: piece.slice(0, b) });
    const re = /\[([^\]]*)\]/g;
    re.lastIndex = b;
    let m;
    while ((m = re.exec(piece))) {
      const inner = m[1].trim();
      if (/^\d+$/.test(inner)) parts.push({ i: Number(inner) });
      else if (inner.length >= 2 && (inner[0] === '"' || inner[0] === "'") && inner[inner.length - 1] === inner[0]) parts.push({ p: inner.slice(1, -1), quoted: true });
      else parts.push({ p: inner });
    }
  }
  splitCache.set(path, parts);
  return parts;
}

/** One step into `cur` by key, with the own-property rules above. */
function step(cur, key) {
  if (typeof key === 'string' && FORBIDDEN_KEYS.has(key)) return undefined;
  if (typeof cur !== 'object' && typeof cur !== 'function') {
    // Primitives: strings expose their indices and length.
    return hasOwn(Object(cur), key) ? cur[key] : undefined;
  }
  if (hasOwn(cur, key)) return cur[key];
  if (Array.isArray(cur) || isPlainObject(cur)) return undefined;
  return key in cur ? cur[key] : undefined;
}

/** Path resolution against data with the loop scope. */
export function resolvePath(path, data, scope) {
  if (path === '') return undefined;
  const vars = scope.vars;
  if (path in vars) return vars[path];
  const parts = splitPath(path);
  let cur = data;
  for (let k = 0; k < parts.length; k++) {
    const part = parts[k];
    if (part.i === undefined && part.p in vars) {
      cur = vars[part.p];
      continue;
    }
    if (cur === null || cur === undefined) return undefined;
    cur = step(cur, part.i === undefined ? part.p : part.i);
  }
  return cur;
}

// -------------------------------------------------------------- rendering

/** A fresh scope for one render. */
export const newScope = () => ({ vars: Object.create(null), paths: Object.create(null), stack: [] });

/** Swaps the shared marker for a fresh object wherever a value is stored. */
const keep = (v) => (v === NO_RESULT ? {} : v);

/**
 * Renders one node.
 * @param {object} node
 * @param {unknown} data
 * @param {{vars: object, paths: object, stack: string[]}} scope
 * @param {{functions: object, partials: object}} ctx
 */
export function renderNode(node, data, scope, ctx) {
  switch (node.type) {
    case NodeType.LITERAL:
      return node.value;
    case NodeType.VARIABLE:
      return resolvePath(node.path, data, scope);
    case NodeType.INTERPOLATION: {
      let s = '';
      const parts = node.parts;
      for (let i = 0; i < parts.length; i++) {
        const p = parts[i];
        if (typeof p === 'string') s += p;
        else {
          const v = renderNode(p, data, scope, ctx);
          if (v !== null && v !== undefined) s += String(v);
        }
      }
      return s;
    }
    case NodeType.FUNCTION:
      return callFunction(node, data, scope, ctx);
    case NodeType.BINARY:
      return binaryOp(node, data, scope, ctx);
    case NodeType.UNARY: {
      const v = renderNode(node.operand, data, scope, ctx);
      if (node.op === UnaryOp.NOT) return !v;
      throw new Error(`Unknown unary operator: ${node.op}`);
    }
    case NodeType.CONDITIONAL: {
      const { conditions, bodies } = node;
      for (let i = 0; i < conditions.length; i++) {
        const c = conditions[i];
        if (c === null || renderNode(c, data, scope, ctx)) return renderOutput(bodies[i], data, scope, ctx);
      }
      return NO_RESULT;
    }
    case NodeType.LOOP:
      return renderLoop(node, data, scope, ctx);
    case NodeType.OBJECT:
      return renderObject(node, data, scope, ctx);
    case NodeType.ARRAY: {
      const out = [];
      const items = node.items;
      for (let i = 0; i < items.length; i++) {
        const item = items[i];
        const v = renderOutput(item, data, scope, ctx);
        if (item.type === NodeType.LOOP) {
          if (item.flatten === false) out.push(v);
          else for (let j = 0; j < v.length; j++) out.push(v[j]);
        } else if (v !== undefined && v !== NO_RESULT) out.push(v);
      }
      return out;
    }
    case NodeType.PARTIAL:
      return renderPartial(node, data, scope, ctx);
    case NodeType.PATH_REFERENCE:
      return renderPathReference(node.path, scope);
    default:
      if (node.type === undefined && typeof node.var === 'string') return resolvePath(node.var, data, scope);
      throw new Error(`Unknown node type: ${node.type}`);
  }
}

// Node kinds whose results the template itself builds; any other node in an
// output place hands over a value from the data.
const BUILT = new Set([NodeType.LITERAL, NodeType.INTERPOLATION, NodeType.CONDITIONAL, NodeType.LOOP, NodeType.OBJECT, NodeType.ARRAY, NodeType.PARTIAL]);

/**
 * Renders a node that sits in an output place (a list item, a property value,
 * a branch or loop body). Views pass `markData`, which gets every object or
 * list that came from the data, so its keys are never read as element lines.
 */
export function renderOutput(node, data, scope, ctx) {
  const v = renderNode(node, data, scope, ctx);
  if (ctx.markData === undefined || v === null || typeof v !== 'object' || BUILT.has(node.type)) return v;
  return ctx.markData(v);
}

function callFunction(node, data, scope, ctx) {
  const fns = ctx.functions;
  if (!hasOwn(fns, node.name) || typeof fns[node.name] !== 'function') {
    const names = Object.keys(fns);
    throw new MortiseRenderError(`Unknown function '${node.name}' (${names.length ? names.join(', ') : 'no custom functions provided'})`);
  }
  const args = node.args.map((a) => renderNode(a, data, scope, ctx));
  return Reflect.apply(fns[node.name], undefined, args);
}

function binaryOp(node, data, scope, ctx) {
  const l = renderNode(node.left, data, scope, ctx);
  const r = renderNode(node.right, data, scope, ctx);
  switch (node.op) {
    case BinaryOp.EQ:
      // eslint-disable-next-line eqeqeq
      return l == r;
    case BinaryOp.NEQ:
      // eslint-disable-next-line eqeqeq
      return l != r;
    case BinaryOp.GT:
      return l > r;
    case BinaryOp.LT:
      return l < r;
    case BinaryOp.GTE:
      return l >= r;
    case BinaryOp.LTE:
      return l <= r;
    case BinaryOp.AND:
      return l ? r : l;
    case BinaryOp.OR:
      return l ? l : r;
    case BinaryOp.IN:
      return Array.isArray(r) && r.includes(l);
    case BinaryOp.ADD:
    case BinaryOp.SUBTRACT: {
      const sign = node.op === BinaryOp.ADD ? '+' : '-';
      if (typeof l !== 'number' || typeof r !== 'number') {
        throw new MortiseRenderError(`Arithmetic operations require numbers. Got ${typeof l} ${sign} ${typeof r}`);
      }
      return node.op === BinaryOp.ADD ? l + r : l - r;
    }
    default:
      throw new Error(`Unknown binary operator: ${node.op}`);
  }
}

const isChainKey = (k) => k.startsWith('$if ') || k.startsWith('$if#') || k.startsWith('$elif') || k.startsWith('$else') || k.startsWith('$for ');

function renderKey(prop, data, scope, ctx) {
  const k = prop.parsedKey;
  if (!k) return prop.key;
  const wrap = ctx.wrapKeyValue;
  if (!wrap) return String(renderNode(k, data, scope, ctx));
  // Views: substituted values are wrapped so the element-line reader keeps
  // them as data; path references are template-made locations and stay bare.
  if (k.type === NodeType.INTERPOLATION) {
    let s = '';
    for (const p of k.parts) {
      if (typeof p === 'string') s += p;
      else {
        const v = renderNode(p, data, scope, ctx);
        if (p.type === NodeType.PATH_REFERENCE) {
          if (v !== null && v !== undefined) s += String(v);
        } else s += wrap(v, p);
      }
    }
    return s;
  }
  const v = renderNode(k, data, scope, ctx);
  return k.type === NodeType.PATH_REFERENCE || k.type === NodeType.LITERAL ? String(v) : wrap(v, k);
}

/**
 * Per OBJECT node, worked out on its first render: which properties are
 * chains, and whether it has an ordinary (non-chain) key. Trees stay
 * untouched (they may be frozen).
 */
const objectShapes = new WeakMap();

function shapeOf(node) {
  let shape = objectShapes.get(node);
  if (shape === undefined) {
    const chain = node.properties.map((p) => p.value.type === NodeType.CONDITIONAL && isChainKey(p.key));
    shape = { chain, plain: node.properties.some((p) => !isChainKey(p.key)) };
    objectShapes.set(node, shape);
  }
  return shape;
}

function renderObject(node, data, scope, ctx) {
  if (node.whenCondition && !renderNode(node.whenCondition, data, scope, ctx)) return undefined;
  const props = node.properties;
  const out = {};
  if (node.fast) {
    for (let i = 0; i < props.length; i++) {
      const p = props[i];
      defineKey(out, renderKey(p, data, scope, ctx), keep(renderOutput(p.value, data, scope, ctx)));
    }
    return out;
  }
  const { chain, plain } = shapeOf(node);
  for (let i = 0; i < props.length; i++) {
    const p = props[i];
    if (chain[i]) {
      if (plain) {
        renderChainInto(out, p.value, data, scope, ctx);
        continue;
      }
      const r = renderNode(p.value, data, scope, ctx);
      if (!plain) {
        if (r !== null && r !== undefined) return Array.isArray(r) && r.length === 1 ? r[0] : r;
      } else if (r !== NO_RESULT && isPlainObject(r)) {
        for (const k of Object.keys(r)) defineKey(out, k, r[k]);
      }
      continue;
    }
    const v = renderOutput(p.value, data, scope, ctx);
    if (v !== undefined) defineKey(out, renderKey(p, data, scope, ctx), keep(v));
  }
  return out;
}

/**
 * A chain among ordinary keys: the chosen branch's keys join `out`. A fast
 * object body is rendered straight into `out`, which gives the same keys in
 * the same order as rendering it apart and copying.
 */
function renderChainInto(out, chainNode, data, scope, ctx) {
  const { conditions, bodies } = chainNode;
  for (let i = 0; i < conditions.length; i++) {
    const c = conditions[i];
    if (c !== null && !renderNode(c, data, scope, ctx)) continue;
    const body = bodies[i];
    if (body.type === NodeType.OBJECT && body.fast) {
      const props = body.properties;
      for (let j = 0; j < props.length; j++) {
        const p = props[j];
        defineKey(out, renderKey(p, data, scope, ctx), keep(renderOutput(p.value, data, scope, ctx)));
      }
      return;
    }
    const r = renderOutput(body, data, scope, ctx);
    if (r !== NO_RESULT && isPlainObject(r)) for (const k of Object.keys(r)) defineKey(out, k, r[k]);
    return;
  }
}

/** The iterable as written, for messages. */
function describeIterable(n) {
  if (n.type === NodeType.VARIABLE) return n.path;
  if (n.type === NodeType.FUNCTION) return `${n.name}(${n.args.map(describeArg).join(', ')})`;
  return 'undefined';
}

function describeArg(a) {
  if (a.type === NodeType.LITERAL && typeof a.value === 'string') return `'${a.value}'`;
  if (a.type === NodeType.LITERAL && typeof a.value === 'number') return String(a.value);
  if (a.type === NodeType.VARIABLE) return a.path;
  if (a.type === NodeType.FUNCTION) return `${a.name}(...)`;
  return '?';
}

/** Tracked location of the iterable: its path, its head swapped for an enclosing loop's location. */
function trackedIterablePath(iterable, scope) {
  if (iterable.type !== NodeType.VARIABLE) return undefined;
  const path = iterable.path;
  const m = /^[^.[]*/.exec(path);
  const head = m[0];
  if (head in scope.paths && typeof scope.paths[head] === 'string') return scope.paths[head] + path.slice(head.length);
  return path;
}

function bodyKeepsSingleList(body) {
  if (body.type !== NodeType.ARRAY || body.items.length <= 1) return false;
  return body.items.some((it) => it.type === NodeType.OBJECT && it.properties.some((p) => p.value.type === NodeType.CONDITIONAL));
}

function renderLoop(node, data, scope, ctx) {
  const list = renderNode(node.iterable, data, scope, ctx);
  if (!Array.isArray(list)) {
    const d = `${node.itemVar}${node.indexVar ? `, ${node.indexVar}` : ''} in ${describeIterable(node.iterable)}`;
    if (list === null) throw new MortiseRenderError(`Cannot iterate over null value at '$for ${d}'`);
    if (list === undefined) throw new MortiseRenderError(`Cannot iterate over undefined value at '$for ${d}'`);
    if (node.iterable.type === NodeType.FUNCTION) throw new MortiseRenderError(`Cannot iterate over non-array value in loop '${d}' - got ${typeof list} instead`);
    throw new MortiseRenderError(`Cannot iterate over non-array value (got: ${typeof list}) at '$for ${d}'`);
  }
  const { itemVar, indexVar, body } = node;
  const { vars, paths } = scope;
  const base = trackedIterablePath(node.iterable, scope);
  const saved = [itemVar in vars, vars[itemVar], paths[itemVar]];
  const savedIndex = indexVar ? [indexVar in vars, vars[indexVar], paths[indexVar]] : null;
  const keepList = bodyKeepsSingleList(body);
  const out = new Array(list.length);
  for (let i = 0; i < list.length; i++) {
    vars[itemVar] = list[i];
    if (base === undefined) delete paths[itemVar];
    else paths[itemVar] = `${base}[${i}]`;
    if (indexVar) {
      vars[indexVar] = i;
      paths[indexVar] = i;
    }
    let r = renderOutput(body, data, scope, ctx);
    if (!keepList && Array.isArray(r) && r.length === 1) r = r[0];
    out[i] = r === undefined ? {} : keep(r);
  }
  restore(vars, paths, itemVar, saved);
  if (indexVar) restore(vars, paths, indexVar, savedIndex);
  return out;
}

function restore(vars, paths, name, [had, value, path]) {
  if (had) vars[name] = value;
  else delete vars[name];
  if (path === undefined) delete paths[name];
  else paths[name] = path;
}

function renderPathReference(path, scope) {
  const head = /^[^.]*/.exec(path)[0];
  if (!(head in scope.vars)) {
    throw new MortiseRenderError(`Path reference '#{${path}}' refers to '${head}' which is not a loop variable in the current scope`);
  }
  const tracked = scope.paths[head];
  if (tracked === undefined) {
    throw new MortiseRenderError(`Path reference '#{${path}}' cannot be resolved - path tracking may not be initialized properly`);
  }
  if (typeof tracked === 'number') {
    if (path.length > head.length) throw new MortiseRenderError(`Path reference '#{${path}}' - cannot access properties on index variable '${head}'`);
    return String(tracked);
  }
  return tracked + path.slice(head.length);
}

function renderPartial(node, data, scope, ctx) {
  if (node.whenCondition && !renderNode(node.whenCondition, data, scope, ctx)) return undefined;
  const { name } = node;
  if (!hasOwn(ctx.partials, name)) throw new MortiseRenderError(`Partial '${name}' is not defined`);
  if (scope.stack.includes(name)) throw new MortiseRenderError(`Circular partial reference detected: ${name}`);
  const own = data !== null && typeof data === 'object' ? { ...data } : {};
  for (const k of Object.keys(scope.vars)) defineKey(own, k, scope.vars[k]);
  if (node.data) {
    const d = renderNode(node.data, data, scope, ctx);
    if (d && typeof d === 'object') for (const k of Object.keys(d)) defineKey(own, k, d[k]);
  }
  scope.stack.push(name);
  try {
    return renderOutput(ctx.partials[name], own, scope, ctx);
  } finally {
    scope.stack.pop();
  }
}
