// Name forms shared by props, attributes and element lines.

/** "file-id" → "fileId": each "-x" (x a lower-case letter or digit) becomes "X". */
export function camelCase(name) {
  return name.replace(/-([a-z0-9])/g, (_, c) => c.toUpperCase());
}

/** "fileId" → "file-id": a "-" between a lower-case letter or digit and an upper-case letter, then lower case. */
export function kebabCase(name) {
  return name.replace(/([a-z0-9])([A-Z])/g, '$1-$2').toLowerCase();
}
