// Renderer of Mortise node trees. Each tree is turned once into one closure
// per node (path parts split, operators and key kinds chosen, constant keys
// kept), and renders walk those closures instead of re-reading the tree. The
// closures are kept per root node in a WeakMap; a tree changed in place after
// its first render must be passed to forgetCompiled.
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
// are split once per distinct text for the life of the page. Between renders a
// compiled tree keeps, per short text node, the last text made from a primitive
// value, and per shared path start the value it last reached (see below).

import {
  NodeType, BinaryOp, UnaryOp, MortiseRenderError, NO_RESULT, FORBIDDEN_KEYS,
  hasOwn, defineKey, isPlainObject,
} from './nodes.js';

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
  return stepOpen(cur, key);
}

/** A step by a key already known not to be one of the closed keys. */
function stepOpen(cur, key) {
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

/** A fresh scope for one render; `count` is how many loop variables are set. */
export const newScope = () => ({ vars: Object.create(null), paths: Object.create(null), stack: [], count: 0 });

/** Swaps the shared marker for a fresh object wherever a value is stored. */
const keep = (v) => (v === NO_RESULT ? {} : v);

const compiledNodes = new WeakMap();
const compiledOutputs = new WeakMap();

function compiledOf(map, node, compile) {
  if (node === null || typeof node !== 'object') return compile(node);
  let fn = map.get(node);
  if (fn === undefined) {
    const outer = sharedPrefixes;
    const outerLoops = enclosingLoops;
    sharedPrefixes = countPrefixes(node);
    enclosingLoops = [];
    try {
      fn = compile(node);
    } finally {
      sharedPrefixes = outer;
      enclosingLoops = outerLoops;
    }
    map.set(node, fn);
  }
  return fn;
}

// ------------------------------------------------------- shared prefixes
//
// Paths of one tree that start alike (`rows[3].kind`, `rows[3].label`) walk
// their common start once per epoch. An epoch is a stretch of one render in
// which the data and every value reached from it stay the same: it ends when a
// render or a partial starts or ends and after any caller code (functions,
// wrapKeyValue, markData) runs. Only walks with no loop variable set use this.
// Data read through accessors (getters, proxies) sees one read per shared
// start and epoch instead of one per path.

let epoch = 0;
/** Loops of the tree being compiled around the node being compiled, outermost first. */
let enclosingLoops = [];
/** Prefix texts of the tree being compiled -> {count, prefix}. */
let sharedPrefixes = null;

/** A shared path start: its key from its parent (or the data) and its value in one epoch. */
class SharedPrefix {
  constructor(parent, key) {
    this.parent = parent;
    this.key = key;
    this.epoch = -1;
    this.value = undefined;
  }
}

function prefixValue(p, data) {
  if (p.epoch === epoch) return p.value;
  const cur = p.parent === null ? data : prefixValue(p.parent, data);
  const v = cur === null || cur === undefined ? undefined : stepOpen(cur, p.key);
  p.epoch = epoch;
  p.value = v;
  return v;
}

const prefixText = (keys, j) => JSON.stringify(keys.slice(0, j));

/** How many paths of a tree start with each prefix. */
function countPrefixes(root) {
  const counts = new Map();
  const seen = new Set();
  const visit = (value) => {
    if (value === null || typeof value !== 'object' || seen.has(value)) return;
    seen.add(value);
    const path = value.type === NodeType.VARIABLE ? value.path : value.type === undefined ? value.var : undefined;
    if (typeof path === 'string' && path !== '') {
      const keys = splitPath(path).map((p) => (p.i === undefined ? p.p : p.i));
      for (let j = 1; j < keys.length; j++) {
        const t = prefixText(keys, j);
        const entry = counts.get(t);
        if (entry === undefined) counts.set(t, { count: 1, prefix: null });
        else entry.count++;
      }
    }
    for (const v of Array.isArray(value) ? value : Object.values(value)) visit(v);
  };
  visit(root);
  return counts;
}

/** The longest start of these keys that other paths share, as a SharedPrefix, with its length. */
function sharedStart(keys, closed) {
  if (sharedPrefixes === null) return null;
  let j = keys.length - 1;
  while (j > 0 && !((sharedPrefixes.get(prefixText(keys, j)) || { count: 0 }).count > 1)) j--;
  const closedAt = closed.indexOf(true);
  if (closedAt >= 0 && closedAt < j) j = closedAt;
  if (j <= 0) return null;
  let prefix = null;
  for (let m = 1; m <= j; m++) {
    const entry = sharedPrefixes.get(prefixText(keys, m));
    if (entry.prefix === null) entry.prefix = new SharedPrefix(prefix, keys[m - 1]);
    prefix = entry.prefix;
  }
  return { prefix, length: j };
}

/**
 * Renders one node.
 * @param {object} node
 * @param {unknown} data
 * @param {{vars: object, paths: object, stack: string[]}} scope
 * @param {{functions: object, partials: object}} ctx
 */
export function renderNode(node, data, scope, ctx) {
  epoch++;
  return compiledOf(compiledNodes, node, compileNode)(data, scope, ctx);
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
  epoch++;
  return compiledOf(compiledOutputs, node, compileOutput)(data, scope, ctx);
}

/** Drops the closures kept for a tree, after it was changed in place. */
export function forgetCompiled(node) {
  if (node === null || typeof node !== 'object') return;
  compiledNodes.delete(node);
  compiledOutputs.delete(node);
}

// ------------------------------------------------------------ compiling
//
// Every closure takes (data, scope, ctx) and gives what the tree walk gave
// for its node, with the same evaluation order (keys before values in fast
// objects, both operands of every operator) and the same errors, raised when
// the node is rendered, never while compiling.

function compileNode(node) {
  if (node === null || typeof node !== 'object') {
    return () => {
      const t = node.type; // null throws here, as reading the tree did
      throw new Error(`Unknown node type: ${t}`);
    };
  }
  try {
    return compileKnown(node);
  } catch (e) {
    // A malformed tree fails where it is rendered, as before.
    return () => {
      throw e;
    };
  }
}

function compileOutput(node) {
  const fn = compileNode(node);
  if (node !== null && typeof node === 'object' && BUILT.has(node.type)) return fn;
  return (data, scope, ctx) => {
    const v = fn(data, scope, ctx);
    if (ctx.markData === undefined || v === null || typeof v !== 'object') return v;
    const marked = ctx.markData(v);
    epoch++;
    return marked;
  };
}

function compileKnown(node) {
  switch (node.type) {
    case NodeType.LITERAL: {
      const v = node.value;
      return () => v;
    }
    case NodeType.VARIABLE:
      return compilePath(node.path);
    case NodeType.INTERPOLATION:
      return compileInterpolation(node);
    case NodeType.FUNCTION:
      return compileFunction(node);
    case NodeType.BINARY:
      return compileBinary(node);
    case NodeType.UNARY: {
      const operand = compileNode(node.operand);
      const op = node.op;
      if (op === UnaryOp.NOT) return (data, scope, ctx) => !operand(data, scope, ctx);
      return (data, scope, ctx) => {
        operand(data, scope, ctx);
        throw new Error(`Unknown unary operator: ${op}`);
      };
    }
    case NodeType.CONDITIONAL: {
      const conditions = node.conditions.map((c) => (c === null ? null : compileNode(c)));
      const bodies = node.bodies.map(compileOutput);
      const n = conditions.length;
      return (data, scope, ctx) => {
        for (let i = 0; i < n; i++) {
          const c = conditions[i];
          if (c === null || c(data, scope, ctx)) return bodies[i](data, scope, ctx);
        }
        return NO_RESULT;
      };
    }
    case NodeType.LOOP:
      return compileLoop(node);
    case NodeType.OBJECT:
      return compileObject(node);
    case NodeType.ARRAY:
      return compileArray(node);
    case NodeType.PARTIAL:
      return compilePartial(node);
    case NodeType.PATH_REFERENCE:
      return compilePathReference(node.path);
    default: {
      if (node.type === undefined && typeof node.var === 'string') return compilePath(node.var);
      const t = node.type;
      return () => {
        throw new Error(`Unknown node type: ${t}`);
      };
    }
  }
}

/** Path closures that are one step after a shared start -> that start, the step and the loop walk. */
const lastSteps = new WeakMap();

/** Path lookup with its parts split once; same rules as resolvePath. */
function compilePath(path) {
  if (path === '') return () => undefined;
  if (typeof path !== 'string') return (data, scope) => resolvePath(path, data, scope);
  const parts = splitPath(path);
  const n = parts.length;
  // A property part is also looked up among the loop variables; an index part is not.
  const names = parts.map((p) => (p.i === undefined ? p.p : undefined));
  const keys = parts.map((p) => (p.i === undefined ? p.p : p.i));
  const closed = keys.map((k) => typeof k === 'string' && FORBIDDEN_KEYS.has(k));
  const anyVars = (data, scope) => {
    const vars = scope.vars;
    if (path in vars) return vars[path];
    let cur = data;
    for (let k = 0; k < n; k++) {
      const name = names[k];
      if (name !== undefined && name in vars) {
        cur = vars[name];
        continue;
      }
      if (cur === null || cur === undefined) return undefined;
      cur = closed[k] ? undefined : stepOpen(cur, keys[k]);
    }
    return cur;
  };
  const shared = sharedStart(keys, closed);
  const direct = compileDirectPath(keys, closed, shared);
  const inLoop = loopWalk(path, names, keys, closed, anyVars, direct);
  // The last step after a shared start, and one-part paths, without a further call.
  if (shared !== null && shared.length === n - 1 && !closed[n - 1]) {
    const { prefix } = shared;
    const last = keys[n - 1];
    const fn = (data, scope) => {
      if (scope.count !== 0) return inLoop(data, scope);
      const a = prefixValue(prefix, data);
      return a === null || a === undefined ? undefined : stepOpen(a, last);
    };
    lastSteps.set(fn, { prefix, last, inLoop });
    return fn;
  }
  if (n === 1 && !closed[0]) {
    const k0 = keys[0];
    return (data, scope) => {
      if (scope.count !== 0) return inLoop(data, scope);
      return data === null || data === undefined ? undefined : stepOpen(data, k0);
    };
  }
  return (data, scope) => (scope.count === 0 ? direct(data) : inLoop(data, scope));
}

/**
 * The walk of a path inside loops of its own tree. When as many loops run as
 * enclose the path in its tree, the loop variables set are exactly theirs, so
 * which parts name one is known beforehand; otherwise (a partial rendered
 * inside another loop) every part is looked up among the variables.
 * `top` walks from the data alone.
 */
function loopWalk(path, names, keys, closed, anyVars, top) {
  const depth = enclosingLoops.length;
  if (depth === 0) return anyVars;
  const bound = new Set();
  for (const { itemVar, indexVar } of enclosingLoops) {
    bound.add(itemVar);
    if (indexVar) bound.add(indexVar);
  }
  let lastVar = -1;
  names.forEach((name, k) => {
    if (name !== undefined && bound.has(name)) lastVar = k;
  });
  const n = keys.length;
  let known;
  if (bound.has(path)) known = (data, vars) => vars[path];
  else if (lastVar === -1) known = top;
  else if (lastVar === 0 && n === 2) {
    const head = names[0];
    const k1 = closed[1] ? undefined : keys[1];
    known = (data, vars) => {
      const a = vars[head];
      return a === null || a === undefined || k1 === undefined ? undefined : stepOpen(a, k1);
    };
  } else if (lastVar === 0) {
    const head = names[0];
    known = (data, vars) => {
      let cur = vars[head];
      for (let k = 1; k < n; k++) {
        if (cur === null || cur === undefined) return undefined;
        cur = closed[k] ? undefined : stepOpen(cur, keys[k]);
      }
      return cur;
    };
  } else return anyVars;
  return (data, scope) => (scope.count === depth ? known(data, scope.vars) : anyVars(data, scope));
}

// Text parts are joined as they stand; a placeholder adds nothing for null or undefined.
const text = (v) => (v === null || v === undefined ? '' : typeof v === 'string' ? v : String(v));

/**
 * The walk of a path when no loop variable is set: from the data, step by
 * step. Short paths (nearly all) are unrolled; a closed key gives undefined.
 */
function compileDirectPath(keys, closed, shared) {
  const n = keys.length;
  if (shared !== null) return compileFromPrefix(shared.prefix, keys.slice(shared.length), closed.slice(shared.length));
  const open = keys.map((k, i) => (closed[i] ? undefined : k));
  const stepAt = (cur, i) => (closed[i] ? undefined : stepOpen(cur, open[i]));
  if (n === 1) {
    if (closed[0]) return (data) => undefined;
    const k0 = keys[0];
    return (data) => (data === null || data === undefined ? undefined : stepOpen(data, k0));
  }
  if (n <= 4 && !closed.some(Boolean)) {
    const [k0, k1, k2, k3] = keys;
    if (n === 2) {
      return (data) => {
        if (data === null || data === undefined) return undefined;
        const a = stepOpen(data, k0);
        return a === null || a === undefined ? undefined : stepOpen(a, k1);
      };
    }
    if (n === 3) {
      return (data) => {
        if (data === null || data === undefined) return undefined;
        const a = stepOpen(data, k0);
        if (a === null || a === undefined) return undefined;
        const b = stepOpen(a, k1);
        return b === null || b === undefined ? undefined : stepOpen(b, k2);
      };
    }
    return (data) => {
      if (data === null || data === undefined) return undefined;
      const a = stepOpen(data, k0);
      if (a === null || a === undefined) return undefined;
      const b = stepOpen(a, k1);
      if (b === null || b === undefined) return undefined;
      const c = stepOpen(b, k2);
      return c === null || c === undefined ? undefined : stepOpen(c, k3);
    };
  }
  return (data) => {
    let cur = data;
    for (let k = 0; k < n; k++) {
      if (cur === null || cur === undefined) return undefined;
      cur = stepAt(cur, k);
    }
    return cur;
  };
}

/** The rest of a path after a shared start; one step (the usual case) is unrolled. */
function compileFromPrefix(prefix, keys, closed) {
  const n = keys.length;
  if (n === 1) {
    if (closed[0]) return () => undefined;
    const k0 = keys[0];
    return (data) => {
      const a = prefixValue(prefix, data);
      return a === null || a === undefined ? undefined : stepOpen(a, k0);
    };
  }
  return (data) => {
    let cur = prefixValue(prefix, data);
    for (let k = 0; k < n; k++) {
      if (cur === null || cur === undefined) return undefined;
      cur = closed[k] ? undefined : stepOpen(cur, keys[k]);
    }
    return cur;
  };
}

// A placeholder shape hands back the text it made last time when the value is
// the same primitive: equal text, no new string, and a key string the engine
// has already filed, so storing under it again skips the key lookup.
const NONE = Symbol('none');
const isPrimitiveValue = (v) => v === null || (typeof v !== 'object' && typeof v !== 'function');

function compileInterpolation(node) {
  const parts = node.parts.map((p) => (typeof p === 'string' ? p : compileNode(p)));
  const n = parts.length;
  // The common short shapes, without the loop over parts.
  if (n === 1 && typeof parts[0] === 'function') {
    const a = parts[0];
    let lastV = NONE;
    let lastS = '';
    return (data, scope, ctx) => {
      const v = a(data, scope, ctx);
      if (typeof v === 'string') return v;
      if (v === lastV) return lastS;
      const s = text(v);
      if (isPrimitiveValue(v)) {
        lastV = v;
        lastS = s;
      }
      return s;
    };
  }
  if (n === 2 && typeof parts[0] === 'string' && typeof parts[1] === 'function') {
    const [a, b] = parts;
    let lastV = NONE;
    let lastS = '';
    return (data, scope, ctx) => {
      const v = b(data, scope, ctx);
      if (v === lastV) return lastS;
      const s = a + text(v);
      if (isPrimitiveValue(v)) {
        lastV = v;
        lastS = s;
      }
      return s;
    };
  }
  if (n === 3 && typeof parts[0] === 'string' && typeof parts[1] === 'function' && typeof parts[2] === 'string') {
    const [a, b, c] = parts;
    const plan = lastSteps.get(b);
    let lastV = NONE;
    let lastS = '';
    if (plan !== undefined) {
      // The path's own code, in place: this shape is the most common key and text.
      const { prefix, last, inLoop } = plan;
      return (data, scope) => {
        let v;
        if (scope.count !== 0) v = inLoop(data, scope);
        else {
          const p = prefixValue(prefix, data);
          v = p === null || p === undefined ? undefined : stepOpen(p, last);
        }
        if (v === lastV) return lastS;
        const s = a + text(v) + c;
        if (isPrimitiveValue(v)) {
          lastV = v;
          lastS = s;
        }
        return s;
      };
    }
    return (data, scope, ctx) => {
      const v = b(data, scope, ctx);
      if (v === lastV) return lastS;
      const s = a + text(v) + c;
      if (isPrimitiveValue(v)) {
        lastV = v;
        lastS = s;
      }
      return s;
    };
  }
  return (data, scope, ctx) => {
    let s = '';
    for (let i = 0; i < n; i++) {
      const p = parts[i];
      if (typeof p === 'string') s += p;
      else s += text(p(data, scope, ctx));
    }
    return s;
  };
}

function compileFunction(node) {
  const name = node.name;
  const args = node.args.map(compileNode);
  return (data, scope, ctx) => {
    const fns = ctx.functions;
    if (!hasOwn(fns, name) || typeof fns[name] !== 'function') {
      const names = Object.keys(fns);
      throw new MortiseRenderError(`Unknown function '${name}' (${names.length ? names.join(', ') : 'no custom functions provided'})`);
    }
    const values = args.map((a) => a(data, scope, ctx));
    const r = Reflect.apply(fns[name], undefined, values);
    epoch++;
    return r;
  };
}

function arithmetic(op, l, r) {
  const sign = op === BinaryOp.ADD ? '+' : '-';
  if (typeof l !== 'number' || typeof r !== 'number') {
    throw new MortiseRenderError(`Arithmetic operations require numbers. Got ${typeof l} ${sign} ${typeof r}`);
  }
  return op === BinaryOp.ADD ? l + r : l - r;
}

function compileBinary(node) {
  const left = compileNode(node.left);
  const right = compileNode(node.right);
  const op = node.op;
  const both = (f) => (data, scope, ctx) => {
    const l = left(data, scope, ctx);
    return f(l, right(data, scope, ctx));
  };
  switch (op) {
    // eslint-disable-next-line eqeqeq
    case BinaryOp.EQ: return both((l, r) => l == r);
    // eslint-disable-next-line eqeqeq
    case BinaryOp.NEQ: return both((l, r) => l != r);
    case BinaryOp.GT: return both((l, r) => l > r);
    case BinaryOp.LT: return both((l, r) => l < r);
    case BinaryOp.GTE: return both((l, r) => l >= r);
    case BinaryOp.LTE: return both((l, r) => l <= r);
    case BinaryOp.AND: return both((l, r) => (l ? r : l));
    case BinaryOp.OR: return both((l, r) => (l ? l : r));
    case BinaryOp.IN: return both((l, r) => Array.isArray(r) && r.includes(l));
    case BinaryOp.ADD:
    case BinaryOp.SUBTRACT:
      return both((l, r) => arithmetic(op, l, r));
    default:
      return both(() => {
        throw new Error(`Unknown binary operator: ${op}`);
      });
  }
}

const isChainKey = (k) => k.startsWith('$if ') || k.startsWith('$if#') || k.startsWith('$elif') || k.startsWith('$else') || k.startsWith('$for ');

/**
 * The key of one property: its text as it stands (a string, stored without a
 * call), or a closure giving its rendered (and, in views, wrapped) parsed key.
 */
function compileKey(prop) {
  const k = prop.parsedKey;
  if (!k) {
    const key = prop.key;
    return typeof key === 'string' ? key : () => key;
  }
  const plainKey = compileNode(k);
  const stringKey = k.type === NodeType.INTERPOLATION;
  let wrapped;
  if (k.type === NodeType.INTERPOLATION) {
    // Views: substituted values are wrapped so the element-line reader keeps
    // them as data; path references are template-made locations and stay bare.
    const parts = k.parts.map((p) => (typeof p === 'string' ? p : { fn: compileNode(p), node: p, bare: p.type === NodeType.PATH_REFERENCE }));
    const n = parts.length;
    wrapped = (data, scope, ctx, wrap) => {
      let s = '';
      for (let i = 0; i < n; i++) {
        const p = parts[i];
        if (typeof p === 'string') s += p;
        else {
          const v = p.fn(data, scope, ctx);
          if (p.bare) {
            if (v !== null && v !== undefined) s += String(v);
          } else {
            s += wrap(v, p.node);
            epoch++;
          }
        }
      }
      return s;
    };
  } else {
    const bare = k.type === NodeType.PATH_REFERENCE || k.type === NodeType.LITERAL;
    wrapped = (data, scope, ctx, wrap) => {
      const v = plainKey(data, scope, ctx);
      if (bare) return String(v);
      const w = wrap(v, k);
      epoch++;
      return w;
    };
  }
  return (data, scope, ctx) => {
    const wrap = ctx.wrapKeyValue;
    if (wrap) return wrapped(data, scope, ctx, wrap);
    // An interpolation already gives text.
    return stringKey ? plainKey(data, scope, ctx) : String(plainKey(data, scope, ctx));
  };
}

/** Stores a value under a key that is either fixed text or a closure. */
function storeAt(out, key, data, scope, ctx, value) {
  if (typeof key === 'string') {
    if (key === '__proto__') defineKey(out, key, value);
    else out[key] = value;
  } else defineKey(out, key(data, scope, ctx), value);
}

/** One property of a fast object: a rendered key is worked out before its value. */
function storeFast(out, key, value, data, scope, ctx) {
  if (typeof key === 'string') {
    const v = keep(value(data, scope, ctx));
    if (key === '__proto__') defineKey(out, key, v);
    else out[key] = v;
  } else {
    const k = key(data, scope, ctx);
    defineKey(out, k, keep(value(data, scope, ctx)));
  }
}

/** Key and value closures of a fast object's properties, which never skip a key. */
function compileFastProperties(properties) {
  return { keys: properties.map(compileKey), values: properties.map((p) => compileOutput(p.value)) };
}

// Step kinds of an object that is not fast.
const ORDINARY = 0;
const CHAIN_INTO = 1;
const CHAIN_ALONE = 2;

function compileObject(node) {
  const when = node.whenCondition ? compileNode(node.whenCondition) : null;
  const props = node.properties;
  const n = props.length;
  if (node.fast) {
    const { keys, values } = compileFastProperties(props);
    return (data, scope, ctx) => {
      if (when !== null && !when(data, scope, ctx)) return undefined;
      const out = {};
      for (let i = 0; i < n; i++) storeFast(out, keys[i], values[i], data, scope, ctx);
      return out;
    };
  }
  const chain = props.map((p) => p.value.type === NodeType.CONDITIONAL && isChainKey(p.key));
  const plain = props.some((p) => !isChainKey(p.key));
  // One shape for every step, so the loop below reads them alike.
  const kinds = new Int8Array(n);
  const firsts = new Array(n);
  const seconds = new Array(n);
  props.forEach((p, i) => {
    if (!chain[i]) {
      kinds[i] = ORDINARY;
      firsts[i] = compileOutput(p.value);
      seconds[i] = compileKey(p);
    } else if (plain) {
      kinds[i] = CHAIN_INTO;
      firsts[i] = compileChainInto(p.value);
    } else {
      kinds[i] = CHAIN_ALONE;
      firsts[i] = compileNode(p.value);
    }
  });
  return (data, scope, ctx) => {
    if (when !== null && !when(data, scope, ctx)) return undefined;
    const out = {};
    for (let i = 0; i < n; i++) {
      const kind = kinds[i];
      if (kind === CHAIN_INTO) {
        firsts[i](out, data, scope, ctx);
        continue;
      }
      if (kind === CHAIN_ALONE) {
        // A chain alone (no ordinary keys): the first branch with a result is the value.
        const r = firsts[i](data, scope, ctx);
        if (r !== null && r !== undefined) return Array.isArray(r) && r.length === 1 ? r[0] : r;
        continue;
      }
      const v = firsts[i](data, scope, ctx);
      if (v !== undefined) storeAt(out, seconds[i], data, scope, ctx, keep(v));
    }
    return out;
  };
}

/**
 * A chain among ordinary keys: the chosen branch's keys join `out`. A fast
 * object body is rendered straight into `out`, which gives the same keys in
 * the same order as rendering it apart and copying.
 */
function compileChainInto(chainNode) {
  const conditions = chainNode.conditions.map((c) => (c === null ? null : compileNode(c)));
  const bodies = chainNode.bodies.map((body) => {
    if (body.type === NodeType.OBJECT && body.fast) return { n: body.properties.length, ...compileFastProperties(body.properties) };
    return { output: compileOutput(body) };
  });
  const n = conditions.length;
  return (out, data, scope, ctx) => {
    for (let i = 0; i < n; i++) {
      const c = conditions[i];
      if (c !== null && !c(data, scope, ctx)) continue;
      const body = bodies[i];
      if (body.output === undefined) {
        const { keys, values } = body;
        for (let j = 0; j < body.n; j++) storeFast(out, keys[j], values[j], data, scope, ctx);
        return;
      }
      const r = body.output(data, scope, ctx);
      if (r !== NO_RESULT && isPlainObject(r)) for (const k of Object.keys(r)) defineKey(out, k, r[k]);
      return;
    }
  };
}

function compileArray(node) {
  const items = node.items.map((item) => ({ fn: compileOutput(item), loop: item.type === NodeType.LOOP, nested: item.flatten === false }));
  const n = items.length;
  return (data, scope, ctx) => {
    const out = [];
    for (let i = 0; i < n; i++) {
      const item = items[i];
      const v = item.fn(data, scope, ctx);
      if (item.loop) {
        if (item.nested) out.push(v);
        else for (let j = 0; j < v.length; j++) out.push(v[j]);
      } else if (v !== undefined && v !== NO_RESULT) out.push(v);
    }
    return out;
  };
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

function bodyKeepsSingleList(body) {
  if (body.type !== NodeType.ARRAY || body.items.length <= 1) return false;
  return body.items.some((it) => it.type === NodeType.OBJECT && it.properties.some((p) => p.value.type === NodeType.CONDITIONAL));
}

// Nodes that read tracked loop locations: path references, loops (their
// iterable's location) and partials (whatever their trees hold).
const READS_PATHS = new Set([NodeType.PATH_REFERENCE, NodeType.LOOP, NodeType.PARTIAL]);

function readsPaths(value, seen = new Set()) {
  if (value === null || typeof value !== 'object' || seen.has(value)) return false;
  seen.add(value);
  if (READS_PATHS.has(value.type)) return true;
  for (const v of Array.isArray(value) ? value : Object.values(value)) if (readsPaths(v, seen)) return true;
  return false;
}

// Nodes whose results depend on more than the values of the paths they read.
const NOT_REUSABLE = new Set([NodeType.FUNCTION, NodeType.PARTIAL, NodeType.PATH_REFERENCE, NodeType.LOOP]);

/** The paths a loop body reads when its output depends on their values alone, else null. */
function reusableReads(body) {
  const paths = new Set();
  const seen = new Set();
  const visit = (value) => {
    if (value === null || typeof value !== 'object' || seen.has(value)) return true;
    seen.add(value);
    if (NOT_REUSABLE.has(value.type)) return false;
    if (value.type === NodeType.VARIABLE) paths.add(value.path);
    else if (value.type === undefined && typeof value.var === 'string') paths.add(value.var);
    else if (typeof value.type === 'number' && !Object.values(NodeType).includes(value.type)) return false;
    for (const v of Array.isArray(value) ? value : Object.values(value)) if (!visit(v)) return false;
    return true;
  };
  if (!visit(body)) return null;
  if ([...paths].some((p) => typeof p !== 'string')) return null;
  return [...paths].map(compilePath);
}

const isPrimitive = (v) => v === null || (typeof v !== 'object' && typeof v !== 'function');

/** This render's slots of one loop under a caller's reuse map (a loop may run several times per render). */
function reuseSlots(reuse, node, scope) {
  let state = reuse.get(node);
  if (state === undefined) {
    state = { scope: null, run: 0, runs: [] };
    reuse.set(node, state);
  }
  if (state.scope !== scope) {
    state.scope = scope;
    state.run = 0;
  }
  const run = state.run++;
  if (state.runs[run] === undefined) state.runs[run] = [];
  return state.runs[run];
}

function compileLoop(node) {
  const iterableNode = node.iterable;
  const iterable = compileNode(iterableNode);
  const { itemVar, indexVar } = node;
  enclosingLoops.push(node);
  let body;
  let reads;
  try {
    body = compileOutput(node.body);
    reads = reusableReads(node.body);
  } finally {
    enclosingLoops.pop();
  }
  const readCount = reads === null ? 0 : reads.length;
  const keepList = bodyKeepsSingleList(node.body);
  // Item locations are written only when something in the body can read them.
  const tracks = readsPaths(node.body);
  let head;
  let path;
  if (iterableNode.type === NodeType.VARIABLE) {
    path = iterableNode.path;
    head = /^[^.[]*/.exec(path)[0];
  }
  return (data, scope, ctx) => {
    const list = iterable(data, scope, ctx);
    if (!Array.isArray(list)) {
      const d = `${itemVar}${indexVar ? `, ${indexVar}` : ''} in ${describeIterable(iterableNode)}`;
      if (list === null) throw new MortiseRenderError(`Cannot iterate over null value at '$for ${d}'`);
      if (list === undefined) throw new MortiseRenderError(`Cannot iterate over undefined value at '$for ${d}'`);
      if (iterableNode.type === NodeType.FUNCTION) throw new MortiseRenderError(`Cannot iterate over non-array value in loop '${d}' - got ${typeof list} instead`);
      throw new MortiseRenderError(`Cannot iterate over non-array value (got: ${typeof list}) at '$for ${d}'`);
    }
    const { vars, paths } = scope;
    let base;
    if (head !== undefined) {
      const enclosing = paths[head];
      base = typeof enclosing === 'string' ? enclosing + path.slice(head.length) : path;
    }
    const saved = [itemVar in vars, vars[itemVar], paths[itemVar]];
    const savedIndex = indexVar ? [indexVar in vars, vars[indexVar], paths[indexVar]] : null;
    // Only a scope made by newScope counts; zero means no loop variable is set.
    const before = scope.count;
    const counted = typeof before === 'number';
    if (counted) scope.count = before + 1;
    const out = new Array(list.length);
    const slots = reads !== null && ctx.reuse !== undefined ? reuseSlots(ctx.reuse, node, scope) : null;
    const values = slots === null ? null : new Array(readCount);
    for (let i = 0; i < list.length; i++) {
      vars[itemVar] = list[i];
      if (tracks) {
        if (base === undefined) delete paths[itemVar];
        else paths[itemVar] = `${base}[${i}]`;
      }
      if (indexVar) {
        vars[indexVar] = i;
        paths[indexVar] = i;
      }
      let plainValues = false;
      if (slots !== null) {
        // Same primitive values as last time: the body would give the same output.
        const slot = slots[i];
        let same = slot !== undefined;
        plainValues = true;
        for (let j = 0; j < readCount; j++) {
          const v = reads[j](data, scope);
          values[j] = v;
          if (!isPrimitive(v)) {
            plainValues = false;
            same = false;
            break;
          }
          if (same && !Object.is(v, slot.values[j])) same = false;
        }
        if (same) {
          out[i] = slot.out;
          continue;
        }
      }
      let r = body(data, scope, ctx);
      if (!keepList && Array.isArray(r) && r.length === 1) r = r[0];
      out[i] = r === undefined ? {} : keep(r);
      if (slots !== null) slots[i] = plainValues ? { values: values.slice(), out: out[i] } : undefined;
    }
    if (slots !== null) slots.length = list.length;
    restore(vars, paths, itemVar, saved);
    if (indexVar) restore(vars, paths, indexVar, savedIndex);
    if (counted) scope.count = before;
    return out;
  };
}

function restore(vars, paths, name, [had, value, path]) {
  if (had) vars[name] = value;
  else delete vars[name];
  if (path === undefined) delete paths[name];
  else paths[name] = path;
}

function compilePathReference(path) {
  const head = /^[^.]*/.exec(path)[0];
  const rest = path.slice(head.length);
  return (data, scope) => {
    if (!(head in scope.vars)) {
      throw new MortiseRenderError(`Path reference '#{${path}}' refers to '${head}' which is not a loop variable in the current scope`);
    }
    const tracked = scope.paths[head];
    if (tracked === undefined) {
      throw new MortiseRenderError(`Path reference '#{${path}}' cannot be resolved - path tracking may not be initialized properly`);
    }
    if (typeof tracked === 'number') {
      if (rest.length > 0) throw new MortiseRenderError(`Path reference '#{${path}}' - cannot access properties on index variable '${head}'`);
      return String(tracked);
    }
    return tracked + rest;
  };
}

function compilePartial(node) {
  const when = node.whenCondition ? compileNode(node.whenCondition) : null;
  const { name } = node;
  const extra = node.data ? compileNode(node.data) : null;
  return (data, scope, ctx) => {
    if (when !== null && !when(data, scope, ctx)) return undefined;
    if (!hasOwn(ctx.partials, name)) throw new MortiseRenderError(`Partial '${name}' is not defined`);
    if (scope.stack.includes(name)) throw new MortiseRenderError(`Circular partial reference detected: ${name}`);
    const own = data !== null && typeof data === 'object' ? { ...data } : {};
    for (const k of Object.keys(scope.vars)) defineKey(own, k, scope.vars[k]);
    if (extra !== null) {
      const d = extra(data, scope, ctx);
      if (d && typeof d === 'object') for (const k of Object.keys(d)) defineKey(own, k, d[k]);
    }
    scope.stack.push(name);
    try {
      return renderOutput(ctx.partials[name], own, scope, ctx);
    } finally {
      scope.stack.pop();
      epoch++;
    }
  };
}
