// Visibility conditions and conditional overrides of layout elements, as
// plain data: the condition targets, summaries, the dialogs' forms and
// defaults, reading a submitted form back into a rule, the `$when` text
// around the structured rule, and the override rules with their attributes.
// `$when` is only ever written through `visibilityConditionToText`, so a text
// value typed by the author stays one quoted literal.
import {
  getLayoutConditionTargets, joinConditions, parseVariableTarget, parseVisibilityCondition, splitConditionClauses, toVariableTarget,
  visibilityConditionToText, DIALOGUE_CHARACTER_TARGET,
} from '../../project/model/visibility.js';
import { literal } from '../../project/model/templateText.js';
import { isPlainObject } from '../../values/values.js';
import { ANCHOR_PRESETS, anchorOptions, anchorPresetOf, characterOptions, folderImageOptions, formOptions, nameOf, ownItem, textStyleOptions } from '../editPanel/options.js';

const hasText = (v) => typeof v === 'string' && v !== '';
const OFFERED_RUNTIME = Object.freeze(['saveLoadPagination', 'menuPage', 'menuEntryPoint', 'autoMode', 'skipMode', 'dialogueUIHidden', 'isLineCompleted']);
const VARIABLE_TYPES = new Set(['boolean', 'number', 'string']);

/**
 * The condition targets for one element: options sorted by label, and
 * target → type, value kind and name as maps without a prototype.
 * @param {{variables?: object, isInsideSaveLoadSlot?: boolean}} o
 */
export function conditionTargets({ variables, isInsideSaveLoadSlot = false } = {}) {
  const types = Object.create(null);
  const kinds = Object.create(null);
  const names = Object.create(null);
  const add = (target, name, type, kind = type) => {
    types[target] = type;
    kinds[target] = kind;
    names[target] = name;
  };
  const items = isPlainObject(variables?.items) ? variables.items : {};
  for (const id of Object.keys(items)) {
    const v = items[id];
    if (!isPlainObject(v) || v.type === 'folder' || !VARIABLE_TYPES.has(v.variableType)) continue;
    add(toVariableTarget(id), hasText(v.name) ? v.name : id, v.variableType);
  }
  const known = getLayoutConditionTargets({ includeSaveDataAvailable: isInsideSaveLoadSlot === true });
  for (const id of OFFERED_RUNTIME) {
    const t = known[`runtime.${id}`];
    if (t) add(t.target, t.name, t.type);
  }
  const speaker = known[DIALOGUE_CHARACTER_TARGET];
  add(speaker.target, speaker.name, 'string', 'character');
  if (known['item.savedAt']) add('item.savedAt', known['item.savedAt'].name, 'boolean');
  const options = Object.keys(names)
    .map((target) => ({ label: names[target], value: target, suffixText: types[target] }))
    .sort((a, b) => (a.label < b.label ? -1 : a.label > b.label ? 1 : 0));
  return { options, types, kinds, names };
}

/** Type and value kind of a target; an unknown target reads its kind from the value. */
export function targetTypeOf(targets, target, value) {
  if (typeof target === 'string' && targets.types[target] !== undefined) return { type: targets.types[target], kind: targets.kinds[target] };
  const type = typeof value === 'boolean' ? 'boolean' : typeof value === 'number' ? 'number' : 'string';
  return { type, kind: type };
}

/** The value as the summary shows it. */
export function conditionValueLabel(condition, { targets, characters }) {
  const { kind } = targetTypeOf(targets, condition.target, condition.value);
  const value = condition.value;
  if (kind === 'character') {
    if (!hasText(value)) return 'No Character';
    const character = ownItem(characters, value);
    return character ? (hasText(character.name) ? character.name : value) : `Missing Character (${value})`;
  }
  if (typeof value === 'string') return `"${value}"`;
  return String(value);
}

/** "<target name> == <value>", or "Always visible" without a condition. */
export function conditionSummary(condition, { targets, characters }) {
  if (!isPlainObject(condition) || !hasText(condition.target)) return 'Always visible';
  const name = targets.names[condition.target] ?? parseVariableTarget(condition.target) ?? condition.target;
  return `${name} == ${conditionValueLabel(condition, { targets, characters })}`;
}

/** The element's `$when` split into its structured rule and the other clauses. */
export const splitWhen = (when) => parseVisibilityCondition(when);

/** The `$when` after saving: the other clauses joined with the rule's clause; undefined removes `$when`. */
export function whenWithCondition(baseWhen, condition) {
  const clauses = typeof baseWhen === 'string' ? splitConditionClauses(baseWhen) : [];
  const own = condition ? visibilityConditionToText(condition) : undefined;
  return joinConditions(...clauses, own);
}

// ---------------------------------------------------------------- dialogs

/** The dialog's field values for a rule (or none). */
export function conditionFormDefaults(condition) {
  const c = isPlainObject(condition) ? condition : {};
  return {
    ...(hasText(c.target) ? { target: c.target } : {}),
    op: 'eq',
    booleanValue: c.value === true,
    numberValue: typeof c.value === 'number' && Number.isFinite(c.value) ? c.value : 0,
    stringValue: typeof c.value === 'string' ? c.value : '',
    characterValue: typeof c.value === 'string' ? c.value : '',
  };
}

/** Value fields per type and kind; only the one the target needs is shown. */
function valueField({ type, kind }, characters, currentCharacterId) {
  if (type === 'boolean') {
    return { name: 'booleanValue', type: 'segmented-control', label: 'Value', clearable: false, options: [{ label: 'True', value: true }, { label: 'False', value: false }] };
  }
  if (type === 'number') return { name: 'numberValue', type: 'input-number', label: 'Value' };
  if (kind === 'character') {
    const options = [{ label: 'No Character', value: '' }, ...formOptions(characterOptions(characters))];
    if (hasText(currentCharacterId) && !ownItem(characters, currentCharacterId)) options.push({ label: literal(`Missing Character (${currentCharacterId})`), value: currentCharacterId });
    return { name: 'characterValue', type: 'select', label: 'Character', options };
  }
  return { name: 'stringValue', type: 'input-text', label: 'Value' };
}

/**
 * The form of the visibility dialog ("Visibility Condition") or of an
 * override's condition dialog ("Condition"), for the chosen target.
 * @param {{mode: 'visibility'|'override', editing?: boolean, targets: object, target?: string, characters?: object, currentValue?: unknown}} o
 */
export function conditionForm({ mode, editing = false, targets, target, characters, currentValue }) {
  const override = mode === 'override';
  const options = targets.options.map((o) => ({ ...o, label: literal(o.label) }));
  const fields = [{ name: 'target', type: 'select', label: 'Target', options, required: override, clearable: !override }];
  if (hasText(target)) {
    fields.push({ name: 'op', type: 'segmented-control', label: 'Operation', clearable: false, options: [{ label: 'Equals', value: 'eq' }] });
    fields.push(valueField(targetTypeOf(targets, target, currentValue), characters, typeof currentValue === 'string' ? currentValue : ''));
  }
  const buttons = override
    ? [{ id: 'cancel', variant: 'se', label: 'Cancel', align: 'left' }, { id: 'submit', variant: 'pr', label: editing ? 'Save' : 'Create' }]
    : [{ id: 'submit', variant: 'pr', label: 'Save' }];
  return { title: override ? 'Condition' : 'Visibility Condition', fields, actions: { buttons } };
}

/** The rule of a submitted form, or undefined when no target is chosen. */
export function conditionFromForm(values, targets) {
  const v = isPlainObject(values) ? values : {};
  if (!hasText(v.target)) return undefined;
  const { type, kind } = targetTypeOf(targets, v.target, undefined);
  let value;
  if (type === 'boolean') value = v.booleanValue === true;
  else if (type === 'number') {
    const n = v.numberValue === '' || v.numberValue === null || v.numberValue === undefined ? NaN : Number(v.numberValue);
    value = Number.isFinite(n) ? n : 0;
  }
  else if (kind === 'character') value = hasText(v.characterValue) ? v.characterValue : '';
  else value = typeof v.stringValue === 'string' ? v.stringValue : '';
  return { target: v.target, op: 'eq', value };
}

/** Values to fill in after a form change: "eq" once a target is picked, and True for a boolean target. */
export function conditionFormCompletion(values, targets) {
  const v = isPlainObject(values) ? values : {};
  if (!hasText(v.target) || hasText(v.op)) return undefined;
  const { type } = targetTypeOf(targets, v.target, undefined);
  return { op: 'eq', ...(type === 'boolean' ? { booleanValue: true } : {}) };
}

// ---------------------------------------------------------------- overrides

export const OVERRIDE_ATTRIBUTES = Object.freeze([
  ['textStyleId', 'Text Style', 'supportsTextStyles'], ['hoverTextStyleId', 'Hover Text Style', 'supportsTextStyles'],
  ['clickTextStyleId', 'Click Text Style', 'supportsTextStyles'], ['imageId', 'Image', 'supportsSpriteImages'],
  ['hoverImageId', 'Hover Image', 'supportsSpriteImages'], ['clickImageId', 'Click Image', 'supportsSpriteImages'],
  ['opacity', 'Opacity', null], ['anchor', 'Anchor', 'supportsAnchor'], ['textStyle.align', 'Text Alignment', 'supportsTextAlignment'],
  ['visible', 'Visibility', null],
].map(([fieldName, label, capability]) => Object.freeze({ fieldName, label, capability })));

const TEXT_STYLE_ATTRIBUTES = new Set(['textStyleId', 'hoverTextStyleId', 'clickTextStyleId']);
const IMAGE_ATTRIBUTES = new Set(['imageId', 'hoverImageId', 'clickImageId']);
const ALIGN_LABELS = Object.freeze({ left: 'Left', center: 'Center', right: 'Right' });

/** The attributes an element type supports, in the select's order. */
export const supportedAttributes = (capabilities) => OVERRIDE_ATTRIBUTES.filter((a) => a.capability === null || capabilities?.[a.capability] === true);

/** Whether a rule's `set` holds the attribute. */
function holds(set, fieldName) {
  if (fieldName === 'anchor') return set.anchorX !== undefined || set.anchorY !== undefined;
  if (fieldName === 'textStyle.align') return isPlainObject(set.textStyle) && set.textStyle.align !== undefined;
  return set[fieldName] !== undefined;
}

/** The `set` keeping only supported attributes, opacity clamped. */
function cleanSet(set, capabilities) {
  const s = isPlainObject(set) ? set : {};
  const out = {};
  for (const { fieldName } of supportedAttributes(capabilities)) {
    if (!holds(s, fieldName)) continue;
    if (fieldName === 'anchor') {
      if (s.anchorX !== undefined) out.anchorX = s.anchorX;
      if (s.anchorY !== undefined) out.anchorY = s.anchorY;
    } else if (fieldName === 'textStyle.align') out.textStyle = { align: s.textStyle.align };
    else if (fieldName === 'opacity') out.opacity = Number.isFinite(Number(s.opacity)) ? Math.min(1, Math.max(0, Number(s.opacity))) : 1;
    else out[fieldName] = s[fieldName];
  }
  return out;
}

/** The rules the panel shows: a non-empty target and op "eq", each cleaned. */
export function shownOverrides(element, capabilities) {
  const list = Array.isArray(element?.conditionalOverrides) ? element.conditionalOverrides : [];
  return list
    .filter((r) => isPlainObject(r) && isPlainObject(r.when) && hasText(r.when.target) && r.when.op === 'eq')
    .map((r) => ({ when: { target: r.when.target, op: 'eq', value: r.when.value }, set: cleanSet(r.set, capabilities) }));
}

/** The attribute choices of a rule: supported ones not in it, plus the one being edited. */
export function attributeChoices(rule, capabilities, editingFieldName) {
  const set = isPlainObject(rule?.set) ? rule.set : {};
  return supportedAttributes(capabilities)
    .filter((a) => a.fieldName === editingFieldName || !holds(set, a.fieldName))
    .map((a) => ({ label: a.label, value: a.fieldName }));
}

/** The attribute dialog's form for the chosen attribute. */
export function attributeForm({ choices, fieldName, editing = false, textStyles, images }) {
  const fields = [{ name: 'fieldName', type: 'select', label: 'Attribute', required: true, clearable: false, options: choices }];
  if (TEXT_STYLE_ATTRIBUTES.has(fieldName)) fields.push({ name: 'textStyleId', type: 'select', label: 'Text Style', options: formOptions(textStyleOptions(textStyles)) });
  else if (IMAGE_ATTRIBUTES.has(fieldName)) fields.push({ name: 'selectedImageId', type: 'select', label: 'Image', options: formOptions(folderImageOptions(images)) });
  else if (fieldName === 'opacity') fields.push({ name: 'opacity', type: 'input-number', label: 'Opacity', min: 0, max: 1, step: 0.05 });
  else if (fieldName === 'anchor') fields.push({ name: 'anchor', type: 'select', label: 'Anchor', options: anchorOptions() });
  else if (fieldName === 'textStyle.align') {
    fields.push({ name: 'align', type: 'segmented-control', label: 'Alignment', clearable: false, options: Object.entries(ALIGN_LABELS).map(([value, label]) => ({ label, value })) });
  } else if (fieldName === 'visible') {
    fields.push({ name: 'visible', type: 'segmented-control', label: 'Visibility', clearable: false, options: [{ label: 'Visible', value: true }, { label: 'Hidden', value: false }] });
  }
  const buttons = [{ id: 'cancel', variant: 'se', label: 'Cancel', align: 'left' }, { id: 'submit', variant: 'pr', label: editing ? 'Save' : 'Add' }];
  return { title: 'Condition Attribute', fields, actions: { buttons } };
}

/** The attribute dialog's defaults for a rule and attribute. */
export function attributeDefaults(rule, fieldName, choices) {
  const set = isPlainObject(rule?.set) ? rule.set : {};
  const name = hasText(fieldName) ? fieldName : choices.length === 1 ? choices[0].value : undefined;
  const preset = anchorPresetOf(set.anchorX, set.anchorY);
  return {
    ...(name ? { fieldName: name } : {}),
    ...(name && TEXT_STYLE_ATTRIBUTES.has(name) && hasText(set[name]) ? { textStyleId: set[name] } : {}),
    ...(name && IMAGE_ATTRIBUTES.has(name) && hasText(set[name]) ? { selectedImageId: set[name] } : {}),
    opacity: Number.isFinite(set.opacity) ? set.opacity : 1,
    ...(preset ? { anchor: { x: preset.x, y: preset.y } } : {}),
    align: isPlainObject(set.textStyle) && hasText(set.textStyle.align) ? set.textStyle.align : 'left',
    visible: set.visible !== false,
  };
}

/** The rule with the submitted attribute written into its `set`. */
export function applyAttribute(rule, values) {
  const v = isPlainObject(values) ? values : {};
  const fieldName = v.fieldName;
  const set = { ...(isPlainObject(rule.set) ? rule.set : {}) };
  if (TEXT_STYLE_ATTRIBUTES.has(fieldName)) set[fieldName] = v.textStyleId;
  else if (IMAGE_ATTRIBUTES.has(fieldName)) set[fieldName] = v.selectedImageId;
  else if (fieldName === 'opacity') {
    const n = v.opacity === '' || v.opacity === null || v.opacity === undefined ? 1 : Number(v.opacity);
    set.opacity = Number.isFinite(n) ? Math.min(1, Math.max(0, n)) : 1;
  } else if (fieldName === 'anchor') {
    const preset = isPlainObject(v.anchor) ? anchorPresetOf(v.anchor.x, v.anchor.y) : undefined;
    if (!preset) return rule;
    set.anchorX = preset.x;
    set.anchorY = preset.y;
  } else if (fieldName === 'textStyle.align') set.textStyle = { ...(isPlainObject(set.textStyle) ? set.textStyle : {}), align: hasText(v.align) ? v.align : 'left' };
  else if (fieldName === 'visible') set.visible = v.visible !== false;
  else return rule;
  return { ...rule, set };
}

/** The rule without one attribute ("anchor" removes both keys; an empty `textStyle` goes too). */
export function removeAttribute(rule, fieldName) {
  const set = { ...(isPlainObject(rule.set) ? rule.set : {}) };
  if (fieldName === 'anchor') {
    delete set.anchorX;
    delete set.anchorY;
  } else if (fieldName === 'textStyle.align') {
    const style = { ...(isPlainObject(set.textStyle) ? set.textStyle : {}) };
    delete style.align;
    if (Object.keys(style).length === 0) delete set.textStyle;
    else set.textStyle = style;
  } else delete set[fieldName];
  return { ...rule, set };
}

/** The attributes of a rule as shown: label, ": " and the value. */
export function attributeEntries(rule, capabilities, { textStyles, images }) {
  const set = isPlainObject(rule?.set) ? rule.set : {};
  return supportedAttributes(capabilities).filter((a) => holds(set, a.fieldName)).map((a) => {
    let value;
    if (TEXT_STYLE_ATTRIBUTES.has(a.fieldName)) value = nameOf(textStyles, set[a.fieldName]);
    else if (IMAGE_ATTRIBUTES.has(a.fieldName)) value = nameOf(images, set[a.fieldName]);
    else if (a.fieldName === 'opacity') value = String(set.opacity);
    else if (a.fieldName === 'anchor') {
      const preset = anchorPresetOf(set.anchorX, set.anchorY);
      value = preset ? preset.label : `${set.anchorX ?? '?'}, ${set.anchorY ?? '?'}`;
    } else if (a.fieldName === 'textStyle.align') value = ALIGN_LABELS[set.textStyle.align] ?? String(set.textStyle.align);
    else value = set.visible === false ? 'Hidden' : 'Visible';
    return { fieldName: a.fieldName, label: a.label, value, text: `${a.label}: ${value}` };
  });
}

export { ANCHOR_PRESETS };
