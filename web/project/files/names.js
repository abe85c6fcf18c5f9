// Names derived from an uploaded file's name. They are text for display and
// font families only: a stored file lives under its id, never its name.

const FONT_EXTENSION = /\.(ttf|otf|woff2?|ttc)$/i;

/**
 * The name without its last extension. A name that is only an extension
 * (".png") keeps its whole self, so it never becomes empty.
 */
export function displayNameOf(name) {
  const text = typeof name === 'string' ? name : '';
  const dot = text.lastIndexOf('.');
  return dot > 0 ? text.slice(0, dot) : text;
}

/** The name without a font extension (any case); a bare extension stays whole. */
export function fontNameOf(name) {
  const text = typeof name === 'string' ? name : '';
  const stripped = text.replace(FONT_EXTENSION, '');
  return stripped === '' ? text : stripped;
}

/**
 * The family as a CSS string: a font face's family is parsed as CSS, where
 * quotes, brackets or a leading digit would make a bare name invalid.
 */
export function cssFamilyString(family) {
  const escaped = String(family).replace(/[\\"]/g, (c) => `\\${c}`).replace(/[\n\r\f]/g, (c) => `\\${c.charCodeAt(0).toString(16)} `);
  return `"${escaped}"`;
}
