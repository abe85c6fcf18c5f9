// The layout edit panel's handlers. Every path ends in `setValue`: it changes
// the local copy at once and reports the change with one "update" event
// {formValues, name, value}; the page persists it. Menus go through the
// app's dropdown menu, alerts through its alert; the popover, the dialogs and
// the image selector live in the panel's view.
import { isPlainObject } from '../../values/values.js';
import { getElementTypeDefinition } from '../../project/model/elementCatalogue.js';
import {
  applyAttribute, attributeChoices, attributeDefaults, attributeForm, conditionForm, conditionFormCompletion, conditionFormDefaults,
  conditionFromForm, conditionTargets, removeAttribute, splitWhen, targetTypeOf, whenWithCondition,
} from '../conditions/conditions.js';
import { applyPanelChange, presetValue, sizeModeChange, wheelValue } from './fieldChange.js';
import { blurDefaults, blurForm, blurFromForm, paginationDefaults, paginationForm, paginationFromForm, popoverFormFor } from './panelForms.js';
import { CHILD_INTERACTIONS, IMAGE_VARIANTS, SOUND_VARIANTS, TEXT_STYLE_VARIANTS } from './sections.js';
import { INTERACTIONS, interactionActions } from './shownValues.js';
import { soundOptions, textStyleOptions } from './options.js';

const hasText = (v) => typeof v === 'string' && v !== '';
const eventOf = (payload) => payload?._event;
const detailOf = (payload) => (isPlainObject(payload?._event?.detail) ? payload._event.detail : {});
const dataOf = (payload, key) => payload?._event?.currentTarget?.dataset?.[key];
const point = (payload) => ({ x: eventOf(payload)?.clientX ?? 0, y: eventOf(payload)?.clientY ?? 0 });
const alert = (deps, message, title) => Promise.resolve(deps.appService?.showAlert?.({ message, ...(title ? { title } : {}) })).catch(() => {});
const item = (label, key) => ({ label, type: 'item', key, value: key });

async function menu(deps, payload, items) {
  const at = point(payload);
  const answer = await deps.appService?.showDropdownMenu?.({ items, x: at.x, y: at.y, place: 'bs' });
  const key = answer?.item?.key ?? answer?.item?.value;
  return items.some((i) => i.key === key) ? key : undefined;
}

/** The row of the current sections with that name, else undefined (names come from `data-name`). */
function rowOf(deps, name) {
  if (!hasText(name)) return undefined;
  for (const section of deps.store.selectViewData().sections) {
    for (const row of section.rows) if (row.name === name) return row;
  }
  return undefined;
}

function emitUpdate(deps, name, value, { bubbles = false } = {}) {
  const formValues = deps.store.selectShownValues();
  deps.dispatchEvent(new CustomEvent('update', { detail: { formValues, name, value }, bubbles, composed: bubbles }));
}

/** Sets one value locally and sends its updates. */
export function setValue(deps, name, value, { closePopover = true, bubbles = false } = {}) {
  const { values } = deps.store.getState();
  const change = applyPanelChange(values, name, value);
  deps.store.setValues({ values: change.values });
  if (closePopover) {
    deps.store.closePopover({});
    deps.store.closeImageSelector({});
  }
  deps.render();
  for (const update of change.updates) emitUpdate(deps, update.name, update.value, { bubbles });
}

const targetsOf = (deps) => {
  const s = deps.store.getState();
  return conditionTargets({ variables: s.variablesData, isInsideSaveLoadSlot: s.isInsideSaveLoadSlot });
};

// ---------------------------------------------------------------- lifecycle

function loadEditor(deps) {
  const { values, activeInteractionType } = deps.store.getState();
  deps.store.setActiveInteraction({ interaction: activeInteractionType, actions: interactionActions(values, activeInteractionType) });
}

function handleBeforeMount(deps) {
  deps.store.takeProps({ props: deps.props, reset: true });
  loadEditor(deps);
}

const same = (a, b) => {
  try {
    return JSON.stringify(a) === JSON.stringify(b);
  } catch {
    return false;
  }
};

function handleOnUpdate(deps, { oldProps = {}, newProps = {} } = {}) {
  const relevant = ['values', 'projectResolution', 'selectedElementMetrics', 'layoutType', 'resourceType', 'isInsideSaveLoadSlot', 'isInsideDirectedContainer',
    'imagesData', 'soundsData', 'spritesheetsData', 'particlesData', 'charactersData', 'textStylesData', 'variablesData', 'layoutsData'];
  if (relevant.every((k) => (k === 'values' ? same(oldProps[k], newProps[k]) : oldProps[k] === newProps[k]))) return;
  const reset = oldProps.values?.id !== newProps.values?.id;
  deps.store.takeProps({ props: { ...deps.props, ...newProps }, reset });
  loadEditor(deps);
  const { popover } = deps.store.getState();
  if (popover.open) {
    const row = rowOf(deps, popover.name);
    if (row) deps.store.setPopoverForm(popoverFormFor(row, { values: deps.store.getState().values, projectResolution: deps.store.getState().projectResolution }));
  }
  deps.render();
}

// ---------------------------------------------------------------- clickable values and the popover

function handleGroupItemClick(deps, payload) {
  const row = rowOf(deps, dataOf(payload, 'name'));
  if (!row || row.kind !== 'value') return;
  const { values, projectResolution } = deps.store.getState();
  const current = deps.store.selectShownValues()[row.name];
  const built = popoverFormFor(row, { values, projectResolution, editing: current });
  deps.store.openPopover({ name: row.name, ...point(payload), form: built.form, context: built.context, defaultValues: { value: current } });
  deps.render();
}

function handleGroupItemWheel(deps, payload) {
  const event = eventOf(payload);
  const name = dataOf(payload, 'name');
  const row = rowOf(deps, name);
  if (!row) return;
  const next = wheelValue(name, deps.store.getState().values[name], event?.deltaY, event?.shiftKey === true);
  if (next === undefined) return;
  event?.preventDefault?.();
  setValue(deps, name, next, { closePopover: false });
}

function handleFormActions(deps, payload) {
  const { actionId, values } = detailOf(payload);
  if (actionId !== 'submit') return;
  const { name } = deps.store.getState().popover;
  if (!hasText(name)) return;
  setValue(deps, name, values?.value);
}

function handlePopoverFormChange(deps, payload) {
  const { popover, values, projectResolution } = deps.store.getState();
  if (popover.name !== 'x' && popover.name !== 'y') return;
  const row = rowOf(deps, popover.name);
  if (!row) return;
  const built = popoverFormFor(row, { values, projectResolution, editing: detailOf(payload).values?.value });
  deps.store.setPopoverForm(built);
  deps.render();
}

function handlePopoverPresetClick(deps, payload) {
  const { popover } = deps.store.getState();
  const value = presetValue(popover.context.d, dataOf(payload, 'preset'));
  if (value === undefined) return;
  deps.refs?.popoverForm?.setValues?.({ values: { value } });
}

function handlePopverFormClose(deps) {
  deps.store.closePopover({});
  deps.render();
}

// ---------------------------------------------------------------- selects and segmented controls

function handleOptionSelected(deps, payload) {
  const name = dataOf(payload, 'name');
  const row = rowOf(deps, name);
  if (!row || (row.kind !== 'select' && row.kind !== 'segmented')) return;
  const value = detailOf(payload).value;
  const { values, selectedElementMetrics, projectResolution } = deps.store.getState();
  if (name === 'spritesheetSelection') {
    const [resourceId, animationName] = typeof value === 'string' && value.includes('::') ? [value.slice(0, value.indexOf('::')), value.slice(value.indexOf('::') + 2)] : [undefined, undefined];
    deps.store.setValues({ values: { ...values, resourceId, animationName } });
    deps.render();
    emitUpdate(deps, name, value);
    return;
  }
  if (name === 'widthMode' || name === 'heightMode') {
    const { isText } = getElementTypeDefinition(values.type);
    const change = sizeModeChange({ values, name, mode: value, isText, metrics: selectedElementMetrics, projectResolution });
    setValue(deps, change.name, change.value);
    return;
  }
  setValue(deps, name, value);
}

// ---------------------------------------------------------------- plus buttons

async function handleSectionActionClick(deps, payload) {
  const section = dataOf(payload, 'section');
  const { values, soundsData, textStylesData } = deps.store.getState();
  if (section === 'actions') {
    const options = values.type === 'slider' ? [item('Change', 'change')] : INTERACTIONS.filter((i) => i.key !== 'change').map((i) => item(i.label, i.key));
    const interaction = await menu(deps, payload, options);
    if (!interaction) return;
    deps.store.setActiveInteraction({ interaction, actions: interactionActions(values, interaction) });
    deps.render();
    openActionsEditor(deps, 'actions');
    return;
  }
  if (section === 'images') {
    const missing = IMAGE_VARIANTS.filter(([name]) => !hasText(values[name])).map(([name, label]) => item(label, name));
    const name = missing.length > 0 ? await menu(deps, payload, missing) : undefined;
    if (!name) return;
    deps.store.openImageSelector({ name });
    deps.render();
    return;
  }
  if (section === 'textStyles') {
    const missing = TEXT_STYLE_VARIANTS.filter(([name]) => !hasText(values[name])).map(([name, label]) => item(label, name));
    const styles = textStyleOptions(textStylesData).map((o) => item(o.label, o.value));
    if (missing.length === 0 || styles.length === 0) return;
    const name = await menu(deps, payload, missing);
    const style = name ? await menu(deps, payload, styles) : undefined;
    if (style) setValue(deps, name, style);
    return;
  }
  if (section === 'sounds') {
    const missing = SOUND_VARIANTS.filter(([name]) => !hasText(values[name])).map(([name, label]) => item(label, name));
    if (missing.length === 0) return;
    const name = await menu(deps, payload, missing);
    if (!name) return;
    const sounds = soundOptions(soundsData).map((o) => item(o.label, o.value));
    if (sounds.length === 0) {
      await alert(deps, 'No sounds available. Create a sound resource first.', 'Warning');
      return;
    }
    const sound = await menu(deps, payload, sounds);
    if (sound) setValue(deps, name, sound);
    return;
  }
  if (section === 'childInteraction') {
    const options = CHILD_INTERACTIONS.filter((i) => values[i.key]?.inheritToChildren !== true).map((i) => item(i.label, i.key));
    const key = options.length > 0 ? await menu(deps, payload, options) : undefined;
    if (key) setValue(deps, `${key}.inheritToChildren`, true);
    return;
  }
  if (section === 'visibilityCondition') return openVisibilityDialog(deps);
  if (section === 'conditionalOverrides') return openOverrideConditionDialog(deps, undefined);
  if (section === 'blur') return openBlurDialog(deps);
  return undefined;
}

// ---------------------------------------------------------------- actions

function openActionsEditor(deps, mode) {
  deps.refs?.actionsEditor?.transformedHandlers?.open?.({ mode, actions: deps.store.getState().actionsEditorActions });
}

function writeActions(deps, interaction, actions, options) {
  const { values } = deps.store.getState();
  const payloadObject = { ...(isPlainObject(values[interaction]?.payload) ? values[interaction].payload : {}), actions };
  deps.store.setValues({ values: { ...values, [interaction]: { ...(isPlainObject(values[interaction]) ? values[interaction] : {}), payload: payloadObject } } });
  deps.store.setActiveInteraction({ interaction, actions });
  deps.render();
  emitUpdate(deps, `${interaction}.payload.actions`, actions, options);
}

function handleActionsChange(deps, payload) {
  const submitted = detailOf(payload);
  const { values, activeInteractionType } = deps.store.getState();
  writeActions(deps, activeInteractionType, { ...interactionActions(values, activeInteractionType), ...submitted });
}

function handleListItemClick(deps, payload) {
  const interaction = dataOf(payload, 'interaction');
  const id = dataOf(payload, 'action');
  if (!INTERACTIONS.some((i) => i.key === interaction) || !hasText(id)) return;
  const { values } = deps.store.getState();
  deps.store.setActiveInteraction({ interaction, actions: interactionActions(values, interaction) });
  deps.render();
  openActionsEditor(deps, id);
}

async function handleListItemRightClick(deps, payload) {
  eventOf(payload)?.preventDefault?.();
  const interaction = dataOf(payload, 'interaction');
  const id = dataOf(payload, 'action');
  if (!INTERACTIONS.some((i) => i.key === interaction) || !hasText(id)) return;
  if ((await menu(deps, payload, [item('Remove', 'remove')])) !== 'remove') return;
  const actions = { ...interactionActions(deps.store.getState().values, interaction) };
  delete actions[id];
  writeActions(deps, interaction, actions, { bubbles: true });
}

// ---------------------------------------------------------------- image bars and the image selector

const IMAGE_KEYS = new Set(['imageId', 'hoverImageId', 'clickImageId', 'barImageId', 'hoverBarImageId', 'thumbImageId', 'hoverThumbImageId']);

function handleListBarItemClick(deps, payload) {
  const name = dataOf(payload, 'name');
  if (!IMAGE_KEYS.has(name)) return;
  deps.store.openImageSelector({ name });
  deps.render();
}

async function handleListBarItemRightClick(deps, payload) {
  eventOf(payload)?.preventDefault?.();
  const name = dataOf(payload, 'name');
  // the slider's bar image cannot be removed
  if (!IMAGE_KEYS.has(name) || name === 'barImageId' || !hasText(deps.store.getState().values[name])) return;
  if ((await menu(deps, payload, [item('Remove', 'remove')])) !== 'remove') return;
  setValue(deps, name, undefined);
  if (name === 'thumbImageId' && hasText(deps.store.getState().values.hoverThumbImageId)) setValue(deps, 'hoverThumbImageId', undefined);
}

function handleImageSelectorImageSelected(deps, payload) {
  deps.store.setTempImage({ imageId: detailOf(payload).imageId });
}

function handleImageSelectorSubmit(deps, payload) {
  const { imageSelectorDialog, tempSelectedImageId } = deps.store.getState();
  const imageId = detailOf(payload).imageId ?? tempSelectedImageId;
  if (!hasText(imageSelectorDialog.name) || !hasText(imageId)) {
    handleImageSelectorCancel(deps);
    return;
  }
  setValue(deps, imageSelectorDialog.name, imageId);
}

function handleImageSelectorCancel(deps) {
  deps.store.closeImageSelector({});
  deps.render();
}

// ---------------------------------------------------------------- visibility

function visibilityDialogState(deps, target, currentValue, editing) {
  const s = deps.store.getState();
  const targets = targetsOf(deps);
  const { type, kind } = targetTypeOf(targets, target, currentValue);
  return {
    target, selectedVariableType: hasText(target) ? type : undefined, selectedValueKind: hasText(target) ? kind : undefined,
    form: conditionForm({ mode: 'visibility', editing, targets, target, characters: s.charactersData, currentValue }),
  };
}

function openVisibilityDialog(deps) {
  const { visibilityCondition } = splitWhen(deps.store.getState().values.$when);
  const defaults = conditionFormDefaults(visibilityCondition);
  deps.store.openDialog({ dialog: 'visibilityConditionDialog', extra: { ...visibilityDialogState(deps, visibilityCondition?.target, visibilityCondition?.value), defaultValues: defaults } });
  deps.render();
}

async function handleVisibilityConditionContextMenu(deps, payload) {
  eventOf(payload)?.preventDefault?.();
  if ((await menu(deps, payload, [item('Delete', 'delete')])) !== 'delete') return;
  const { baseWhen } = splitWhen(deps.store.getState().values.$when);
  setValue(deps, '$when', whenWithCondition(baseWhen, undefined));
}

/** A form change: the value field follows the target; "eq" (and True) are filled in once a target is picked. */
function followTarget(deps, dialog, payload, mode) {
  const values = detailOf(payload).values ?? {};
  const state = deps.store.getState()[dialog];
  const targets = targetsOf(deps);
  const completion = conditionFormCompletion(values, targets);
  if (values.target !== state.target) {
    const s = deps.store.getState();
    const { type, kind } = targetTypeOf(targets, values.target, undefined);
    deps.store.updateDialog({
      dialog,
      extra: {
        target: values.target, selectedVariableType: hasText(values.target) ? type : undefined, selectedValueKind: hasText(values.target) ? kind : undefined,
        form: conditionForm({ mode, editing: state.editingIndex !== undefined, targets, target: values.target, characters: s.charactersData, currentValue: values.characterValue }),
      },
    });
    deps.render();
  }
  if (completion) deps.refs?.[mode === 'visibility' ? 'visibilityForm' : 'overrideConditionForm']?.setValues?.({ values: { ...values, ...completion } });
}

function handleVisibilityConditionFormChange(deps, payload) {
  followTarget(deps, 'visibilityConditionDialog', payload, 'visibility');
}

function handleVisibilityConditionFormAction(deps, payload) {
  const { actionId, values } = detailOf(payload);
  if (actionId !== 'submit') return;
  const { baseWhen } = splitWhen(deps.store.getState().values.$when);
  const condition = conditionFromForm(values, targetsOf(deps));
  deps.store.closeDialog({ dialog: 'visibilityConditionDialog' });
  setValue(deps, '$when', whenWithCondition(baseWhen, condition));
}

const closeDialog = (dialog) => (deps) => {
  deps.store.closeDialog({ dialog });
  deps.render();
};

// ---------------------------------------------------------------- child interactions

async function handleChildInteractionContextMenu(deps, payload) {
  eventOf(payload)?.preventDefault?.();
  const key = dataOf(payload, 'key');
  if (!CHILD_INTERACTIONS.some((i) => i.key === key)) return;
  if ((await menu(deps, payload, [item('Delete', 'delete')])) !== 'delete') return;
  setValue(deps, `${key}.inheritToChildren`, undefined);
}

// ---------------------------------------------------------------- pagination and blur

function handleSaveLoadPaginationItemClick(deps) {
  const defaults = paginationDefaults(deps.store.getState().values);
  deps.store.openDialog({ dialog: 'saveLoadPaginationDialog', extra: { mode: defaults.paginationMode, form: paginationForm(defaults.paginationMode), defaultValues: defaults } });
  deps.render();
}

function handleSaveLoadPaginationFormChange(deps, payload) {
  const mode = detailOf(payload).values?.paginationMode;
  if (mode === deps.store.getState().saveLoadPaginationDialog.mode) return;
  deps.store.updateDialog({ dialog: 'saveLoadPaginationDialog', extra: { mode, form: paginationForm(mode) } });
  deps.render();
}

function handleSaveLoadPaginationFormAction(deps, payload) {
  const { actionId, values } = detailOf(payload);
  deps.store.closeDialog({ dialog: 'saveLoadPaginationDialog' });
  if (actionId !== 'submit') {
    deps.render();
    return;
  }
  const stored = paginationFromForm(values);
  setValue(deps, 'paginationMode', stored.paginationMode);
  if (stored.paginationSize !== undefined) setValue(deps, 'paginationSize', stored.paginationSize);
}

function openBlurDialog(deps) {
  const { blur } = deps.store.getState().values;
  deps.store.openDialog({ dialog: 'spriteBlurDialog', extra: { form: blurForm(isPlainObject(blur)), defaultValues: blurDefaults(blur) } });
  deps.render();
}

async function handleBlurItemRightClick(deps, payload) {
  eventOf(payload)?.preventDefault?.();
  if ((await menu(deps, payload, [item('Remove', 'remove')])) !== 'remove') return;
  setValue(deps, 'blur', undefined);
}

function handleSpriteBlurFormAction(deps, payload) {
  const { actionId, values } = detailOf(payload);
  deps.store.closeDialog({ dialog: 'spriteBlurDialog' });
  if (actionId !== 'submit') {
    deps.render();
    return;
  }
  setValue(deps, 'blur', blurFromForm(values));
}

// ---------------------------------------------------------------- conditional overrides

const rulesOf = (deps) => deps.store.selectShownValues().conditionalOverrides;
const indexOf = (payload, rules) => {
  const n = Number(dataOf(payload, 'index'));
  return Number.isInteger(n) && n >= 0 && n < rules.length ? n : undefined;
};

function writeRules(deps, rules) {
  setValue(deps, 'conditionalOverrides', rules.length > 0 ? rules : undefined);
}

function openOverrideConditionDialog(deps, editingIndex) {
  const rule = editingIndex === undefined ? undefined : rulesOf(deps)[editingIndex];
  const s = deps.store.getState();
  const targets = targetsOf(deps);
  const target = rule?.when?.target;
  const { type, kind } = targetTypeOf(targets, target, rule?.when?.value);
  deps.store.openDialog({
    dialog: 'conditionalOverrideConditionDialog',
    extra: {
      editingIndex, target, selectedVariableType: hasText(target) ? type : undefined, selectedValueKind: hasText(target) ? kind : undefined,
      form: conditionForm({ mode: 'override', editing: editingIndex !== undefined, targets, target, characters: s.charactersData, currentValue: rule?.when?.value }),
      defaultValues: conditionFormDefaults(rule?.when),
    },
  });
  deps.render();
}

function handleConditionalOverrideConditionClick(deps, payload) {
  const index = indexOf(payload, rulesOf(deps));
  if (index !== undefined) openOverrideConditionDialog(deps, index);
}

function handleConditionalOverrideConditionDeleteClick(deps, payload) {
  const rules = rulesOf(deps);
  const index = indexOf(payload, rules);
  if (index === undefined) return;
  writeRules(deps, rules.filter((_, i) => i !== index));
}

function handleConditionalOverrideConditionFormChange(deps, payload) {
  followTarget(deps, 'conditionalOverrideConditionDialog', payload, 'override');
}

function handleConditionalOverrideConditionFormAction(deps, payload) {
  const { actionId, values } = detailOf(payload);
  const dialog = deps.store.getState().conditionalOverrideConditionDialog;
  if (actionId !== 'submit') {
    closeDialog('conditionalOverrideConditionDialog')(deps);
    return;
  }
  const when = conditionFromForm(values, targetsOf(deps));
  if (!when) return;
  const rules = rulesOf(deps);
  deps.store.closeDialog({ dialog: 'conditionalOverrideConditionDialog' });
  if (dialog.editingIndex === undefined) writeRules(deps, [...rules, { when, set: {} }]);
  else writeRules(deps, rules.map((r, i) => (i === dialog.editingIndex ? { ...r, when } : r)));
}

function openAttributeDialog(deps, editingIndex, fieldName) {
  const rules = rulesOf(deps);
  const rule = rules[editingIndex];
  const capabilities = deps.store.selectCapabilities();
  const choices = attributeChoices(rule, capabilities, fieldName);
  if (choices.length === 0) return alert(deps, 'All supported attributes are already added.');
  const s = deps.store.getState();
  const defaults = attributeDefaults(rule, fieldName, choices);
  deps.store.openDialog({
    dialog: 'conditionalOverrideAttributeDialog',
    extra: {
      editingIndex, fieldName: defaults.fieldName, editingFieldName: fieldName, choices,
      form: attributeForm({ choices, fieldName: defaults.fieldName, editing: hasText(fieldName), textStyles: s.textStylesData, images: s.imagesData }),
      defaultValues: defaults,
    },
  });
  deps.render();
  return undefined;
}

function handleConditionalOverrideAddAttributeClick(deps, payload) {
  const index = indexOf(payload, rulesOf(deps));
  if (index !== undefined) return openAttributeDialog(deps, index, undefined);
  return undefined;
}

function handleConditionalOverrideAttributeClick(deps, payload) {
  const index = indexOf(payload, rulesOf(deps));
  const fieldName = dataOf(payload, 'field');
  if (index !== undefined && hasText(fieldName)) openAttributeDialog(deps, index, fieldName);
}

function handleConditionalOverrideAttributeDeleteClick(deps, payload) {
  const rules = rulesOf(deps);
  const index = indexOf(payload, rules);
  const fieldName = dataOf(payload, 'field');
  if (index === undefined || !hasText(fieldName)) return;
  writeRules(deps, rules.map((r, i) => (i === index ? removeAttribute(r, fieldName) : r)));
}

function handleConditionalOverrideAttributeFormChange(deps, payload) {
  const dialog = deps.store.getState().conditionalOverrideAttributeDialog;
  const fieldName = detailOf(payload).values?.fieldName;
  if (!hasText(fieldName) || fieldName === dialog.fieldName) return;
  const s = deps.store.getState();
  deps.store.updateDialog({
    dialog: 'conditionalOverrideAttributeDialog',
    extra: { fieldName, form: attributeForm({ choices: dialog.choices, fieldName, editing: hasText(dialog.editingFieldName), textStyles: s.textStylesData, images: s.imagesData }) },
  });
  deps.render();
}

function handleConditionalOverrideAttributeFormAction(deps, payload) {
  const { actionId, values } = detailOf(payload);
  const dialog = deps.store.getState().conditionalOverrideAttributeDialog;
  deps.store.closeDialog({ dialog: 'conditionalOverrideAttributeDialog' });
  if (actionId !== 'submit' || !dialog.choices?.some((c) => c.value === values?.fieldName)) {
    deps.render();
    return;
  }
  const rules = rulesOf(deps);
  writeRules(deps, rules.map((r, i) => {
    if (i !== dialog.editingIndex) return r;
    const base = hasText(dialog.editingFieldName) && dialog.editingFieldName !== values.fieldName ? removeAttribute(r, dialog.editingFieldName) : r;
    return applyAttribute(base, values);
  }));
}

export const handlers = Object.freeze({
  handleBeforeMount,
  handleOnUpdate,
  handleGroupItemClick,
  handleGroupItemWheel,
  handleOptionSelected,
  handleFormActions,
  handlePopoverFormChange,
  handlePopoverPresetClick,
  handlePopverFormClose,
  handleSectionActionClick,
  handleListItemClick,
  handleListItemRightClick,
  handleListBarItemClick,
  handleListBarItemRightClick,
  handleVisibilityConditionItemClick: (deps) => openVisibilityDialog(deps),
  handleVisibilityConditionContextMenu,
  handleVisibilityConditionFormChange,
  handleVisibilityConditionFormAction,
  handleVisibilityConditionDialogClose: closeDialog('visibilityConditionDialog'),
  handleChildInteractionContextMenu,
  handleSaveLoadPaginationItemClick,
  handleSaveLoadPaginationFormChange,
  handleSaveLoadPaginationFormAction,
  handleSaveLoadPaginationDialogClose: closeDialog('saveLoadPaginationDialog'),
  handleBlurItemClick: (deps) => openBlurDialog(deps),
  handleBlurItemRightClick,
  handleSpriteBlurFormAction,
  handleSpriteBlurDialogClose: closeDialog('spriteBlurDialog'),
  handleConditionalOverrideConditionClick,
  handleConditionalOverrideConditionDeleteClick,
  handleConditionalOverrideConditionFormChange,
  handleConditionalOverrideConditionFormAction,
  handleConditionalOverrideConditionDialogClose: closeDialog('conditionalOverrideConditionDialog'),
  handleConditionalOverrideAddAttributeClick,
  handleConditionalOverrideAttributeClick,
  handleConditionalOverrideAttributeDeleteClick,
  handleConditionalOverrideAttributeFormChange,
  handleConditionalOverrideAttributeFormAction,
  handleConditionalOverrideAttributeDialogClose: closeDialog('conditionalOverrideAttributeDialog'),
  handleActionsChange,
  handleImageSelectorImageSelected,
  handleImageSelectorSubmit,
  handleImageSelectorCancel,
});
