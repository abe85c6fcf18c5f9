// Marks text that a render substituted into an element line, so the line's
// reader treats it as data: it cannot open or close a quote, end a token, or
// start a selector part. Marked spans sit between two private-use characters;
// those characters are removed from the substituted text itself first.
//
// A property binding or toggle does not pass text at all: the render keeps the
// bound value in a per-render list and writes a reference "\uE002<n>\uE002"
// into the line. Data can never carry that character either, so a reference
// is always the template's own.

export const OPEN = '\uE000';
export const CLOSE = '\uE001';
export const BIND = '\uE002';
const MARKS = /[\uE000\uE001]/g;
const ALL_MARKS = /[\uE000-\uE002]/g;
const REFERENCE_RE = /^\uE002(\d+)\uE002$/;

/** Wraps substituted text as one opaque span. */
export function opaque(value) {
  const s = value === null || value === undefined ? '' : String(value);
  return s === '' ? '' : OPEN + s.replace(ALL_MARKS, '') + CLOSE;
}

/** The reference to entry `index` of a render's bound values. */
export const bindingReference = (index) => BIND + index + BIND;

/** The index a reference names, or -1 when the text is not exactly one reference. */
export function referenceIndex(text) {
  const m = REFERENCE_RE.exec(text);
  return m ? Number(m[1]) : -1;
}

/** Shows references readably in messages. */
export const showReferences = (text) => text.replace(/\uE002\d+\uE002/g, '${…}');

/**
 * A copy of an object or list from view data whose keys are all marked as
 * data, at every depth, so a key can never be read as a tag or an attribute.
 * Values are kept; shared and cyclic parts are copied once.
 */
export function markDataKeys(value, seen = new Map()) {
  if (value === null || typeof value !== 'object') return value;
  let out = seen.get(value);
  if (out) return out;
  if (Array.isArray(value)) {
    out = new Array(value.length);
    seen.set(value, out);
    for (let i = 0; i < value.length; i++) out[i] = markDataKeys(value[i], seen);
    return out;
  }
  out = {};
  seen.set(value, out);
  for (const k of Object.keys(value)) {
    Object.defineProperty(out, opaque(k), { value: markDataKeys(value[k], seen), enumerable: true, writable: true, configurable: true });
  }
  return out;
}

/**
 * Splits a possibly marked line into its plain text and, when anything was
 * marked, a flag per character (1 = substituted data).
 * @returns {{text: string, data: Uint8Array|null}}
 */
export function unmark(line) {
  if (line.indexOf(OPEN) < 0) return { text: line.replace(MARKS, ''), data: null };
  let text = '';
  const flags = [];
  let inside = false;
  for (const c of line) {
    if (c === OPEN) inside = true;
    else if (c === CLOSE) inside = false;
    else {
      text += c;
      for (let k = 0; k < c.length; k++) flags.push(inside ? 1 : 0);
    }
  }
  return { text, data: Uint8Array.from(flags) };
}

export const stripMarks = (s) => s.replace(ALL_MARKS, '');
