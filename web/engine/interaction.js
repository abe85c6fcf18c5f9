// Choices and forms on the current line: whether a choice is visible, the
// active form with its drafts, and the matching of form payloads.
import { presentationThrough, shownChoiceThrough } from './presentation.js';
import { activeContext } from './runtime.js';
import { createVariableReader } from './variables.js';
import { copy, isObject, isNonEmptyString } from './util.js';

export const readPointer = (state) => activeContext(state)?.pointers?.read;

export function visibleChoiceId(state) {
  return shownChoiceThrough(state.projectData, readPointer(state));
}

const fieldError = (field, value) => {
  const v = field.trim ? value.trim() : value;
  return field.required && v === '' ? 'required' : null;
};

const asString = (value) => (value === undefined || value === null ? '' : String(value));

/** The form view of the current line, or null. */
export function selectActiveForm(state) {
  const pointer = readPointer(state);
  const form = presentationThrough(state.projectData, pointer).form;
  if (!form || !form.resourceId) return null;
  const id = isNonEmptyString(form.id) ? form.id : form.resourceId;
  if (!isNonEmptyString(id)) return null;
  const key = `${pointer.sectionId}:${pointer.lineId}:${id}`;
  const draft = isObject(state.global.formDrafts?.[key]) ? state.global.formDrafts[key] : null;
  const values = isObject(draft?.values) ? draft.values : {};
  const touched = isObject(draft?.touched) ? draft.touched : {};
  const submitted = draft?.submitted === true;
  const view = createVariableReader(state).getView();
  const fields = {};
  const fieldList = [];
  const formValues = {};
  for (const [fieldId, decl] of Object.entries(isObject(form.fields) ? form.fields : {})) {
    if (!isObject(decl)) continue;
    const initialValue = asString(view[decl.variableId]);
    const value = Object.prototype.hasOwnProperty.call(values, fieldId) ? asString(values[fieldId]) : initialValue;
    const f = {
      id: fieldId,
      variableId: decl.variableId,
      value,
      initialValue,
      required: decl.required === true,
      trim: decl.trim === true,
      placeholder: decl.placeholder === undefined || decl.placeholder === null ? '' : String(decl.placeholder),
      multiline: decl.multiline === true,
      touched: touched[fieldId] === true,
    };
    if (typeof decl.maxLength === 'number') f.maxLength = Math.max(0, Math.round(decl.maxLength));
    const error = fieldError(f, value);
    f.valid = error === null;
    f.error = f.touched || submitted ? error : null;
    fields[fieldId] = f;
    fieldList.push(f);
    formValues[fieldId] = value;
  }
  return {
    id,
    key,
    resourceId: form.resourceId,
    animations: copy(form.animations),
    fields,
    fieldList,
    values: formValues,
    valid: fieldList.every((f) => f.valid),
    submitted,
    submitActions: { submitForm: { formId: id, formKey: key, actions: copy(isObject(form.submitActions) ? form.submitActions : {}) } },
    cancelActions: { cancelForm: { formId: id, formKey: key, actions: copy(isObject(form.cancelActions) ? form.cancelActions : {}) } },
    _line: form,
  };
}

export function selectActiveInteraction(state) {
  const form = selectActiveForm(state);
  if (form) return { source: 'form', formId: form.id, formKey: form.key };
  const resourceId = visibleChoiceId(state);
  if (resourceId) return { source: 'choice', resourceId };
  return null;
}

export const hasActiveInteraction = (state) => selectActiveInteraction(state) !== null;

export function matchForm(state, payload) {
  const form = selectActiveForm(state);
  if (!form) return null;
  if (payload?.formKey !== undefined && payload.formKey !== form.key) return null;
  if (payload?.formId !== undefined && payload.formId !== form.id) return null;
  return form;
}

export { fieldError };

/** The form view as the layouts and results see it (without internals). */
export function publicForm(form) {
  if (!form) return null;
  const { _line, ...rest } = form;
  void _line;
  return rest;
}
