// Small helpers shared by the engine modules: plain-data copies that also
// work on Immer drafts, own-key tests and the console warning channel.

export const hasOwn = (value, key) => value !== null && typeof value === 'object' && Object.prototype.hasOwnProperty.call(value, key);

export const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);

/** "has k": present with a value other than undefined. */
export const has = (value, key) => hasOwn(value, key) && value[key] !== undefined;

export const isNonEmptyString = (value) => typeof value === 'string' && value !== '';

export const isFiniteNumber = (value) => typeof value === 'number' && Number.isFinite(value);

/** Deep copy of plain data; walks drafts through their proxies, so it shares nothing with them. */
export function copy(value) {
  if (value === null || typeof value !== 'object') return value;
  if (Array.isArray(value)) return value.map(copy);
  const out = {};
  for (const key of Object.keys(value)) out[key] = copy(value[key]);
  return out;
}

/** JSON text with the keys of every object sorted, recursively. */
export function canonicalJson(value) {
  if (value === null || typeof value !== 'object') return JSON.stringify(value) ?? 'null';
  if (Array.isArray(value)) return '[' + value.map((v) => (v === undefined ? 'null' : canonicalJson(v))).join(',') + ']';
  const keys = Object.keys(value).filter((k) => value[k] !== undefined).sort();
  return '{' + keys.map((k) => JSON.stringify(k) + ':' + canonicalJson(value[k])).join(',') + '}';
}

export const jsonText = (value) => JSON.stringify(value);

export function warn(...args) {
  console.warn(...args);
}

export function fail(message) {
  throw new Error(message);
}
