// The preview panel's form definitions, built from its values: every form
// starts with the background slot; the counts are selects of 1 to 6.
import { MAX_ENTRIES, visibleSaveSlots } from './previewModel.js';
import { isPlainObject } from '../../project/model/plainValues.js';

export const BACKGROUND_SLOT = 'preview-background';
const background = { type: 'slot', slot: BACKGROUND_SLOT, label: 'Background' };
const TITLE = 'Preview';
const GENERIC = 'Edit to see how the layout will look like with different data';
const counts = () => Array.from({ length: MAX_ENTRIES }, (_, i) => ({ label: String(i + 1), value: i + 1 }));
const itemsOf = (collection) => (isPlainObject(collection?.items) ? collection.items : {});
const boolSegments = (name, label) => ({ name, type: 'segmented-control', label, options: [{ label: 'False', value: false }, { label: 'True', value: true }] });

export function characterOptions(characters, currentId) {
  const items = Object.entries(itemsOf(characters)).filter(([, c]) => isPlainObject(c) && c.type !== 'folder');
  const options = [{ label: 'No Character', value: '' }, ...items.map(([id, c]) => ({ label: typeof c.name === 'string' && c.name !== '' ? c.name : `Unnamed Character (${id})`, value: id }))];
  if (typeof currentId === 'string' && currentId !== '' && !items.some(([id]) => id === currentId)) options.splice(1, 0, { label: `Missing Character (${currentId})`, value: currentId });
  return options;
}

export const backgroundOnlyForm = () => ({ title: TITLE, description: 'Choose preview-only data for the canvas', fields: [background] });

export function dialogueForm(values, characters) {
  return {
    title: TITLE, description: GENERIC,
    fields: [
      background,
      { name: 'dialogue-character-id', type: 'select', label: 'Character', options: characterOptions(characters, values['dialogue-character-id']), clearable: false },
      { name: 'dialogue-custom-character-name', type: 'segmented-control', label: 'Custom Character Name', options: [{ label: 'No', value: false }, { label: 'Yes', value: true }] },
      ...(values['dialogue-custom-character-name'] === true ? [{ name: 'dialogue-character-name', type: 'input-text', label: 'Character Name' }] : []),
      { name: 'dialogue-content', type: 'input-text', label: 'Dialogue Content' },
      boolSegments('dialogue-auto-mode', 'Auto Mode'), boolSegments('dialogue-skip-mode', 'Skip Mode'), boolSegments('dialogue-is-line-completed', 'Line Completed'),
    ],
  };
}

export function nvlForm(values) {
  return {
    title: TITLE, description: 'Edit to see how the layout will look like with different content items',
    fields: [
      background,
      { name: 'linesNum', type: 'select', label: 'Number of Lines', options: counts(), required: true, placeholder: 'Select number of lines' },
      ...Array.from({ length: values.linesNum }, (_, i) => ({
        type: 'section', label: `Line ${i + 1}`, fields: [
          { name: `characterName${i}`, type: 'input-text', label: 'Character name', placeholder: 'Enter character name' },
          { name: `line${i}`, type: 'input-text', label: 'Line content text', placeholder: 'Enter line text' },
        ],
      })),
    ],
  };
}

export function choiceForm(values) {
  return {
    title: TITLE, description: GENERIC,
    fields: [
      background,
      { name: 'choicesNum', type: 'select', label: 'Number of Choices', options: counts(), placeholder: 'Select number of choices' },
      ...Array.from({ length: values.choicesNum }, (_, i) => ({ name: `choice${i}`, type: 'input-text', label: 'Choice content text', placeholder: 'Enter choice text' })),
    ],
  };
}

export function historyForm(values) {
  return {
    title: TITLE, description: 'Edit to see how the history layout will look like with different history entries',
    fields: [
      background,
      { name: 'linesNum', type: 'select', label: 'Number of History Lines', options: counts(), placeholder: 'Select number of history lines' },
      ...Array.from({ length: values.linesNum }, (_, i) => ({
        type: 'section', label: `Entry ${i + 1}`, fields: [
          { name: `characterName${i}`, type: 'input-text', label: 'Character name' },
          { name: `text${i}`, type: 'input-text', label: 'History line text', placeholder: 'Enter history line text' },
        ],
      })),
    ],
  };
}

export function saveLoadForm(values, previewVariableValues, slotContainer, images) {
  const { paginated, slots } = visibleSaveSlots(values, previewVariableValues, slotContainer);
  const imageOptions = Object.entries(itemsOf(images)).filter(([, i]) => i?.type === 'image')
    .map(([id, i]) => ({ label: typeof i.name === 'string' && i.name !== '' ? i.name : id, value: id }))
    .sort((a, b) => (a.label < b.label ? -1 : a.label > b.label ? 1 : 0));
  return {
    title: TITLE, description: 'Edit to see how the layout will look like with different save slot data',
    fields: [
      background,
      ...(paginated ? [] : [{ name: 'slotsNum', type: 'select', label: 'Number of Slots', options: counts(), placeholder: 'Select number of slots' }]),
      ...slots.map((slot, i) => ({
        type: 'section', label: `Slot ${slot.slotId}`, fields: [
          { name: `saveImageId${i}`, type: 'select', label: 'Save image', options: imageOptions, clearable: true, placeholder: 'Select image' },
          { name: `saveDate${i}`, type: 'input-text', label: 'Save date', placeholder: 'Enter save date' },
        ],
      })),
    ],
  };
}

/** The values a save/load form shows: the visible slots' fields by their place on the form. */
export function saveLoadFormValues(values, previewVariableValues, slotContainer) {
  const { slots } = visibleSaveSlots(values, previewVariableValues, slotContainer);
  const out = { slotsNum: values.slotsNum };
  slots.forEach((slot, i) => {
    out[`saveImageId${i}`] = slot.image;
    out[`saveDate${i}`] = slot.date;
  });
  return out;
}

export const indexedValues = (prefixToList) => {
  const out = {};
  for (const [prefix, list] of Object.entries(prefixToList)) (Array.isArray(list) ? list : []).forEach((v, i) => { out[`${prefix}${i}`] = v; });
  return out;
};

export function previewVariablesForm(previewVariables) {
  return {
    title: TITLE, description: 'Edit visibility conditions to preview conditional elements',
    fields: [
      background,
      ...previewVariables.map((v) => {
        const description = `${v.source === 'runtime' ? 'Runtime state' : 'Variable'} (${v.type})${v.description ? ` • ${v.description}` : ''}`;
        if (v.type === 'boolean') return { name: v.id, type: 'select', label: v.name, description, clearable: false, options: [{ label: 'True', value: true }, { label: 'False', value: false }] };
        return { name: v.id, type: v.type === 'number' ? 'input-number' : 'input-text', label: v.name, description };
      }),
    ],
  };
}

/** The preview variables form's values: the preview value, else the variable's default. */
export function previewVariablesValues(previewVariables, previewVariableValues) {
  return Object.fromEntries(previewVariables.map((v) => [v.id, Object.hasOwn(previewVariableValues, v.id) ? previewVariableValues[v.id] : v.defaultValue]));
}
