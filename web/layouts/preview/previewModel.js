// The preview panel's state as pure functions: the form values and their
// defaults, the field rules of each form, the preview data built from them,
// which forms are shown, the form keys, and hydration from stored preview
// data (the inverse of the preview data, so that saving and reopening gives
// the same forms back).
import { RUNTIME_FIELD_DEFINITIONS, runtimeTargetOf } from '../../project/model/runtimeFields.js';
import { toVariableTarget } from '../../project/model/visibility.js';
import { isPlainObject } from '../../project/model/plainValues.js';
import { SAVE_LOAD_PAGE_TARGET } from './previewNeeds.js';

export const DEFAULT_REVEALING_SPEED = 50;
export const MAX_ENTRIES = 6;

/** The initial form values. */
export function createPreviewValues() {
  return {
    previewHydrationVersion: 0,
    dialogueDefaultValues: {
      'dialogue-character-id': '', 'dialogue-custom-character-name': false, 'dialogue-character-name': 'Character',
      'dialogue-content': 'This is a sample dialogue content.', 'dialogue-auto-mode': false, 'dialogue-skip-mode': false, 'dialogue-is-line-completed': false,
    },
    nvlDefaultValues: {
      linesNum: 3, characterNames: ['Character', '', 'Narrator'],
      lines: ['This is the first sample NVL line.', 'This is the second sample NVL line.', 'This is the third sample NVL line.'],
    },
    previewRevealingSpeed: DEFAULT_REVEALING_SPEED,
    choiceDefaultValues: { choicesNum: 2, choices: ['Choice 1', 'Choice 2'] },
    historyDefaultValues: {
      linesNum: 3, characterNames: ['Aki', 'Mina', ''], texts: ['The first history line.', 'The second history line.', 'The third history line.'],
    },
    saveLoadDefaultValues: { slotsNum: 3, saveImageIds: ['', '', ''], saveDates: ['2026-03-10 18:00', '', ''] },
    previewVariableValues: {},
    previewBackgroundImageId: undefined,
  };
}

const itemsOf = (collection) => (isPlainObject(collection?.items) ? collection.items : {});
const ownItem = (collection, id) => (typeof id === 'string' && Object.hasOwn(itemsOf(collection), id) ? itemsOf(collection)[id] : undefined);
const count = (v) => {
  const n = Math.trunc(Number(v));
  return Number.isFinite(n) && n > 0 ? n : 0;
};
const resized = (list, n, fill) => Array.from({ length: n }, (_, i) => (i < list.length ? list[i] : fill(i)));
const indexed = (name, fields) => {
  const m = /^([A-Za-z]+?)(\d+)$/.exec(typeof name === 'string' ? name : '');
  return m && fields.includes(m[1]) ? { field: m[1], index: Number(m[2]) } : undefined;
};
const setAt = (list, i, value) => {
  const next = [...list];
  while (next.length <= i) next.push('');
  next[i] = value;
  return next;
};
const textOr = (v, fallback) => (typeof v === 'string' ? v : fallback);
const firstText = (content) => (Array.isArray(content) && typeof content[0]?.text === 'string' ? content[0].text : undefined);

// ------------------------------------------------------------ field rules

/** The revealing speed as typed when positive and finite, else 50. */
export function normalizeRevealingSpeed(value) {
  const n = Number(value);
  return Number.isFinite(n) && n > 0 ? n : DEFAULT_REVEALING_SPEED;
}

const characterName = (characters, id) => textOr(ownItem(characters, id)?.name, '');

export function applyDialogueChange(values, { name, value }, characters) {
  const next = { ...values, [name]: value };
  if (name === 'dialogue-character-id' && next['dialogue-custom-character-name'] !== true) next['dialogue-character-name'] = characterName(characters, value);
  if (name === 'dialogue-custom-character-name' && value !== true) next['dialogue-character-name'] = characterName(characters, next['dialogue-character-id']);
  return next;
}

export function applyNvlChange(values, { name, value }) {
  if (name === 'linesNum') {
    const n = count(value);
    return {
      ...values, linesNum: n,
      characterNames: resized(values.characterNames, n, () => ''),
      lines: resized(values.lines, n, (i) => `This is sample NVL line ${i + 1}.`),
    };
  }
  const at = indexed(name, ['characterName', 'line']);
  if (!at) return values;
  const key = at.field === 'line' ? 'lines' : 'characterNames';
  return { ...values, [key]: setAt(values[key], at.index, value) };
}

export function applyChoiceChange(values, { name, value }) {
  if (name === 'choicesNum') {
    const n = count(value);
    return { ...values, choicesNum: n, choices: resized(values.choices, n, () => undefined).map((c, i) => (typeof c === 'string' && c !== '' ? c : `Choice ${i + 1}`)) };
  }
  const at = indexed(name, ['choice']);
  return at ? { ...values, choices: setAt(values.choices, at.index, value) } : values;
}

export function applyHistoryChange(values, { name, value }) {
  if (name === 'linesNum') {
    const n = count(value);
    return {
      ...values, linesNum: n,
      characterNames: resized(values.characterNames, n, () => ''),
      texts: resized(values.texts, n, (i) => `History line ${i + 1}`),
    };
  }
  const at = indexed(name, ['characterName', 'text']);
  if (!at) return values;
  const key = at.field === 'text' ? 'texts' : 'characterNames';
  return { ...values, [key]: setAt(values[key], at.index, value) };
}

/** A save/load field: slot i of the form is the absolute slot `start + i`. */
export function applySaveLoadChange(values, { name, value }, start = 0) {
  if (name === 'slotsNum') {
    const n = count(value);
    return { ...values, slotsNum: n, saveImageIds: resized(values.saveImageIds, n, () => ''), saveDates: resized(values.saveDates, n, () => '') };
  }
  const at = indexed(name, ['saveImageId', 'saveDate']);
  if (!at) return values;
  const key = at.field === 'saveDate' ? 'saveDates' : 'saveImageIds';
  return { ...values, [key]: setAt(values[key], start + at.index, value ?? '') };
}

// ------------------------------------------------------------ save slots

/** The slots shown: the first `slotsNum`, or for a paginated container the preview page. */
export function visibleSaveSlots(values, previewVariableValues, slotContainer) {
  const paginated = slotContainer?.paginationMode === 'paginated';
  let start = 0;
  let size = count(values.slotsNum);
  if (paginated) {
    const raw = Object.hasOwn(previewVariableValues ?? {}, SAVE_LOAD_PAGE_TARGET) ? previewVariableValues[SAVE_LOAD_PAGE_TARGET] : 1;
    const page = Math.max(1, Math.trunc(Number.isFinite(Number(raw)) ? Number(raw) : 1));
    size = count(slotContainer.paginationSize);
    start = (page - 1) * size;
  }
  const slots = Array.from({ length: size }, (_, i) => {
    const index = start + i;
    const image = textOr(values.saveImageIds?.[index], '');
    const date = textOr(values.saveDates?.[index], '');
    return { index, slotId: index + 1, image, date, isAvailable: date !== '' || image !== '' };
  });
  return { paginated, start, slots };
}

// ------------------------------------------------------------ preview data

function coerce(type, value, fallback) {
  if (type === 'number') {
    const n = Number(value);
    return Number.isFinite(n) && value !== '' && value !== null && value !== undefined ? n : (Number.isFinite(Number(fallback)) ? Number(fallback) : 0);
  }
  if (type === 'boolean') return typeof value === 'boolean' ? value : value === 'true' || (value !== 'false' && Boolean(value));
  if (type === 'object') return isPlainObject(value) ? value : {};
  return value ?? fallback ?? '';
}

function variablesData(variables, previewValues) {
  const out = {};
  for (const [id, item] of Object.entries(itemsOf(variables))) {
    if (!isPlainObject(item) || item.type !== 'variable') continue;
    const target = toVariableTarget(id);
    const raw = Object.hasOwn(previewValues, target) ? previewValues[target] : (item.value ?? item.default);
    Object.defineProperty(out, id, { value: coerce(item.variableType, raw, 0), enumerable: true, writable: true, configurable: true });
  }
  return out;
}

function runtimeData(state) {
  const previewValues = state.previewVariableValues;
  const dialogue = state.dialogueDefaultValues;
  const fromDialogue = { isLineCompleted: 'dialogue-is-line-completed', autoMode: 'dialogue-auto-mode', skipMode: 'dialogue-skip-mode' };
  const out = {};
  for (const field of RUNTIME_FIELD_DEFINITIONS) {
    const target = runtimeTargetOf(field.id);
    let raw = field.default;
    if (Object.hasOwn(previewValues, target)) raw = previewValues[target];
    else if (Object.hasOwn(fromDialogue, field.id)) raw = dialogue[fromDialogue[field.id]] === true;
    out[field.id] = coerce(field.type, raw, field.default);
  }
  out.dialogueTextSpeed = normalizeRevealingSpeed(state.previewRevealingSpeed);
  return out;
}

function dialogueLines(state, layoutType) {
  const speaker = (name) => (name ? { character: { name }, characterName: name } : {});
  if (layoutType === 'dialogue-nvl' || layoutType === 'nvl') {
    const nvl = state.nvlDefaultValues;
    return Array.from({ length: count(nvl.linesNum) }, (_, i) => ({
      content: [{ text: textOr(nvl.lines[i], '') || `Line ${i + 1}` }], ...speaker(textOr(nvl.characterNames[i], '')),
    }));
  }
  const name = state.dialogueDefaultValues['dialogue-character-name'] ?? 'Character';
  const text = state.dialogueDefaultValues['dialogue-content'] ?? 'This is a sample dialogue content.';
  return [{ content: [{ text }], ...speaker(name) }, { content: [{ text }] }, { content: [{ text }], ...speaker('Narrator') }];
}

const dateNumber = (text) => {
  if (typeof text !== 'string' || text === '') return undefined;
  const t = Date.parse(text);
  return Number.isFinite(t) ? t : undefined;
};

/**
 * The preview data object for the page: only the groups the layout needs,
 * or every group when there is no layout at all.
 * @param {object} state the panel's values (createPreviewValues' shape)
 * @param {{ layoutState?: object, repositoryState?: object, needs: object, slotContainer?: object }} o
 */
export function selectPreviewData(state, { layoutState, repositoryState, needs, slotContainer }) {
  const noLayout = !layoutState?.layoutType && !layoutState?.id && !needs.saveLoad && Object.keys(itemsOf(layoutState?.elements)).length === 0;
  const include = (flag) => noLayout || flag;
  const out = {};
  if (typeof state.previewBackgroundImageId === 'string' && state.previewBackgroundImageId !== '') out.backgroundImageId = state.previewBackgroundImageId;
  if (include(needs.variables)) out.variables = variablesData(repositoryState?.variables, state.previewVariableValues);
  if (include(needs.runtime)) out.runtime = runtimeData(state);
  if (include(Boolean(needs.dialogueMode))) {
    const d = state.dialogueDefaultValues;
    const lines = dialogueLines(state, layoutState?.layoutType);
    out.dialogue = {
      characterId: textOr(d['dialogue-character-id'], ''), character: { name: d['dialogue-character-name'] ?? 'Character' },
      content: [{ text: d['dialogue-content'] ?? 'This is a sample dialogue content.' }], lines,
    };
    out.dialogueLines = lines;
  }
  if (include(needs.history)) {
    const h = state.historyDefaultValues;
    out.historyDialogue = Array.from({ length: count(h.linesNum) }, (_, i) => ({ characterName: textOr(h.characterNames[i], ''), text: textOr(h.texts[i], '') }));
  }
  if (include(needs.choice)) {
    const c = state.choiceDefaultValues;
    out.choice = { items: Array.from({ length: count(c.choicesNum) }, (_, i) => ({ content: textOr(c.choices[i], ''), events: { click: { actions: {} } } })) };
  }
  if (include(needs.confirmDialog)) out.confirmDialog = { resourceId: '', confirmActions: {}, cancelActions: {} };
  if (include(needs.saveLoad)) {
    out.saveSlots = visibleSaveSlots(state.saveLoadDefaultValues, state.previewVariableValues, slotContainer).slots.map((s) => {
      const savedAt = dateNumber(s.date);
      return { slotId: s.slotId, image: s.image, ...(savedAt !== undefined ? { savedAt } : {}), isAvailable: s.isAvailable };
    });
  }
  return out;
}

// ------------------------------------------------------------ forms

/**
 * The forms shown, top to bottom. One form as a rule; a save/load layout
 * that also has preview variables shows the variables above the slots, so
 * that a paginated slot container's page can be chosen.
 */
export function selectPreviewForms({ layoutType, needs, previewVariables }) {
  if (layoutType === 'dialogue-adv' || needs.dialogueMode === 'dialogue') return ['dialogue'];
  if (layoutType === 'dialogue-nvl' || needs.dialogueMode === 'nvl') return ['nvl'];
  if (layoutType === 'choice') return ['choice'];
  if (layoutType === 'history') return ['history'];
  const forms = [];
  if (previewVariables.length > 0) forms.push('previewVariables');
  if (needs.saveLoad) forms.push('saveLoad');
  return forms.length > 0 ? forms : ['backgroundOnly'];
}

/** The key of a form: a new key re-mounts it with fresh defaults. */
export function previewFormKey(layoutState, version, formName) {
  return [layoutState?.id ?? 'none', layoutState?.layoutType ?? 'none', version, formName].join(':');
}

/** h = h × 31 + code, as an unsigned 32-bit number, in base 36. */
export function stringHash(text) {
  let h = 0;
  for (let i = 0; i < text.length; i += 1) h = (Math.imul(h, 31) + text.charCodeAt(i)) >>> 0;
  return h.toString(36);
}

export function saveLoadFormKey(state, { needs, slotContainer }) {
  const values = state.saveLoadDefaultValues;
  const { slots } = visibleSaveSlots(values, state.previewVariableValues, slotContainer);
  return `save-load-${stringHash(JSON.stringify({
    hasSaveLoadPreview: needs.saveLoad, slotsNum: values.slotsNum, visible: slots.length, ids: slots.map((s) => s.slotId),
    paginationMode: slotContainer?.paginationMode, paginationSize: slotContainer?.paginationSize, images: values.saveImageIds, dates: values.saveDates,
  }))}`;
}

export const previewVariablesFormKey = (previewVariables) => (previewVariables.length > 0 ? previewVariables.map((v) => v.id).join('|') : 'empty');

// ------------------------------------------------------------ hydration

/** The panel's values from stored preview data; every key starts from its default. */
export function hydratePreviewState(stored, version = 0) {
  const state = createPreviewValues();
  state.previewHydrationVersion = version + 1;
  const data = isPlainObject(stored) ? stored : {};
  const runtime = isPlainObject(data.runtime) ? data.runtime : {};
  if (isPlainObject(data.dialogue)) {
    const d = data.dialogue;
    const name = d.character?.name;
    Object.assign(state.dialogueDefaultValues, {
      'dialogue-character-id': textOr(d.characterId, ''), 'dialogue-custom-character-name': typeof name === 'string' && name !== '',
      'dialogue-character-name': textOr(name, ''), 'dialogue-content': firstText(d.content) ?? '',
      'dialogue-auto-mode': runtime.autoMode === true, 'dialogue-skip-mode': runtime.skipMode === true, 'dialogue-is-line-completed': runtime.isLineCompleted === true,
    });
    if (Array.isArray(d.lines) && d.lines.length > 0) {
      state.nvlDefaultValues = {
        linesNum: d.lines.length,
        characterNames: d.lines.map((l) => textOr(l?.characterName, textOr(l?.character?.name, ''))),
        lines: d.lines.map((l, i) => firstText(l?.content) ?? `Line ${i + 1}`),
      };
    }
  }
  if (runtime.dialogueTextSpeed !== undefined) state.previewRevealingSpeed = normalizeRevealingSpeed(runtime.dialogueTextSpeed);
  if (isPlainObject(data.choice)) {
    const items = Array.isArray(data.choice.items) ? data.choice.items : [];
    state.choiceDefaultValues = { choicesNum: items.length, choices: items.map((i) => textOr(i?.content, '')) };
  }
  if (Array.isArray(data.historyDialogue)) {
    state.historyDefaultValues = {
      linesNum: data.historyDialogue.length,
      characterNames: data.historyDialogue.map((e) => textOr(e?.characterName, '')),
      texts: data.historyDialogue.map((e) => textOr(e?.text, '')),
    };
  }
  if (Array.isArray(data.saveSlots) && data.saveSlots.length > 0) {
    const placed = data.saveSlots.map((slot, i) => [typeof slot?.slotId === 'number' && slot.slotId > 0 ? Math.trunc(slot.slotId) - 1 : i, slot]);
    const n = Math.max(...placed.map(([i]) => i)) + 1;
    const images = Array.from({ length: n }, () => '');
    const dates = Array.from({ length: n }, () => '');
    for (const [i, slot] of placed) {
      images[i] = textOr(slot?.image, '');
      dates[i] = typeof slot?.savedAt === 'number' && Number.isFinite(slot.savedAt) ? new Date(slot.savedAt).toISOString() : textOr(slot?.date, '');
    }
    state.saveLoadDefaultValues = { slotsNum: n, saveImageIds: images, saveDates: dates };
  }
  for (const [id, value] of Object.entries(isPlainObject(data.variables) ? data.variables : {})) {
    const target = toVariableTarget(id);
    if (target) state.previewVariableValues[target] = value;
  }
  // the dialogue form and the speed input hold these when the dialogue is stored: a preview value would shadow them
  const held = isPlainObject(data.dialogue) ? ['autoMode', 'skipMode', 'isLineCompleted', 'dialogueTextSpeed'] : ['dialogueTextSpeed'];
  for (const [id, value] of Object.entries(runtime)) if (!held.includes(id)) state.previewVariableValues[runtimeTargetOf(id)] = value;
  if (typeof data.backgroundImageId === 'string' && data.backgroundImageId !== '') state.previewBackgroundImageId = data.backgroundImageId;
  return state;
}
