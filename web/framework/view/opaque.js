// Marks text that a render substituted into an element line, so the line's
// reader treats it as data: it cannot open or close a quote, end a token, or
// start a selector part. Marked spans sit between two private-use characters;
// those characters are removed from the substituted text itself first.

export const OPEN = '\uE000';
export const CLOSE = '\uE001';
const MARKS = /[\uE000\uE001]/g;

/** Wraps substituted text as one opaque span. */
export function opaque(value) {
  const s = value === null || value === undefined ? '' : String(value);
  return s === '' ? '' : OPEN + s.replace(MARKS, '') + CLOSE;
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

export const stripMarks = (s) => s.replace(MARKS, '');
