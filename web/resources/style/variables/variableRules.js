// Plain rules of the variables page and its group view: the form values and
// their change rules, the enum values, the dialog form, the submit checks in
// their order, the data written on create and update, the groups shown under
// a search and tag filter, and the detail fields.
import { createTagSelectField, toFieldOptions } from '../../pageKit/index.js';

export const VARIABLE_TAG_SCOPE_KEY = 'variables';
export const MESSAGES = Object.freeze({
  enumRequired: 'Enum value is required.',
  enumUnique: 'Enum value must be unique.',
  nameRequired: 'Variable name is required.',
  noEditId: 'Unable to update variable. Please reopen the editor and try again.',
  noGroup: 'Unable to add variable. Please select a group and try again.',
  enumEmpty: 'Enum variables need at least one value.',
  enumDefault: 'Choose a default value from the enum list.',
  nameUnique: 'Variable name must be unique.',
  create: 'Failed to create variable.',
  update: 'Failed to update variable.',
  updateTags: 'Failed to update variable tags.',
});

export const DEFAULT_FORM_VALUES = Object.freeze({
  name: '', description: '', default: '', scope: 'context', variableType: 'string', isEnum: false, enumValues: Object.freeze([]), tagIds: Object.freeze([]),
});
export const SCOPE_OPTIONS = Object.freeze([{ label: 'Context', value: 'context' }, { label: 'Device', value: 'device' }, { label: 'Account', value: 'account' }]);
export const TYPE_OPTIONS = Object.freeze([{ label: 'String', value: 'string' }, { label: 'Number', value: 'number' }, { label: 'Boolean', value: 'boolean' }]);
const TYPE_LABELS = Object.freeze({ string: 'String', number: 'Number', boolean: 'Boolean' });

const isText = (v) => typeof v === 'string';
const list = (v) => (Array.isArray(v) ? v : []);
const lower = (v) => (v === undefined || v === null ? '' : String(v).toLowerCase());

/** The zero value of a type: 0, false or the empty text. */
export const zeroValue = (type) => (type === 'number' ? 0 : type === 'boolean' ? false : '');

/** Trimmed, non-empty, unique strings, first occurrence kept. */
export function uniqueValues(values) {
  const out = [];
  for (const v of list(values)) {
    const t = isText(v) ? v.trim() : '';
    if (t !== '' && !out.includes(t)) out.push(t);
  }
  return out;
}

/** A fresh copy of the default form values. */
export const freshFormValues = () => ({ ...DEFAULT_FORM_VALUES, enumValues: [], tagIds: [] });

/** A string enum's default, kept when it is one of the values, else the first value (or empty). */
const settleEnumDefault = (values) => {
  if (values.variableType !== 'string' || values.isEnum !== true) return values;
  const enumValues = list(values.enumValues);
  return enumValues.includes(values.default) ? values : { ...values, default: enumValues[0] ?? '' };
};

/**
 * The form values after a change: merged over, then the rules of type and enum.
 * @param {object} current @param {object} changed @param {'add' | 'edit'} mode
 */
export function applyFormChange(current, changed, mode) {
  let next = { ...current, ...(changed && typeof changed === 'object' ? changed : {}) };
  if (mode === 'add' && next.variableType !== current.variableType) next = { ...next, default: zeroValue(next.variableType), isEnum: false, enumValues: [] };
  if (next.variableType !== 'string') next = { ...next, isEnum: false, enumValues: [] };
  return settleEnumDefault(next);
}

/** Adds an enum value: the values, or the warning that stops it. */
export function addEnumValue(current, raw) {
  const value = isText(raw) ? raw.trim() : '';
  if (value === '') return { warning: MESSAGES.enumRequired };
  const enumValues = list(current.enumValues);
  if (enumValues.includes(value)) return { warning: MESSAGES.enumUnique };
  const next = [...enumValues, value];
  return { values: { ...current, isEnum: true, enumValues: next, default: next.includes(current.default) ? current.default : value } };
}

/** Removes the enum value at `index`; the default stays when still a value, else the first one left (or empty). */
export function removeEnumValue(current, index) {
  const enumValues = list(current.enumValues);
  if (!Number.isInteger(index) || index < 0 || index >= enumValues.length) return current;
  const next = enumValues.filter((_, i) => i !== index);
  return { ...current, enumValues: next, default: next.includes(current.default) ? current.default : next[0] ?? '' };
}

/** The dialog's form for the mode and the current values. */
export function variableForm({ mode, values, tagOptions = [] }) {
  const type = values.variableType;
  const stringEnum = type === 'string' && values.isEnum === true;
  const add = mode !== 'edit';
  const defaultField = type === 'boolean'
    ? { name: 'default', type: 'select', label: 'Default', required: true, clearable: false, options: [{ label: 'True', value: 'true' }, { label: 'False', value: 'false' }] }
    : type === 'number'
      ? { name: 'default', type: 'input-number', label: 'Default', required: false }
      : stringEnum
        ? { name: 'default', type: 'select', label: 'Default', required: false, clearable: false, options: toFieldOptions(list(values.enumValues).map((v) => ({ label: v, value: v }))) }
        : { name: 'default', type: 'input-text', label: 'Default', required: false };
  return {
    title: add ? 'Add Variable' : 'Edit Variable',
    fields: [
      { name: 'name', type: 'input-text', label: 'Name', required: true, tooltip: { content: 'This field is mandatory and must be unique' } },
      { name: 'description', type: 'input-textarea', label: 'Description', required: false },
      createTagSelectField({ options: tagOptions }),
      { name: 'scope', type: 'select', label: 'Scope', required: true, clearable: false, options: SCOPE_OPTIONS },
      add
        ? { name: 'variableType', type: 'select', label: 'Type', required: true, clearable: false, options: TYPE_OPTIONS }
        : { type: 'read-only-text', label: 'Type', content: TYPE_LABELS[type] ?? String(type ?? '') },
      ...(type === 'string' ? [{ name: 'isEnum', type: 'checkbox', label: 'Enum', content: 'Enum' }] : []),
      ...(stringEnum ? [{ type: 'slot', slot: 'enum-values', label: 'Values' }] : []),
      defaultField,
    ],
    actions: { buttons: [{ id: 'submit', variant: 'pr', label: add ? 'Add Variable' : 'Update Variable', validate: true }] },
  };
}

/** What the form shows for its values: a boolean default as the select's "true" / "false". */
export const formValuesFor = (values) => (values.variableType === 'boolean'
  ? { ...values, default: values.default === true || values.default === 'true' ? 'true' : 'false' }
  : { ...values });

/**
 * The submit checks in order; the event detail when they pass.
 * @param {{ stored: object, submitted: object, mode: 'add' | 'edit', editingItemId?: string, targetGroupId?: string, variables: object }} o
 *   `variables`: the collection's items, for the name check over the whole collection
 * @returns {{ warning: string } | { detail: object }}
 */
export function checkVariableSubmit({ stored, submitted, mode, editingItemId, targetGroupId, variables }) {
  const merged = { ...stored, ...(submitted && typeof submitted === 'object' ? submitted : {}) };
  if (list(stored.enumValues).length > 0 && list(submitted?.enumValues).length === 0) {
    merged.enumValues = list(stored.enumValues);
    if (submitted?.isEnum === undefined) merged.isEnum = stored.isEnum;
  }
  const variableType = isText(merged.variableType) && merged.variableType !== '' ? merged.variableType : isText(stored.variableType) ? stored.variableType : 'string';
  const scope = isText(merged.scope) && merged.scope !== '' ? merged.scope : isText(stored.scope) && stored.scope !== '' ? stored.scope : 'context';
  const name = isText(merged.name) ? merged.name.trim() : '';
  const isEnum = variableType === 'string' && merged.isEnum === true;
  const enumValues = isEnum ? uniqueValues(merged.enumValues) : [];
  if (name === '') return { warning: MESSAGES.nameRequired };
  if (mode === 'edit' && !(isText(editingItemId) && editingItemId !== '')) return { warning: MESSAGES.noEditId };
  if (mode !== 'edit' && !(isText(targetGroupId) && targetGroupId !== '')) return { warning: MESSAGES.noGroup };
  if (isEnum && enumValues.length === 0) return { warning: MESSAGES.enumEmpty };
  if (isEnum && !enumValues.includes(merged.default)) return { warning: MESSAGES.enumDefault };
  // every variable of the collection counts, wherever it sits
  const items = variables && typeof variables === 'object' ? variables : {};
  const clash = Object.keys(items).some((id) => {
    const item = items[id];
    return id !== (mode === 'edit' ? editingItemId : undefined) && item?.type === 'variable' && isText(item.name) && item.name.trim() === name;
  });
  if (clash) return { warning: MESSAGES.nameUnique };
  const raw = merged.default;
  const empty = raw === undefined || raw === null || raw === '';
  const fallback = empty ? zeroValue(variableType) : raw;
  const value = variableType === 'number' && !empty ? Number(raw) : variableType === 'boolean' ? raw === true || raw === 'true' : fallback;
  const detail = {
    name, description: isText(merged.description) ? merged.description : '', tagIds: list(merged.tagIds).filter(isText), scope, variableType,
    isEnum, enumValues, default: value,
  };
  return { detail: mode === 'edit' ? { itemId: editingItemId, ...detail } : { groupId: targetGroupId, ...detail } };
}

const enumFields = (detail) => ({ isEnum: detail.isEnum === true, enumValues: detail.isEnum === true ? uniqueValues(detail.enumValues) : [] });

/** The data of a new variable from a `variable-created` detail. */
export function buildVariableData(detail) {
  const variableType = isText(detail?.variableType) && detail.variableType !== '' ? detail.variableType : 'string';
  const value = detail?.default === undefined ? '' : detail.default;
  const tagIds = list(detail?.tagIds).filter(isText);
  return {
    name: detail?.name,
    description: isText(detail?.description) ? detail.description : '',
    scope: isText(detail?.scope) && detail.scope !== '' ? detail.scope : 'device',
    type: 'variable',
    variableType,
    default: value,
    value,
    ...(variableType === 'string' ? enumFields(detail) : {}),
    ...(tagIds.length > 0 ? { tagIds } : {}),
  };
}

/** The update data from a `variable-updated` detail; `variableType` is the event's, else the stored one. */
export function buildVariableUpdateData(detail, storedType) {
  const variableType = isText(detail?.variableType) && detail.variableType !== '' ? detail.variableType : storedType;
  const tagIds = list(detail?.tagIds).filter(isText);
  return {
    name: detail?.name,
    description: isText(detail?.description) ? detail.description : '',
    scope: detail?.scope,
    default: detail?.default,
    value: detail?.default,
    ...(variableType === 'string' ? enumFields(detail) : {}),
    ...(tagIds.length > 0 ? { tagIds } : {}),
  };
}

/** A default as text: "true" or "false" for booleans. */
export const defaultText = (v) => (v === true ? 'true' : v === false ? 'false' : v === undefined || v === null ? '' : String(v));

/** Whether a variable is shown for the lower-cased search and the active tags. */
export function matchesVariable(item, query, activeTagIds) {
  const q = lower(query).trim();
  const active = list(activeTagIds);
  if (active.length > 0 && !list(item?.tagIds).some((t) => active.includes(t))) return false;
  if (q === '') return true;
  const texts = [item?.name, item?.description, item?.scope, item?.variableType, defaultText(item?.default), ...list(item?.resolvedTags).map((t) => t?.name)];
  return texts.some((t) => lower(t).includes(q));
}

/** The groups shown: every variable filtered; while searching or filtering, groups without one are hidden. */
export function shownVariableGroups(groups, query, activeTagIds) {
  const filtering = lower(query).trim() !== '' || list(activeTagIds).length > 0;
  const out = [];
  for (const group of list(groups)) {
    const children = list(group?.children).filter((c) => matchesVariable(c, query, activeTagIds));
    if (filtering && children.length === 0) continue;
    out.push({ ...group, children });
  }
  return out;
}

/** The detail fields of a variable, in order. */
export function variableDetailFields(item) {
  const stringEnum = item?.variableType === 'string' && item?.isEnum === true;
  return [
    { type: 'description', value: item?.description ?? '' },
    { type: 'slot', slot: 'variable-tags', label: 'Tags' },
    { type: 'text', label: 'Scope', value: item?.scope ?? '' },
    { type: 'text', label: 'Type', value: item?.variableType ?? '' },
    ...(stringEnum ? [{ type: 'text', label: 'Enum', value: 'Yes' }, { type: 'text', label: 'Values', value: list(item.enumValues).join(', ') }] : []),
    { type: 'text', label: 'Default', value: defaultText(item?.default) },
  ];
}

/** The form values of a stored variable, for the edit dialog. */
export function editValuesOf(item) {
  const variableType = isText(item?.variableType) && item.variableType !== '' ? item.variableType : 'string';
  return {
    name: item?.name ?? '',
    description: item?.description ?? '',
    tagIds: list(item?.tagIds).filter(isText),
    scope: isText(item?.scope) && item.scope !== '' ? item.scope : 'context',
    variableType,
    isEnum: item?.isEnum === true,
    enumValues: uniqueValues(item?.enumValues),
    default: item?.default === undefined ? zeroValue(variableType) : item.default,
  };
}
