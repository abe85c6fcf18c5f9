// Keeping document values as data inside compiled layouts.
//
// The engine renders every compiled element tree with the template language,
// so every string in it is read as a template: "${…}" and "#{…}" are
// placeholders and condition keys are parsed as expressions. Authored texts
// (an element's text, its `$when`, its action payloads) are templates by
// design. Everything else copied from the document — ids, file ids, atlas
// data, particle modules — must come out of a render exactly as stored, and
// the conditions the compiler writes itself must parse to exactly the rule
// they were built from.
//
// escapeTemplateText follows the language's scanner: at each "${" / "#{" the
// k backslashes before it become 2k+1 (the render halves them and the odd one
// marks the placeholder as plain text), and the scanner then copies up to
// the next "}" verbatim, so nothing inside that span is touched.
import { escapeTemplateText, escapeTemplateValue } from '../../framework/mortise/index.js';

export { escapeTemplateText };

/** A string escaped, any other value unchanged. */
export function literal(value) {
  return typeof value === 'string' ? escapeTemplateText(value) : value;
}

/**
 * A deep copy whose strings and keys render back as stored.
 * (Keys that the language reads as directives, such as "$when", cannot be
 * escaped; data of that shape is copied as it is.)
 */
export const literalCopy = escapeTemplateValue;

// Characters and sequences that the condition grammar would read as syntax
// even inside quotes or brackets (it splits on operators without looking at
// quotes) or that it would not unescape.
const UNSAFE_CHARS = /["'\\()[\]{}\u0000-\u001f\u2028\u2029]/;
const UNSAFE_SEQUENCES = ['||', '&&', '>=', '<=', '==', '!=', ' + ', ' - ', ' * ', ' / ', ' % ', ' in ', '${', '#{'];

/** True when the text can stand inside a quoted literal or bracket of a condition. */
export function isInertConditionText(text) {
  if (typeof text !== 'string' || UNSAFE_CHARS.test(text)) return false;
  return !UNSAFE_SEQUENCES.some((s) => text.includes(s));
}


// ---------------------------------------------------------------- condition and path literals
//
// The condition grammar splits a text at its operators wherever they stand
// outside quotes and parentheses, then reads a quoted atom as the text
// between its first and last character, unescaped. A quote opens a string
// only where a value may start (after a space, a bracket, a comma or an
// operator character) and runs to the next same quote. So q…q holds a string
// exactly when every string opened inside it closes inside it and, outside
// those strings, parentheses balance and no operator stands outside them;
// then no surrounding text can split or regroup it. Paths in placeholders
// are read by bracket: ["…"] holds any text without "[", "]", "{", "}" and
// without what a placeholder refuses outside quotes (logic, spaced
// arithmetic, "?…:").

const CONDITION_OPERATORS = ['||', '&&', '>=', '<=', '==', '!=', '>', '<', ' in ', ' + ', ' - ', ' * ', ' / ', ' % '];
const GUARDED_KEYS = new Set(['__proto__', 'constructor', 'prototype']);
const IDENTIFIER = /^[A-Za-z_$][A-Za-z0-9_$]*$/;
const STRING_MAY_START = new Set([' ', '\t', '\n', '\r', '(', '[', ',', '!', '=', '<', '>', '|', '&', '+', '-', '?', ':']);

/**
 * The text of `quoted` outside its strings (each string emptied), when it
 * opens right after a value start; undefined when a string it opens would run
 * past its end.
 */
function outsideStrings(quoted) {
  let out = '';
  for (let i = 0; i < quoted.length; i += 1) {
    const c = quoted[i];
    if ((c === '"' || c === "'") && (i === 0 || STRING_MAY_START.has(quoted[i - 1]))) {
      const end = quoted.indexOf(c, i + 1);
      if (end < 0) return undefined;
      out += c + c;
      i = end;
    } else out += c;
  }
  return out;
}

/** True when `quoted`, placed anywhere in a condition, stays one atom. */
function staysAtomic(quoted) {
  if (quoted.includes('===') || quoted.includes('!==')) return false;
  const text = outsideStrings(quoted);
  if (text === undefined) return false;
  let depth = 0;
  for (let i = 0; i < text.length; i += 1) {
    const c = text[i];
    if (c === '(') depth += 1;
    else if (c === ')') {
      depth -= 1;
      if (depth < 0) return false;
    } else if (depth === 0 && CONDITION_OPERATORS.some((op) => text.startsWith(op, i))) return false;
  }
  return depth === 0;
}

/**
 * The quoted condition literal that the grammar reads back as `value`, or
 * undefined for a text it cannot hold.
 * @param {string} value
 */
export function conditionStringLiteral(value) {
  if (typeof value !== 'string') return undefined;
  for (const q of ['"', "'"]) if (staysAtomic(q + value + q)) return q + value + q;
  return undefined;
}

/** True when a placeholder refuses nothing in `text` outside its strings. */
function placeholderHolds(text) {
  if (text === undefined || text.includes('||') || text.includes('&&') || text.includes('??')) return false;
  if (/\s[+\-*/%]\s/.test(text)) return false;
  const question = text.indexOf('?');
  return !(question >= 0 && text.indexOf(':', question + 1) >= 0);
}

/**
 * The path of variable `id` as a condition operand ("variables.<id>", or the
 * bracket form), or undefined when the grammar cannot hold the id.
 * @param {string} id
 */
export function conditionVariablePath(id) {
  if (typeof id !== 'string' || id === '' || GUARDED_KEYS.has(id)) return undefined;
  if (IDENTIFIER.test(id)) return 'variables.' + id;
  const quoted = '"' + id + '"';
  if (id.includes(']') || !staysAtomic(quoted) || !placeholderHolds(outsideStrings(quoted))) return undefined;
  return 'variables[' + quoted + ']';
}

/**
 * The placeholder "${…}" that renders the value of variable `id`, or
 * undefined when a placeholder cannot name that id.
 * @param {string} id
 */
export function variablePlaceholderText(id) {
  if (typeof id !== 'string' || id === '' || GUARDED_KEYS.has(id)) return undefined;
  if (IDENTIFIER.test(id)) return '${variables.' + id + '}';
  if (/[\]\[{}]/.test(id) || !placeholderHolds(outsideStrings('"' + id + '"'))) return undefined;
  return '${variables["' + id + '"]}';
}
