// The detail view's fields flattened in order into display rows: headings
// of sections and groups, named slots, muted descriptions, labelled text and
// one-line label/value pairs. Values are shown as text.
import { isPlainObject as isRecord } from '../../../values/values.js';

const text = (v) => (v === undefined || v === null ? '' : typeof v === 'object' ? JSON.stringify(v) : String(v));

/**
 * @param {unknown} fields
 * @returns {Array<{kind: 'heading'|'slot'|'description'|'text'|'inline', label: string, value: string, slot: string, name: string}>}
 */
export function detailRows(fields, depth = 0) {
  const out = [];
  if (!Array.isArray(fields) || depth > 16) return out;
  for (const field of fields) {
    if (!isRecord(field)) continue;
    const type = field.type === undefined ? 'text' : field.type;
    const label = text(field.label);
    const row = { label, value: text(field.value), slot: text(field.slot), name: text(field.name ?? field.label) };
    if (type === 'section' || type === 'group') {
      if (label !== '') out.push({ ...row, kind: 'heading' });
      out.push(...detailRows(field.fields, depth + 1));
    } else if (type === 'slot' || type === 'description' || type === 'text') {
      out.push({ ...row, kind: type });
    } else if (type === 'text-inline') {
      out.push({ ...row, kind: 'inline' });
    }
  }
  return out;
}

/** View rows with one flag per kind, for the templates. */
export function detailViewRows(fields) {
  return detailRows(fields).map((row, index) => ({
    ...row,
    index: String(index),
    isHeading: row.kind === 'heading',
    isSlot: row.kind === 'slot',
    isDescription: row.kind === 'description',
    isText: row.kind === 'text',
    isInline: row.kind === 'inline',
    hasLabel: row.label !== '',
  }));
}
