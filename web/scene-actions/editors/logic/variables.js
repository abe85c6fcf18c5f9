// Project variables as the logic editors see them: the type that decides
// which operations and comparison values are offered, enum options, and the
// options of the variable select.
const isPlain = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

/** The variable items of a variables collection, in item order. */
export function variableItems(variables) {
  const items = isPlain(variables) && isPlain(variables.items) ? variables.items : {};
  return Object.keys(items).map((k) => items[k]).filter((v) => isPlain(v) && v.type === 'variable' && typeof v.id === 'string');
}

/** The variable with that id (own property only), or undefined. */
export function findVariable(variables, id) {
  const items = isPlain(variables) && isPlain(variables.items) ? variables.items : {};
  return typeof id === 'string' && Object.hasOwn(items, id) && isPlain(items[id]) ? items[id] : undefined;
}

/** "number", "boolean", "string" or another lower-cased type; "string" when missing. */
export function variableType(variable) {
  const t = isPlain(variable) && typeof variable.variableType === 'string' && variable.variableType !== '' ? variable.variableType.toLowerCase() : 'string';
  return t;
}

/** The enum values of a string variable with isEnum, trimmed, without empties or repeats; null for other variables. */
export function enumValuesOf(variable) {
  if (variableType(variable) !== 'string' || variable?.isEnum !== true) return null;
  const seen = new Set();
  const out = [];
  for (const v of Array.isArray(variable.enumValues) ? variable.enumValues : []) {
    const s = String(v ?? '').trim();
    if (s === '' || seen.has(s)) continue;
    seen.add(s);
    out.push(s);
  }
  return out;
}

/** Options of the variable select: name (else id), the type as suffix. */
export function variableOptions(variables) {
  return variableItems(variables).map((v) => ({ value: v.id, label: typeof v.name === 'string' && v.name !== '' ? v.name : v.id, suffix: variableType(v) }));
}

/** The value a fresh choice of this variable starts with. @param {'condition'|'operation'} use */
export function initialValueFor(variable, use) {
  const enums = enumValuesOf(variable);
  if (enums) return enums[0] ?? '';
  const type = variableType(variable);
  if (type === 'number') return use === 'condition' ? 0 : 1;
  if (type === 'boolean') return false;
  return '';
}

/** A finite number from a number or non-blank text, else undefined. */
export function toFiniteNumber(value) {
  if (typeof value === 'number') return Number.isFinite(value) ? value : undefined;
  if (typeof value !== 'string' || value.trim() === '') return undefined;
  const n = Number(value);
  return Number.isFinite(n) ? n : undefined;
}
