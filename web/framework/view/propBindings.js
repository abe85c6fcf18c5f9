// Checks and rewrites the property bindings of a view template, once per
// template object. A binding ":name=${path}" of a plain path is rewritten so
// the element receives the value itself: ":name=path" (looked up in the view
// data when the line is read) or, for a loop variable, ":name=#{path}" (its
// tracked location, which the same lookup resolves to the item).

import { NodeType } from '../mortise/nodes.js';
import { convertString } from '../mortise/parse.js';

const done = new WeakSet();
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

function rewriteKey(key, loopVars) {
  if (!key.includes(':') && !key.includes(' .')) return key;
  const tokens = sourceTokens(key);
  if (tokens.length < 2) return key;
  let changed = false;
  for (let t = 1; t < tokens.length; t++) {
    const tok = tokens[t];
    const eq = tok.indexOf('=');
    const name = eq < 0 ? tok : tok.slice(0, eq);
    if (name[0] !== ':' && name[0] !== '.') continue;
    const value = eq < 0 ? '' : tok.slice(eq + 1);
    const m = /^\$\{([^}]*)\}$/.exec(value);
    if (name[0] === '.' || !m) {
      throw new Error(`Property-form bindings must use ':prop=\${value}' syntax. Found '${name}=${value}' in '${key}'.`);
    }
    const expr = m[1].trim();
    if (!PLAIN_PATH_RE.test(expr)) continue;
    const head = /^[A-Za-z_$][\w$]*/.exec(expr)[0];
    tokens[t] = loopVars.has(head) ? `${name}=#{${expr}}` : `${name}=${expr}`;
    changed = true;
  }
  return changed ? tokens.join(' ') : key;
}

function walk(node, loopVars) {
  if (!node || typeof node !== 'object') return;
  switch (node.type) {
    case NodeType.OBJECT:
      for (const p of node.properties) {
        if (p.value.type !== NodeType.CONDITIONAL) {
          const key = rewriteKey(p.key, loopVars);
          if (key !== p.key) {
            p.key = key;
            const k = convertString(key);
            if (k.type === NodeType.LITERAL && k.value === key) delete p.parsedKey;
            else p.parsedKey = k;
          }
        }
        walk(p.value, loopVars);
      }
      break;
    case NodeType.ARRAY:
      for (const item of node.items) walk(item, loopVars);
      break;
    case NodeType.CONDITIONAL:
      for (const b of node.bodies) walk(b, loopVars);
      break;
    case NodeType.LOOP: {
      const inner = new Set(loopVars);
      inner.add(node.itemVar);
      if (node.indexVar) inner.add(node.indexVar);
      walk(node.body, inner);
      break;
    }
    default:
      break;
  }
}

/** Validates and rewrites the template's property bindings (once per template object). */
export function normalizePropBindings(template) {
  if (!template || typeof template !== 'object' || done.has(template)) return template;
  walk(template, new Set());
  done.add(template);
  return template;
}
