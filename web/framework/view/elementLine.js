// Reader of element lines: "tag#id.class attr=value :prop=path ?flag".
//
// A rendered view is a list of one-key objects whose key is an element line.
// The line is read here into a tag, an id, classes, attributes and properties.
// Text that the render substituted is marked (see opaque.js) and read as data:
// it never opens or closes a quote, never ends a token and never starts a
// selector part, so `x" onclick="...` from a resource name stays inside the
// one value where it was substituted. Attribute and property names may not
// come from data at all.
//
// Parsing a line's shape is cached by its text (bounded); looking up bare
// values in the view data happens on every render, since the data changes.

import { unmark, referenceIndex, showReferences, BIND } from './opaque.js';
import { camelCase } from '../names.js';
import { resolvePath, newScope } from '../mortise/render.js';

const NAME_RE = /^[A-Za-z_][A-Za-z0-9_.:-]*$/;
// A letter, then no white space, quotes, "<", ">", "/", "=" or marks.
const TAG_RE = /^[A-Za-z][^\s"'<>/=\uE000-\uE002]*$/;
const FORBIDDEN_PROPS = new Set(['__proto__', 'constructor', 'prototype']);

const isSpace = (c) => c === ' ' || c === '\t' || c === '\n' || c === '\r' || c === '\f';

/**
 * Reads the selector part of a line.
 * @returns {{selector: string, tag: string, selectorId: string|null, selectorClasses: string[], attrText: string, attrData: Uint8Array|null}}
 */
const lineCache = new Map();
const LINE_CACHE_LIMIT = 20000;

export function parseElementLine(line) {
  let parsed = lineCache.get(line);
  if (parsed) return parsed;
  parsed = readLine(line);
  // Lines carry substituted data, so the cache is bounded: start afresh when full.
  if (lineCache.size >= LINE_CACHE_LIMIT) lineCache.clear();
  lineCache.set(line, parsed);
  return parsed;
}

function readLine(line) {
  const { text, data } = unmark(line);
  const plain = (i) => !data || data[i] === 0;
  let end = 0;
  while (end < text.length && !(isSpace(text[end]) && plain(end))) end++;
  const selector = text.slice(0, end);
  let start = end;
  while (start < text.length && isSpace(text[start]) && plain(start)) start++;
  const attrText = text.slice(start);
  const attrData = data ? data.subarray(start) : null;
  // Split the selector at unmarked "#" and "." only.
  const parts = [];
  let cur = '';
  let kind = 'tag';
  for (let i = 0; i < end; i++) {
    const c = text[i];
    if ((c === '#' || c === '.') && plain(i)) {
      parts.push([kind, cur]);
      kind = c === '#' ? 'id' : 'class';
      cur = '';
    } else cur += c;
  }
  parts.push([kind, cur]);
  let selectorId = null;
  const selectorClasses = [];
  for (const [k, v] of parts) {
    if (k === 'id' && selectorId === null && v) selectorId = v;
    else if (k === 'class' && v) selectorClasses.push(v);
  }
  const result = { selector, tag: parts[0][1], selectorId, selectorClasses, attrText, attrData };
  // Tokens are kept with the line (not enumerable, so the shape stays plain to compare).
  const tokens = tokenize(attrText, attrData);
  Object.defineProperty(result, 'tokens', { value: tokens, enumerable: false });
  // Whether reading the attributes looks values up in the view data or the bound values.
  Object.defineProperty(result, 'readsData', { value: line.includes(BIND) || tokens.some(readsViewData), enumerable: false });
  // Data never names an element, and a tag must be one the DOM accepts.
  let tagOk = TAG_RE.test(result.tag);
  for (let i = 0; i < result.tag.length && tagOk; i++) tagOk = plain(i);
  Object.defineProperty(result, 'tagOk', { value: tagOk, enumerable: false });
  return Object.freeze(result);
}

/** Splits attribute text into tokens, honouring quotes and data marks. */
function tokenize(text, data) {
  const plain = (i) => !data || data[i] === 0;
  const tokens = [];
  let i = 0;
  const n = text.length;
  while (i < n) {
    while (i < n && isSpace(text[i]) && plain(i)) i++;
    if (i >= n) break;
    const start = i;
    let name = '';
    let nameHasData = false;
    while (i < n && !((text[i] === '=' || isSpace(text[i])) && plain(i))) {
      if (!plain(i)) nameHasData = true;
      name += text[i++];
    }
    const tok = { name, nameHasData, hasValue: false, value: '', quoted: false, valueHasData: false };
    if (i < n && text[i] === '=' && plain(i)) {
      tok.hasValue = true;
      i++;
      const q = text[i];
      if ((q === '"' || q === "'") && plain(i)) {
        tok.quoted = true;
        i++;
        while (i < n && !(text[i] === q && plain(i))) {
          if (!plain(i)) tok.valueHasData = true;
          tok.value += text[i++];
        }
        i++; // closing quote (or end of text)
      } else {
        while (i < n && !(isSpace(text[i]) && plain(i))) {
          if (!plain(i)) tok.valueHasData = true;
          tok.value += text[i++];
        }
      }
    }
    tok.raw = text.slice(start, Math.min(i, n));
    tokens.push(tok);
  }
  return tokens;
}

const lookup = (path, viewData) => resolvePath(path, viewData, newScope());

/** A property or toggle whose bare value names a path in the view data. */
function readsViewData(tok) {
  if (!tok.hasValue || tok.nameHasData) return false;
  if (tok.name[0] === ':') return !tok.quoted && !tok.valueHasData && tok.value !== '';
  if (tok.name[0] === '?') return !tok.valueHasData && tok.value !== 'true' && tok.value !== 'false' && tok.value !== '';
  return false;
}

/**
 * Reads attribute text into attributes and properties.
 * @param {string} attrText the text after the selector (may carry data marks, or pass `attrData`)
 * A value that is a binding reference (see opaque.js) is the entry of `bound`
 * it names; substituted text is never looked up as a path.
 * @param {{tag: string, selector?: string, viewData?: unknown, isCustomElement?: boolean, attrData?: Uint8Array|null, tokens?: object[], bound?: unknown[]}} ctx
 * @returns {{attrs: Record<string,string>, props: Record<string,unknown>}}
 */
export function parseElementAttributes(attrText, ctx) {
  const { tag, viewData = {}, isCustomElement = tag.includes('-'), bound } = ctx;
  const reference = (tok) => {
    if (!bound || tok.quoted || tok.valueHasData) return -1;
    const i = referenceIndex(tok.value);
    return i >= 0 && i < bound.length ? i : -1;
  };
  let text = attrText;
  let data = ctx.attrData ?? null;
  if (ctx.attrData === undefined) ({ text, data } = unmark(attrText));
  const tokens = ctx.tokens ?? tokenize(text, data);
  const attrs = {};
  const props = {};
  const propsSet = new Set();
  const setProp = (name, value) => {
    if (propsSet.has(name)) throw new Error(`[Parser] Duplicate prop binding '${name}' on '${tag}'. Use only one of 'name=value' or ':name=\${expr}'.`);
    propsSet.add(name);
    props[name] = value;
  };
  const checkName = (name, kind) => {
    if (!NAME_RE.test(name)) throw new Error(`[Parser] Invalid ${kind} attribute name '${name}' on '${tag}'.`);
  };
  try {
    for (const tok of tokens) {
      if (tok.nameHasData) throw new Error(`[Parser] Invalid attribute token '${tok.raw}' on '${tag}'.`);
      const { name } = tok;
      if (!tok.hasValue) {
        if (name[0] === '?') {
          const n = name.slice(1);
          checkToggle(n, checkName);
          attrs[n] = '';
          if (isCustomElement && n !== 'id') setProp(camelCase(n), true);
        } else {
          if (!NAME_RE.test(name)) throw new Error(`[Parser] Invalid attribute token '${tok.raw}' on '${tag}'.`);
          attrs[name] = '';
          if (isCustomElement && name !== 'id') setProp(camelCase(name), true);
        }
        continue;
      }
      if (name[0] === ':') {
        const prop = camelCase(name.slice(1));
        if (prop === '' || FORBIDDEN_PROPS.has(prop)) throw new Error(`[Parser] Invalid property-form prop name on '${tag}'.`);
        let value = tok.value;
        const ref = reference(tok);
        if (ref >= 0) value = bound[ref];
        else if (!tok.quoted && !tok.valueHasData && value !== '') {
          const found = lookup(value, viewData);
          if (found !== undefined) value = found;
        }
        setProp(prop, value);
        continue;
      }
      if (name[0] === '?') {
        const n = name.slice(1);
        checkToggle(n, checkName);
        let on;
        const ref = reference(tok);
        if (ref >= 0) on = !!bound[ref];
        else if (tok.value === 'true') on = true;
        else if (tok.value === 'false' || tok.value === '') on = false;
        else on = tok.valueHasData || !!lookup(tok.value, viewData);
        if (on) attrs[n] = '';
        else delete attrs[n];
        if (isCustomElement && n !== 'id') setProp(camelCase(n), on);
        continue;
      }
      checkName(name, 'binding');
      attrs[name] = tok.value;
      if (isCustomElement && name !== 'id') setProp(camelCase(name), tok.value);
    }
  } catch (e) {
    const shown = showReferences(data ? text : attrText);
    throw new Error(`[Parser] Failed to parse bindings for selector '${ctx.selector ?? tag}' with attrs '${shown}': ${e.message}`);
  }
  return { attrs, props };
}

function checkToggle(n, checkName) {
  if (n === 'role' || n.startsWith('aria-') || n.startsWith('data-')) {
    throw new Error(`[Parser] Invalid boolean attribute '?${n}'. Use normal binding for value-carrying attributes such as aria-*, data-*, and role.`);
  }
  checkName(n, 'boolean toggle');
}

// ------------------------------------------------------------- URL checks

/** Attributes and properties that load or navigate to an address. */
export const URL_NAMES = new Set(['href', 'src', 'action', 'formaction', 'poster', 'xlink:href', 'formAction']);
const SAFE_SCHEMES = new Set(['http', 'https', 'mailto', 'tel', 'blob', 'project-file', 'asset']);
const DATA_MEDIA = /^data:(image|audio|video|font)\//i;

/**
 * Is this an address the app may put into href/src: a relative address, or
 * one of the schemes the app itself uses (web, mail, phone, object URLs,
 * media data URLs, the project-file scheme, the host's asset scheme for local files)?
 */
export function isSafeUrl(value) {
  if (value === null || value === undefined) return true;
  if (typeof value !== 'string') return isSafeUrl(String(value));
  // Browsers ignore control characters and spaces inside a scheme.
  const s = value.replace(/[\u0000-\u0020\u007f]/g, '');
  const m = /^([a-zA-Z][a-zA-Z0-9+.-]*):/.exec(s);
  if (!m) return true;
  const scheme = m[1].toLowerCase();
  if (scheme === 'data') return DATA_MEDIA.test(s);
  return SAFE_SCHEMES.has(scheme);
}
