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
import { isPlainObject } from './plainValues.js';
import { defineOwn } from './copy.js';

/**
 * The text that renders back to `text` as a plain string.
 * @param {string} text
 * @returns {string}
 */
export function escapeTemplateText(text) {
  if (typeof text !== 'string' || (text.indexOf('${') < 0 && text.indexOf('#{') < 0)) return text;
  let out = '';
  let i = 0;
  while (i < text.length) {
    const c = text[i];
    if ((c === '$' || c === '#') && text[i + 1] === '{') {
      let k = 0;
      while (k < out.length && out[out.length - 1 - k] === '\\') k += 1;
      out = out.slice(0, out.length - k) + '\\'.repeat(2 * k + 1);
      const close = text.indexOf('}', i + 2);
      const end = close < 0 ? text.length : close + 1;
      out += text.slice(i, end);
      i = end;
    } else {
      out += c;
      i += 1;
    }
  }
  return out;
}

/** A string escaped, any other value unchanged. */
export function literal(value) {
  return typeof value === 'string' ? escapeTemplateText(value) : value;
}

/**
 * A deep copy whose strings and keys render back as stored.
 * (Keys that the language reads as directives, such as "$when", cannot be
 * escaped; data of that shape is copied as it is.)
 */
export function literalCopy(value) {
  if (typeof value === 'string') return escapeTemplateText(value);
  if (value === null || typeof value !== 'object') return value;
  if (Array.isArray(value)) return value.map(literalCopy);
  const out = {};
  for (const key of Object.keys(value)) defineOwn(out, escapeTemplateText(key), literalCopy(value[key]));
  return out;
}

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

