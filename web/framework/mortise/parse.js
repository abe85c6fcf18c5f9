// Converter of Mortise templates and conditions into node trees.
//
// A template is any JSON value. Strings hold "${expr}" placeholders and
// "#{path}" loop path references; object keys may be directives ($if/$elif/
// $else chains, $when, $partial); arrays may hold $for/$each loops. Conversion
// happens once (views at build time) and the tree is rendered many times, so
// all the text scanning lives here and the renderer only walks nodes.
//
// Nothing here evaluates source text: expressions become nodes of a small
// closed grammar (paths, literals, calls, comparisons, && || !, + -), and the
// renderer interprets them. Values that later flow into a tree are data.
//
// The condition grammar splits by position, not by the usual precedence
// (quoted strings and parentheses are never split):
// first "||", then "&&", then the first comparison operator found in the fixed
// order >= <= == != > < " in ", then the last " + " / " - ". So "a == b >= c"
// splits at ">=" and compares the equality's result with c.

import { NodeType, BinaryOp, UnaryOp, MortiseParseError, isNode, hasOwn } from './nodes.js';

const CALL_RE = /^([A-Za-z_$][\w$]*)\(([\s\S]*)\)$/;
const IDENT_RE = /^[A-Za-z_$][\w$]*$/;
const SIMPLE_PATH_RE = /^[A-Za-z_$][\w$.]*$/;
const NUMBER_ARG_RE = /^-?\d+(\.\d+)?$/;
const SPACED_ARITH_RE = /\s[+\-*/%]\s/;
const RESERVED_LOOP_NAMES = new Set(['this', 'undefined', 'null', 'true', 'false']);
const FUNCTION_NAME_RE = /^[A-Za-z_$][\w$]*$/;

const lit = (value) => ({ type: NodeType.LITERAL, value });
const variable = (path) => ({ type: NodeType.VARIABLE, path });

// ---------------------------------------------------------------- strings

/**
 * Splits a text into literal pieces and placeholders, honouring backslash
 * escapes directly before "${" / "#{". Returns null when the text has no
 * placeholder syntax at all (the common case, kept cheap).
 */
function scanPlaceholders(text) {
  if (text.indexOf('${') < 0 && text.indexOf('#{') < 0) return null;
  const segments = []; // {text} | {kind:'$'|'#', body, raw}
  let escapes = false;
  let buf = '';
  let i = 0;
  while (i < text.length) {
    const c = text[i];
    if ((c === '$' || c === '#') && text[i + 1] === '{') {
      const close = text.indexOf('}', i + 2);
      let slashes = 0;
      while (slashes < buf.length && buf[buf.length - 1 - slashes] === '\\') slashes++;
      if (slashes > 0) {
        escapes = true;
        buf = buf.slice(0, buf.length - slashes) + '\\'.repeat(slashes >> 1);
        if (slashes % 2 === 1) {
          // Escaped: the placeholder is plain text.
          const end = close < 0 ? text.length : close + 1;
          buf += text.slice(i, end);
          i = end;
          continue;
        }
      }
      if (close < 0) {
        buf += text.slice(i);
        break;
      }
      if (buf) segments.push({ text: buf });
      buf = '';
      segments.push({ kind: c, body: text.slice(i + 2, close), raw: text.slice(i, close + 1) });
      i = close + 1;
      continue;
    }
    buf += c;
    i++;
  }
  if (buf) segments.push({ text: buf });
  return { segments, escapes };
}

class UnbalancedIndex extends Error {
  constructor() {
    super('Invalid array index syntax');
  }
}

function placeholderNode(seg) {
  return seg.kind === '$' ? parseExpression(seg.body) : parsePathReference(seg.body, seg.raw);
}

/** String rule: a literal, one bare placeholder (keeps its type), or an interpolation. */
export function convertString(text) {
  const scan = scanPlaceholders(text);
  if (scan === null) return lit(text);
  const { segments, escapes } = scan;
  const holes = segments.filter((s) => s.kind);
  if (holes.length === 0) return lit(segments.map((s) => s.text).join(''));
  if (holes.length === 1 && segments.length === 1 && !escapes) {
    try {
      return placeholderNode(segments[0]);
    } catch (e) {
      if (e instanceof UnbalancedIndex) return lit(text);
      throw e;
    }
  }
  const parts = [];
  for (const s of segments) {
    if (!s.kind) {
      pushText(parts, s.text);
      continue;
    }
    try {
      parts.push(placeholderNode(s));
    } catch (e) {
      if (e instanceof UnbalancedIndex) pushText(parts, s.raw);
      else throw e;
    }
  }
  return { type: NodeType.INTERPOLATION, parts };
}

function pushText(parts, t) {
  if (!t) return;
  if (typeof parts[parts.length - 1] === 'string') parts[parts.length - 1] += t;
  else parts.push(t);
}

// ----------------------------------------------------------------- quotes
//
// A quote opens a string only where a value may start (text start, a space,
// a bracket, a comma or an operator character), so the apostrophe in
// `hero's` is text; the string runs to the next same quote, unescaped, as an
// atom reads it. A quote with no partner is plain text.

const STRING_MAY_START = new Set([' ', '\t', '\n', '\r', '(', '[', ',', '!', '=', '<', '>', '|', '&', '+', '-', '?', ':']);

/** Index of the quote closing the string opened at `i`, or -1 if none opens there. */
function quoteEnd(text, i) {
  if (i > 0 && !STRING_MAY_START.has(text[i - 1])) return -1;
  return text.indexOf(text[i], i + 1);
}

/** The text with every quoted string emptied (quotes kept), for operator checks. */
function withoutQuoted(text) {
  if (text.indexOf('"') < 0 && text.indexOf("'") < 0) return text;
  let out = '';
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (c === '"' || c === "'") {
      const end = quoteEnd(text, i);
      if (end > 0) {
        out += c + c;
        i = end;
        continue;
      }
    }
    out += c;
  }
  return out;
}

// ------------------------------------------------------------ expressions

function unsupported(t) {
  if (t.includes('?') && t.includes(':')) {
    return `Complex expressions not supported in variable replacements - consider calculating the value in your data instead. Offending expression: "${t}"`;
  }
  if (t.includes('||') || t.includes('&&') || t.includes('??')) {
    return `Logical operators not supported in variable replacements - consider calculating the value in your data instead (operators like ||, &&, ?? are not supported). Offending expression: "${t}"`;
  }
  return `Arithmetic expressions not supported in variable replacements - consider calculating '${t}' in your data instead (expressions with +, -, *, /, % are not supported). Offending expression: "${t}"`;
}

function isRefused(text) {
  const t = withoutQuoted(text);
  const q = t.indexOf('?');
  if (q >= 0 && t.indexOf(':', q + 1) >= 0) return true;
  if (t.includes('||') || t.includes('&&') || t.includes('??')) return true;
  return SPACED_ARITH_RE.test(t);
}

function bracketsBalanced(t) {
  let depth = 0;
  for (const c of t) {
    if (c === '[') depth++;
    else if (c === ']' && --depth < 0) return false;
  }
  return depth === 0;
}

/** Expression rule: the text between "${" and "}". */
export function parseExpression(raw) {
  const t = raw.trim();
  const call = t === '' ? null : CALL_RE.exec(t);
  if (t !== '' && !call && isRefused(t)) throw new MortiseParseError(unsupported(t));
  if (call) return parseCall(call[1], call[2]);
  if (t.includes('[') && !/[\s+\-*/%|&?:]/.test(t) && !bracketsBalanced(t)) throw new UnbalancedIndex();
  return variable(t);
}

/** Splits call arguments at commas outside quotes and parentheses. */
function splitArgs(text) {
  const out = [];
  let depth = 0;
  let quote = null;
  let start = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (quote) {
      if (c === quote && text[i - 1] !== '\\') quote = null;
      continue;
    }
    if (c === '"' || c === "'") quote = c;
    else if (c === '(') depth++;
    else if (c === ')') depth--;
    else if (c === ',' && depth === 0) {
      out.push(text.slice(start, i));
      start = i + 1;
    }
  }
  out.push(text.slice(start));
  if (out.length === 1 && out[0].trim() === '') return [];
  return out;
}

const isQuoted = (a) => a.length >= 2 && (a[0] === '"' || a[0] === "'") && a[a.length - 1] === a[0];

function parseCall(name, argText) {
  const args = splitArgs(argText).map((raw) => {
    const a = raw.trim();
    if (isQuoted(a)) return lit(a.slice(1, -1));
    if (NUMBER_ARG_RE.test(a)) return lit(Number(a));
    if (a === 'true') return lit(true);
    if (a === 'false') return lit(false);
    if (a === 'null') return lit(null);
    const call = CALL_RE.exec(a);
    if (call) return parseCall(call[1], call[2]);
    if (findOutside(a, ' + ', 'first') >= 0 || findOutside(a, ' - ', 'first') >= 0) {
      try {
        return parseConditionExpression(a);
      } catch {
        return variable(a);
      }
    }
    return variable(a);
  });
  return { type: NodeType.FUNCTION, name, args };
}

/** Path-reference rule: the text between "#{" and "}". */
export function parsePathReference(body, raw = `#{${body}}`) {
  const t = body.trim();
  const tail = ` Offending expression: "${raw}"`;
  if (CALL_RE.test(t)) throw new MortiseParseError(`Functions are not supported in path references - path references can only refer to loop variables.${tail}`);
  if (t.includes('[')) throw new MortiseParseError(`Array indices not supported in path references - use simple variable names or properties.${tail}`);
  if (/[+\-*/%]/.test(t)) throw new MortiseParseError(`Arithmetic expressions not supported in path references - path references can only refer to loop variables.${tail}`);
  if (t.includes('||') || t.includes('&&')) throw new MortiseParseError(`Logical operators not supported in path references - path references can only refer to loop variables.${tail}`);
  if (t.includes('?') && t.includes(':')) throw new MortiseParseError(`Complex expressions not supported in path references - path references can only refer to loop variables.${tail}`);
  return { type: NodeType.PATH_REFERENCE, path: t };
}

// -------------------------------------------------------------- conditions

/** Index of `op` outside quotes and parentheses, first or last; -1 if none. */
function findOutside(text, op, which) {
  let depth = 0;
  let found = -1;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (c === '"' || c === "'") {
      const end = quoteEnd(text, i);
      if (end > 0) {
        i = end;
        continue;
      }
    }
    if (c === '(') depth++;
    else if (c === ')') depth--;
    else if (depth === 0 && text.startsWith(op, i)) {
      if (which === 'first') return i;
      found = i;
    }
  }
  return found;
}

function wrappedInParens(t) {
  if (t[0] !== '(' || t[t.length - 1] !== ')') return false;
  let depth = 0;
  for (let i = 0; i < t.length; i++) {
    const c = t[i];
    if (c === '"' || c === "'") {
      const end = quoteEnd(t, i);
      if (end > 0) {
        i = end;
        continue;
      }
    }
    if (c === '(') depth++;
    else if (c === ')' && --depth === 0) return i === t.length - 1;
  }
  return false;
}

const COMPARISONS = [
  ['>=', BinaryOp.GTE],
  ['<=', BinaryOp.LTE],
  ['==', BinaryOp.EQ],
  ['!=', BinaryOp.NEQ],
  ['>', BinaryOp.GT],
  ['<', BinaryOp.LT],
  [' in ', BinaryOp.IN],
];

const binary = (op, left, right) => ({ type: NodeType.BINARY, op, left, right });

/** Condition text → node tree. */
export function parseConditionExpression(text) {
  const t = String(text).trim();
  if (wrappedInParens(t)) return parseConditionExpression(t.slice(1, -1));
  for (const [op, code] of [['||', BinaryOp.OR], ['&&', BinaryOp.AND]]) {
    const i = findOutside(t, op, 'first');
    if (i >= 0) return binary(code, parseConditionExpression(t.slice(0, i)), parseConditionExpression(t.slice(i + op.length)));
  }
  for (const [op, code] of COMPARISONS) {
    const i = findOutside(t, op, 'first');
    if (i >= 0) return binary(code, parseConditionExpression(t.slice(0, i)), parseConditionExpression(t.slice(i + op.length)));
  }
  const plus = findOutside(t, ' + ', 'last');
  const minus = findOutside(t, ' - ', 'last');
  if (plus >= 0 || minus >= 0) {
    const i = Math.max(plus, minus);
    return binary(i === plus ? BinaryOp.ADD : BinaryOp.SUBTRACT, parseConditionExpression(t.slice(0, i)), parseConditionExpression(t.slice(i + 3)));
  }
  for (const op of [' * ', ' / ', ' % ']) {
    if (findOutside(t, op, 'first') >= 0) throw new MortiseParseError(`Arithmetic operations are not allowed in conditionals: "${op}"`);
  }
  if (t[0] === '!') return { type: NodeType.UNARY, op: UnaryOp.NOT, operand: parseConditionExpression(t.slice(1)) };
  return parseAtom(t);
}

/** Atom of the condition grammar: a call, a literal or a path. */
function parseAtom(t) {
  const call = CALL_RE.exec(t);
  if (call) return parseCall(call[1], call[2]);
  if (t === 'true') return lit(true);
  if (t === 'false') return lit(false);
  if (t === 'null') return lit(null);
  if (isQuoted(t)) return lit(t.slice(1, -1));
  if (t === '{}') return lit({});
  if (t === '[]') return lit([]);
  if (t !== '' && Number.isFinite(Number(t))) return lit(Number(t));
  if (SIMPLE_PATH_RE.test(t)) return variable(t);
  try {
    return parseExpression(t);
  } catch {
    return variable(t);
  }
}

const JSON_BINARY = {
  eq: BinaryOp.EQ, neq: BinaryOp.NEQ, gt: BinaryOp.GT, gte: BinaryOp.GTE, lt: BinaryOp.LT,
  lte: BinaryOp.LTE, in: BinaryOp.IN, add: BinaryOp.ADD, sub: BinaryOp.SUBTRACT,
};
const JSON_OPERATORS = new Set(['var', 'literal', 'call', 'not', 'all', 'any', ...Object.keys(JSON_BINARY)]);

/** Condition JSON → node tree; `location` names the spot in messages. */
export function parseConditionJson(value, location = '$when') {
  if (value === null || typeof value === 'string' || typeof value === 'number' || typeof value === 'boolean') return lit(value);
  if (Array.isArray(value)) throw new MortiseParseError(`Condition JSON array at '${location}' must be wrapped in an operator or { literal: [...] }`);
  if (typeof value !== 'object' || Object.getPrototypeOf(value) !== Object.prototype && Object.getPrototypeOf(value) !== null) {
    throw new MortiseParseError(`Invalid condition JSON value at '${location}'`);
  }
  const keys = Object.keys(value);
  if (keys.length === 0) throw new MortiseParseError(`Condition JSON object at '${location}' must contain an operator`);
  const ops = keys.filter((k) => JSON_OPERATORS.has(k));
  if (ops.length === 0) throw new MortiseParseError(`Unknown condition JSON operator '${keys[0]}' at '${location}'`);
  if (ops.length > 1) throw new MortiseParseError(`Condition JSON at '${location}' must contain exactly one operator`);
  const op = ops[0];
  for (const k of keys) {
    if (k !== op && !(op === 'call' && k === 'args')) throw new MortiseParseError(`Unexpected key '${k}' in condition JSON at '${location}'`);
  }
  const operand = value[op];
  const here = `${location}.${op}`;
  switch (op) {
    case 'var':
      if (typeof operand !== 'string' || operand.trim() === '') throw new MortiseParseError(`Condition JSON var at '${location}' requires a non-empty path`);
      return variable(operand);
    case 'literal':
      return lit(operand);
    case 'call': {
      let name = operand;
      let args = value.args;
      if (operand !== null && typeof operand === 'object' && !Array.isArray(operand)) {
        name = operand.name;
        args = operand.args;
      }
      if (typeof name !== 'string') throw new MortiseParseError(`Condition JSON call at '${location}' requires a function name`);
      if (name.trim() === '') throw new MortiseParseError(`Condition JSON call at '${location}' requires a non-empty function name`);
      if (!FUNCTION_NAME_RE.test(name)) throw new MortiseParseError(`Invalid condition JSON function name '${name}' at '${location}'`);
      if (!Array.isArray(args)) throw new MortiseParseError(`Condition JSON call '${name}' at '${location}' requires args to be an array`);
      return { type: NodeType.FUNCTION, name, args: args.map((a, i) => parseConditionJson(a, `${here}.args.${i}`)) };
    }
    case 'not':
      return { type: NodeType.UNARY, op: UnaryOp.NOT, operand: parseConditionJson(operand, here) };
    case 'all':
    case 'any': {
      if (!Array.isArray(operand)) throw new MortiseParseError(`Condition JSON operator '${op}' at '${location}' requires an array`);
      if (operand.length < 1) throw new MortiseParseError(`Condition JSON operator '${op}' at '${location}' requires at least 1 condition`);
      const code = op === 'all' ? BinaryOp.AND : BinaryOp.OR;
      return operand.map((c, i) => parseConditionJson(c, `${here}.${i}`)).reduce((l, r) => binary(code, l, r));
    }
    default: {
      if (!Array.isArray(operand)) throw new MortiseParseError(`Condition JSON operator '${op}' at '${location}' requires an array`);
      if (operand.length !== 2) throw new MortiseParseError(`Condition JSON operator '${op}' at '${location}' requires exactly 2 operands`);
      return binary(JSON_BINARY[op], parseConditionJson(operand[0], `${here}.0`), parseConditionJson(operand[1], `${here}.1`));
    }
  }
}

// ------------------------------------------------------------------ loops

const LOOP_KEY_RE = /^\$for(?::(\w+))?\s([\s\S]*)$/;

/**
 * Loop rule. `directive` is "$for" or "$each" (for messages). A header may end
 * in ":" (views are written "$for item in items:"), which is dropped.
 */
function parseLoop(directive, header, flag, body) {
  let h = header.trim();
  if (h.endsWith(':')) h = h.slice(0, -1).trim();
  const got = `(got: '${directive} ${h}')`;
  const at = h.indexOf(' in ');
  if (h.endsWith(' in') || (at >= 0 && h.slice(at + 4).trim() === '')) throw new MortiseParseError(`Missing iterable expression after 'in' ${got}`);
  if (at < 0) throw new MortiseParseError(`Invalid loop syntax - missing 'in' keyword ${got}`);
  const varsText = h.slice(0, at).trim();
  const names = varsText.split(',').map((s) => s.trim());
  if (names.length > 2) throw new MortiseParseError(`Invalid loop variables: ${varsText}. Expected format: "item" or "item, index"`);
  for (const n of names) {
    if (n === '') throw new MortiseParseError(`Invalid loop variable - variable name cannot be empty ${got}`);
    if (!IDENT_RE.test(n)) throw new MortiseParseError(`Invalid loop syntax ${got}`);
    if (RESERVED_LOOP_NAMES.has(n)) throw new MortiseParseError(`Reserved variable name: ${n}`);
  }
  return {
    type: NodeType.LOOP,
    itemVar: names[0],
    indexVar: names.length > 1 ? names[1] : null,
    iterable: parseAtom(h.slice(at + 4).trim()),
    body: convert(body),
    flatten: flag !== 'nested',
  };
}

// ----------------------------------------------------------------- arrays

function isFastValue(n) {
  switch (n.type) {
    case NodeType.FUNCTION:
    case NodeType.CONDITIONAL:
    case NodeType.PARTIAL:
      return false;
    case NodeType.OBJECT:
    case NodeType.ARRAY:
      return n.fast;
    default:
      return true;
  }
}

function convertArray(list) {
  const items = list.map((item) => {
    if (item !== null && typeof item === 'object' && !Array.isArray(item)) {
      if (hasOwn(item, '$each')) return convertEach(item);
      const keys = Object.keys(item);
      if (keys.length === 1) {
        const m = LOOP_KEY_RE.exec(keys[0]);
        if (m) return parseLoop('$for', m[2], m[1], item[keys[0]]);
        if (/^\$for[:\s]/.test(keys[0])) throw new MortiseParseError(`Invalid loop syntax (got: '${keys[0]}')`);
      }
    }
    return convert(item);
  });
  const fast = items.every((n) => n.type !== NodeType.LOOP && isFastValue(n));
  return { type: NodeType.ARRAY, items, fast };
}

function convertEach(item) {
  const header = item.$each;
  if (typeof header !== 'string' || header.trim() === '') throw new MortiseParseError('$each value must be a non-empty string');
  const rest = {};
  for (const k of Object.keys(item)) if (k !== '$each') defineOwn(rest, k, item[k]);
  if (Object.keys(rest).length === 0) throw new MortiseParseError('Empty $each body not allowed');
  if (hasOwn(rest, '$partial')) throw new MortiseParseError('Cannot use $partial with $each at the same level. Wrap $partial in a parent object if you need conditionals.');
  return parseLoop('$each', header, undefined, rest);
}

function defineOwn(o, k, v) {
  Object.defineProperty(o, k, { value: v, writable: true, enumerable: true, configurable: true });
}

// ---------------------------------------------------------------- objects

const isChainKey = (k) => k.startsWith('$if ') || k.startsWith('$if#') || k.startsWith('$elif') || k.startsWith('$else') || k.startsWith('$for ');

function whenNode(v) {
  if (typeof v === 'string') {
    if (v.trim() === '') throw new MortiseParseError("Empty condition expression after '$when'");
    return parseConditionExpression(v);
  }
  if (v === null) throw new MortiseParseError("Missing condition expression after '$when'");
  if (typeof v === 'object') return parseConditionJson(v, '$when');
  return lit(v);
}

function checkCondition(c) {
  if (c === '') throw new MortiseParseError("Missing condition expression after '$if'");
  for (const [bad, good] of [['===', '=='], ['!==', '!=']]) {
    if (c.includes(bad)) throw new MortiseParseError(`Invalid comparison operator '${bad}' - did you mean '${good}'? (got: '${c}')`);
  }
  if (/(<=|>=|==|!=|<|>)$/.test(c)) throw new MortiseParseError(`Incomplete comparison expression - missing right operand (got: '${c}')`);
  return parseConditionExpression(c);
}

const stripColon = (s) => {
  const t = s.trim();
  return t.endsWith(':') ? t.slice(0, -1).trim() : t;
};

/** Reads the head of a chain; returns { id, condition } or null when `key` is not one. */
function chainHead(key) {
  if (key.startsWith('$if#')) {
    const m = /^\$if#([\w$-]+)\s([\s\S]*)$/.exec(key);
    if (!m) throw new MortiseParseError(`Invalid conditional syntax: ${key}`);
    return { id: m[1], condition: stripColon(m[2]) };
  }
  if (key.startsWith('$if ')) return { id: null, condition: stripColon(key.slice(4)) };
  return null;
}

/** Does `key` continue the chain named `id`? Returns 'elif' + condition, 'else', or null. */
function chainContinuation(key, id) {
  const tag = id === null ? '' : `#${id}`;
  if (key === `$else${tag}` || key === `$else${tag}:`) return { kind: 'else' };
  const head = `$elif${tag} `;
  if (key.startsWith(head)) return { kind: 'elif', condition: stripColon(key.slice(head.length)) };
  return null;
}

function convertObject(obj) {
  if (hasOwn(obj, '$partial')) return convertPartial(obj);
  const keys = Object.keys(obj);
  const properties = [];
  let whenCondition;
  let hasWhen = false;
  let hasChain = false;
  for (let i = 0; i < keys.length; i++) {
    const key = keys[i];
    if (key === '$when') {
      if (hasWhen) throw new MortiseParseError("Multiple '$when' directives on the same object are not allowed");
      hasWhen = true;
      whenCondition = whenNode(obj[key]);
      continue;
    }
    if (key.startsWith('$when#') || key.startsWith('$when ')) {
      throw new MortiseParseError("'$when' does not support ID syntax or inline conditions - use '$when' as a property");
    }
    if (key === '$each') throw new MortiseParseError('$each can only be used inside arrays');
    if (key === '$if' || key === '$if:') throw new MortiseParseError("Missing condition expression after '$if'");
    const head = chainHead(key);
    if (head) {
      const conditions = [checkCondition(head.condition)];
      const bodies = [convert(obj[key])];
      while (i + 1 < keys.length) {
        const next = chainContinuation(keys[i + 1], head.id);
        if (!next) break;
        i++;
        if (next.kind === 'else') {
          conditions.push(null);
          bodies.push(convert(obj[keys[i]]));
          break;
        }
        conditions.push(checkCondition(next.condition));
        bodies.push(convert(obj[keys[i]]));
      }
      hasChain = true;
      properties.push({ key, value: { type: NodeType.CONDITIONAL, conditions, bodies, id: head.id } });
      continue;
    }
    const loop = /^\$for(:\S*)?(\s|$)/.exec(key);
    if (loop) {
      const flag = loop[1] || '';
      throw new MortiseParseError(`$for loops must be inside arrays - use '- $for${flag} item in items:' instead of '$for${flag} item in items:'. For cleaner object generation syntax, consider using $each.`);
    }
    if (key.startsWith('$elif') || key.startsWith('$else')) {
      throw new MortiseParseError(`'${key.startsWith('$elif') ? '$elif' : '$else'}' without matching '$if'`);
    }
    properties.push(property(key, obj[key]));
  }
  const fast = !hasWhen && !hasChain && properties.every((p) => isFastValue(p.value));
  const node = { type: NodeType.OBJECT, properties, fast };
  if (hasWhen) node.whenCondition = whenCondition;
  return node;
}

function property(key, value) {
  const p = { key, value: convert(value) };
  const k = convertString(key);
  if (!(k.type === NodeType.LITERAL && k.value === key)) p.parsedKey = k;
  return p;
}

const PARTIAL_FORBIDDEN = ['$if', '$elif', '$else', '$for'];

function convertPartial(obj) {
  const name = obj.$partial;
  if (typeof name !== 'string') throw new MortiseParseError('$partial value must be a string');
  if (name.trim() === '') throw new MortiseParseError('$partial value cannot be an empty string');
  const found = [];
  for (const k of Object.keys(obj)) {
    for (const d of PARTIAL_FORBIDDEN) {
      if ((k === d || k.startsWith(`${d} `) || k.startsWith(`${d}#`)) && !found.includes(d)) found.push(d);
    }
  }
  if (found.length) {
    throw new MortiseParseError(`Cannot use $partial with ${found.join(', ')} at the same level. Wrap $partial in a parent object if you need conditionals.`);
  }
  const node = { type: NodeType.PARTIAL, name, data: null };
  const properties = [];
  for (const k of Object.keys(obj)) {
    if (k === '$partial') continue;
    if (k === '$when') {
      node.whenCondition = whenNode(obj[k]);
      continue;
    }
    const dataKey = k.startsWith('\\$') || k.startsWith('$$') ? k.slice(1) : k;
    properties.push(property(dataKey, obj[k]));
  }
  if (properties.length) {
    const fast = properties.every((p) => {
      const t = p.value.type;
      if (t === NodeType.VARIABLE || t === NodeType.INTERPOLATION || t === NodeType.FUNCTION || t === NodeType.CONDITIONAL) return false;
      return t === NodeType.OBJECT || t === NodeType.ARRAY ? p.value.fast : true;
    });
    node.data = { type: NodeType.OBJECT, properties, fast };
  }
  return node;
}

// ------------------------------------------------------------------ entry

/** Converts any JSON value into a node tree. */
export function convert(value) {
  if (typeof value === 'string') return convertString(value);
  if (Array.isArray(value)) return convertArray(value);
  if (value !== null && typeof value === 'object') return convertObject(value);
  return lit(value);
}

/**
 * Converts a template into its node tree.
 * @param {unknown} template any JSON value
 * @param {{functions?: object}} [options] accepted for symmetry with rendering
 */
export function parseTemplate(template, options = {}) {
  void options;
  return convert(template);
}

export { isNode };
