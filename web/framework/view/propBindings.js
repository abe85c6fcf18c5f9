// Checks the property bindings of a view template and prepares its keys, once
// per template object. A binding ":name=${path}" (or a toggle "?name=${path}")
// of a plain path passes the value itself: its placeholder is marked as a
// binding, and the view render hands that value to the element beside the
// line instead of writing it as text (see opaque.js). So 0 stays a number,
// undefined stays undefined, a loop item is the item, and no text, whatever
// it holds, is ever looked up as a path.

import { NodeType } from '../mortise/nodes.js';
import { convertString } from '../mortise/parse.js';
import { forgetCompiled } from '../mortise/render.js';

const done = new WeakSet();
const withBindings = new WeakSet();
const PLAIN_PATH_RE = /^[A-Za-z_$][\w$]*(?:\.[A-Za-z_$][\w$]*|\[\d+\]|\["[^"\]]*"\]|\['[^'\]]*'\])*$/;

/** Splits source key text into the selector and attribute tokens, keeping placeholders and quotes whole. */
function sourceTokens(key) {
  const tokens = [];
  let cur = '';
  let quote = null;
  let hole = false;
  for (let i = 0; i < key.length; i++) {
    const c = key[i];
    if (hole) {
      cur += c;
      if (c === '}') hole = false;
      continue;
    }
    if ((c === '$' || c === '#') && key[i + 1] === '{') {
      hole = true;
      cur += c;
      continue;
    }
    if (quote) {
      cur += c;
      if (c === quote) quote = null;
      continue;
    }
    if (c === '"' || c === "'") {
      // Quotes only matter inside a value (after "=").
      if (cur.includes('=')) quote = c;
      cur += c;
      continue;
    }
    if (c === ' ' || c === '\t' || c === '\n') {
      if (cur) tokens.push(cur);
      cur = '';
      continue;
    }
    cur += c;
  }
  if (cur) tokens.push(cur);
  return tokens;
}

// Set on the placeholder nodes made here (never on the template's own, which may be frozen).
const BINDING = Symbol('bindingValue');

/** Is this placeholder node the value of a property binding or toggle? */
export const isBindingValue = (node) => node[BINDING] === true;

function pushText(parts, t) {
  if (typeof parts[parts.length - 1] === 'string') parts[parts.length - 1] += t;
  else parts.push(t);
}

/** The key's template node with its binding placeholders marked, or null when it has none. */
function prepareKey(key) {
  if (!key.includes(':') && !key.includes(' .') && !key.includes('?')) return null;
  const tokens = sourceTokens(key);
  if (tokens.length < 2) return null;
  const parts = [];
  let bindings = 0;
  for (let t = 0; t < tokens.length; t++) {
    const tok = tokens[t];
    if (t > 0) pushText(parts, ' ');
    const eq = tok.indexOf('=');
    const name = eq < 0 ? tok : tok.slice(0, eq);
    const value = eq < 0 ? '' : tok.slice(eq + 1);
    const m = /^\$\{([^}]*)\}$/.exec(value);
    if (t > 0 && (name[0] === ':' || name[0] === '.') && (name[0] === '.' || !m)) {
      throw new Error(`Property-form bindings must use ':prop=\${value}' syntax. Found '${name}=${value}' in '${key}'.`);
    }
    const expr = m ? m[1].trim() : '';
    if (t > 0 && (name[0] === ':' || name[0] === '?') && m && PLAIN_PATH_RE.test(expr)) {
      const node = convertString(`\${${expr}}`);
      Object.defineProperty(node, BINDING, { value: true });
      pushText(parts, `${name}=`);
      parts.push(node);
      bindings++;
      continue;
    }
    const c = convertString(tok);
    if (c.type === NodeType.LITERAL) pushText(parts, String(c.value));
    else if (c.type === NodeType.INTERPOLATION) for (const p of c.parts) typeof p === 'string' ? pushText(parts, p) : parts.push(p);
    else parts.push(c);
  }
  return bindings ? { type: NodeType.INTERPOLATION, parts } : null;
}

/** Prepares the keys below `node`; gives the number of bindings found. */
function walk(node) {
  if (!node || typeof node !== 'object') return 0;
  let found = 0;
  switch (node.type) {
    case NodeType.OBJECT:
      for (const p of node.properties) {
        if (p.value.type !== NodeType.CONDITIONAL) {
          const k = prepareKey(p.key);
          if (k) {
            p.parsedKey = k;
            found++;
          }
        }
        found += walk(p.value);
      }
      break;
    case NodeType.ARRAY:
      for (const item of node.items) found += walk(item);
      break;
    case NodeType.CONDITIONAL:
      for (const b of node.bodies) found += walk(b);
      break;
    case NodeType.LOOP:
      found += walk(node.body);
      break;
    default:
      break;
  }
  return found;
}

/** Validates the template's property bindings and marks their values (once per template object). */
export function normalizePropBindings(template) {
  if (!template || typeof template !== 'object' || done.has(template)) return template;
  if (walk(template) > 0) withBindings.add(template);
  // Keys changed in place: a render before this one must not be replayed.
  forgetCompiled(template);
  done.add(template);
  return template;
}

/** Does this prepared template pass bound values (whose references depend on the render)? */
export const hasPropBindings = (template) => withBindings.has(template);
