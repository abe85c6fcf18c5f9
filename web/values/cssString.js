// A text as a CSS string literal, for values that come from project data
// (font family names) and are set through the CSSOM.

/** A CSS string literal of the text: quotes and backslashes escaped, line breaks as escapes. */
export function cssString(text) {
  return `"${String(text).replace(/[\\"]/g, (c) => `\\${c}`).replace(/[\n\r\f]/g, (c) => `\\${c.charCodeAt(0).toString(16)} `)}"`;
}
