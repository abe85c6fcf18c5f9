// The form definition as a template: the `$when` rewrite, rendering against
// context and values (values are data, never template text), the data fields
// of a rendering, their type defaults, pruning and the initial values.
import { parseAndRender } from '../../../framework/mortise/index.js';
import { readPath, writePath, copyValue, expandPaths } from './valuePaths.js';
import { isPlainObject as isRecord } from '../../../values/values.js';

/** Field types that hold no value. */
export const NON_DATA_TYPES = new Set(['section', 'read-only-text', 'slot']);

/**
 * Every field (also inside sections) with a non-empty text `$when` becomes
 * `{"$if <condition>": field without $when}`. Returns a new definition.
 * @param {object} form
 */
export function rewriteWhen(form) {
  if (!isRecord(form)) return form;
  const fields = (list) => list.map((f) => {
    if (!isRecord(f)) return f;
    let field = f;
    if (Array.isArray(f.fields)) field = { ...f, fields: fields(f.fields) };
    if (typeof f.$when === 'string' && f.$when.trim() !== '') {
      const { $when, ...rest } = field;
      return { [`$if ${$when}`]: rest };
    }
    return field;
  });
  return Array.isArray(form.fields) ? { ...form, fields: fields(form.fields) } : form;
}

/** Does the definition hold anything rendering would change (a "$" key, "${" or "#{" text)? */
export function needsRendering(node) {
  if (typeof node === 'string') return node.includes('${') || node.includes('#{');
  if (Array.isArray(node)) return node.some(needsRendering);
  if (isRecord(node)) return Object.keys(node).some((k) => k.startsWith('$') || needsRendering(k) || needsRendering(node[k]));
  return false;
}

const isEmptyRecord = (v) => !isRecord(v) || Object.keys(v).length === 0;

/**
 * Renders the definition against the context's keys, then the values at the
 * top level, and `formValues`. Throws what the template language throws.
 * @param {object} form
 * @param {object} context
 * @param {object} values
 * @returns {object}
 */
export function renderDefinition(form, context, values) {
  const prepared = rewriteWhen(form);
  if (isEmptyRecord(context) && isEmptyRecord(values) && !needsRendering(prepared)) return prepared;
  const data = {};
  if (isRecord(context)) for (const k of Object.keys(context)) data[k] = context[k];
  if (isRecord(values)) for (const k of Object.keys(values)) data[k] = values[k];
  data.formValues = isRecord(values) ? values : {};
  return parseAndRender(prepared, data);
}

/**
 * The fields of a rendering in order, sections followed by their own fields;
 * each entry has `field` and `depth`.
 * @param {object} rendered
 */
export function flattenFields(rendered) {
  const out = [];
  const walk = (list, depth) => {
    if (!Array.isArray(list)) return;
    for (const f of list) {
      if (!isRecord(f)) continue;
      out.push({ field: f, depth });
      if (f.type === 'section') walk(f.fields, depth + 1);
    }
  };
  walk(isRecord(rendered) ? rendered.fields : null, 0);
  return out;
}

/** The data fields of a rendering: every named field that is no section, read-only text or slot. */
export const dataFields = (rendered) => flattenFields(rendered).map((e) => e.field)
  .filter((f) => !NON_DATA_TYPES.has(f.type) && typeof f.name === 'string' && f.name !== '');

const num = (v) => (v === undefined || v === null || v === '' || !Number.isFinite(Number(v)) ? null : Number(v));

/** The value a field of this type starts with when no default is given. */
export function typeDefault(field) {
  switch (field.type) {
    case 'input-number': case 'select': case 'segmented-control': case 'image': return null;
    case 'tag-select': return [];
    case 'color-picker': return '#000000';
    case 'slider': case 'slider-with-input': return num(field.min) ?? 0;
    case 'checkbox': return false;
    default: return '';
  }
}

/** The values of the rendering's data fields only, each only when defined. */
export function pruneValues(values, rendered) {
  let out = {};
  for (const f of dataFields(rendered)) {
    const v = readPath(values, f.name);
    if (v !== undefined) out = writePath(out, f.name, v);
  }
  return out;
}

/**
 * Initial values: defaults expanded, the definition rendered against them,
 * each data field's default or its type's default, as a fresh copy.
 * @returns {{values: object, rendered: object}}
 */
export function initialValues(form, defaultValues, context) {
  const defaults = expandPaths(defaultValues);
  const rendered = renderDefinition(form, context, defaults);
  let values = {};
  for (const f of dataFields(rendered)) {
    const v = readPath(defaults, f.name);
    values = writePath(values, f.name, v === undefined ? typeDefault(f) : v);
  }
  return { values: copyValue(values), rendered };
}
