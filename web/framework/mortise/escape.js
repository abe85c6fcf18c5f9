// The text that renders back to `text` as a plain string. It follows the
// scanner: at each "${" / "#{" the k backslashes before it become 2k+1 (the
// render halves them and the odd one marks the placeholder as plain text),
// and the scanner then copies up to the next "}" verbatim.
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


/**
 * A deep copy of a plain value whose strings and keys render back as they
 * are: how data (project text, a name, a list of options) goes into a
 * template. Keys the language reads as directives ("$when", "$if …") cannot
 * be escaped and stay as they are.
 */
export function escapeTemplateValue(value) {
  if (typeof value === 'string') return escapeTemplateText(value);
  if (value === null || typeof value !== 'object') return value;
  if (Array.isArray(value)) return value.map(escapeTemplateValue);
  const out = {};
  for (const key of Object.keys(value)) {
    Object.defineProperty(out, escapeTemplateText(key), { value: escapeTemplateValue(value[key]), enumerable: true, writable: true, configurable: true });
  }
  return out;
}
