// Plain rules of the text styles page: the messages, the form values and
// forms (the style dialog, "Add New Color", "Add New Font"), the submit
// checks and the fields written, the preview text, the cards and their
// preview props, and the detail fields.
import { createTagSelectField, toFieldOptions } from '../../pageKit/index.js';
import { safeHex } from '../colors/colorRules.js';

export const TEXT_STYLE_TAG_SCOPE_KEY = 'textStyles';
export const MESSAGES = Object.freeze({
  required: 'Please fill in all required fields',
  fontSize: 'Please enter a valid font size (positive number)',
  strokeWidth: 'Please enter a valid outline thickness (0 or greater)',
  selectFont: 'Please select a font file',
  create: 'Failed to create text style.',
  update: 'Failed to update text style.',
  createColor: 'Failed to create color.',
  createFont: 'Failed to create font.',
  uploadFont: 'Failed to upload font file.',
  duplicate: 'Failed to duplicate text style.',
  updateTags: 'Failed to update text style tags.',
  colorNameRequired: 'Color name is required.',
});

export const FONT_WEIGHT_OPTIONS = Object.freeze([
  ['100', 'Thin'], ['200', 'Extra Light'], ['300', 'Light'], ['400', 'Normal'], ['500', 'Medium'], ['600', 'Semi Bold'], ['700', 'Bold'],
  ['800', 'Extra Bold'], ['900', 'Black'],
].map(([value, name]) => Object.freeze({ label: `${value} - ${name}`, value })));

export const FONT_ENDINGS = Object.freeze(['.ttf', '.otf', '.woff', '.woff2']);
export const ADD_COLOR_OPTION = 'Add new color';
export const ADD_FONT_OPTION = 'Add new font';

export const DEFAULT_FORM_VALUES = Object.freeze({
  name: '', description: '', fontColor: '', strokeColor: '', fontStyle: '', previewText: '', tagIds: Object.freeze([]),
  fontSize: 16, lineHeight: 1.5, fontWeight: '400', strokeWidth: 0,
});

const isText = (v) => typeof v === 'string';
const filled = (v) => isText(v) && v !== '';
const lower = (v) => (isText(v) ? v.toLowerCase() : '');
const own = (collection, id) => {
  const items = collection?.items;
  return filled(id) && items && Object.hasOwn(items, id) && items[id] && typeof items[id] === 'object' ? items[id] : undefined;
};

export const freshFormValues = () => ({ ...DEFAULT_FORM_VALUES, tagIds: [] });

/** The form values of a stored style, for the edit dialog. */
export const formValuesOf = (item) => ({
  name: item?.name ?? '',
  description: item?.description ?? '',
  tagIds: Array.isArray(item?.tagIds) ? item.tagIds.filter(isText) : [],
  fontColor: item?.colorId ?? '',
  strokeColor: item?.strokeColorId ?? '',
  fontStyle: item?.fontId ?? '',
  fontSize: item?.fontSize ?? 16,
  lineHeight: item?.lineHeight ?? 1.5,
  fontWeight: item?.fontWeight ?? '400',
  strokeWidth: item?.strokeWidth ?? 0,
  previewText: item?.previewText ?? '',
});

/** The preview text: the style's own when it holds more than blanks, else its name, else empty. */
export const previewTextOf = (previewText, name) => (isText(previewText) && previewText.trim() !== '' ? previewText : isText(name) ? name : '');

/** The name of a font file without its font ending (any case). */
export function fontNameOf(fileName) {
  const name = isText(fileName) ? fileName : '';
  const low = name.toLowerCase();
  const ending = FONT_ENDINGS.find((e) => low.endsWith(e));
  return ending ? name.slice(0, name.length - ending.length) : name;
}

const present = (v) => v !== undefined && v !== null && v !== '';

/**
 * The submit checks in order; the fields of the table when they pass.
 * @returns {{ warning: string } | { fields: object }}
 */
export function checkTextStyleSubmit(values) {
  const v = values ?? {};
  const name = isText(v.name) ? v.name.trim() : '';
  const size = Number(v.fontSize);
  const sizeMissing = !present(v.fontSize) || size === 0;
  if (name === '' || sizeMissing || !filled(v.fontColor) || !filled(v.fontStyle) || !present(v.fontWeight)) return { warning: MESSAGES.required };
  if (!Number.isFinite(size) || Math.trunc(size) <= 0) return { warning: MESSAGES.fontSize };
  const hasStroke = filled(v.strokeColor);
  const stroke = present(v.strokeWidth) ? Number(v.strokeWidth) : 0;
  if (!Number.isFinite(stroke) || stroke < 0) return { warning: MESSAGES.strokeWidth };
  const line = Number(v.lineHeight);
  return {
    fields: {
      name,
      description: isText(v.description) ? v.description : '',
      tagIds: Array.isArray(v.tagIds) ? v.tagIds.filter(isText) : [],
      colorId: v.fontColor,
      ...(hasStroke ? { strokeColorId: v.strokeColor } : {}),
      strokeWidth: hasStroke ? stroke : 0,
      fontId: v.fontStyle,
      fontSize: size,
      lineHeight: Number.isFinite(line) ? line : 1.5,
      fontWeight: String(v.fontWeight),
      previewText: isText(v.previewText) ? v.previewText : '',
    },
  };
}

/** The data of a new style: `type`, and tags only when there are some. */
export function textStyleCreateData(fields) {
  const { tagIds, ...rest } = fields;
  return { type: 'textStyle', ...rest, ...(tagIds.length > 0 ? { tagIds } : {}) };
}

/** The update data: tags always; no outline colour removes a stored one (null, as JSON keeps no undefined). */
export function textStyleUpdateData(fields) {
  return { ...fields, strokeColorId: filled(fields.strokeColorId) ? fields.strokeColorId : null };
}

/** The preview props of a style with its colour and font looked up (missing font: its id as family; missing colour: black). */
export function previewPropsOf(values, { colors, fonts }) {
  const font = own(fonts, values.fontId);
  const color = own(colors, values.colorId);
  const stroke = filled(values.strokeColorId) ? own(colors, values.strokeColorId) : undefined;
  return {
    fontFamily: font && filled(font.fontFamily) ? font.fontFamily : isText(values.fontId) ? values.fontId : '',
    fileId: font && isText(font.fileId) ? font.fileId : '',
    color: color ? safeHex(color.hex, '#000000') : '#000000',
    strokeColor: filled(values.strokeColorId) ? safeHex(stroke?.hex, '#000000') : 'transparent',
    strokeWidth: filled(values.strokeColorId) && Number.isFinite(Number(values.strokeWidth)) ? String(Number(values.strokeWidth)) : '0',
    fontSize: Number.isFinite(Number(values.fontSize)) ? String(Number(values.fontSize)) : '16',
    lineHeight: Number.isFinite(Number(values.lineHeight)) ? String(Number(values.lineHeight)) : '1.5',
    fontWeight: isText(values.fontWeight) && values.fontWeight !== '' ? values.fontWeight : '400',
    previewText: previewTextOf(values.previewText, values.name),
  };
}

/** The grid card of a style. */
export const textStyleCard = (lookups) => (item) => ({
  id: item.id, name: item.name ?? '', tagIds: item.tagIds, description: item.description, preview: previewPropsOf(item, lookups),
});

/** Whether a style matches the search: name, description or a tag name. */
export function matchesTextStyleSearch(item, query) {
  const q = lower(query).trim();
  if (q === '') return true;
  if (lower(item?.name).includes(q) || lower(item?.description).includes(q)) return true;
  return (Array.isArray(item?.resolvedTags) ? item.resolvedTags : []).some((t) => lower(t?.name).includes(q));
}

/** The detail fields of a style, in order. */
export function textStyleDetailFields(item, { colors, fonts }) {
  const stroke = filled(item?.strokeColorId);
  const font = own(fonts, item?.fontId);
  return [
    { type: 'slot', slot: 'text-style-preview' },
    { type: 'description', value: item?.description ?? '' },
    { type: 'slot', slot: 'text-style-tags', label: 'Tags' },
    { type: 'text', label: 'Color', value: own(colors, item?.colorId)?.name ?? '' },
    { type: 'text', label: 'Outline Color', value: stroke ? own(colors, item.strokeColorId)?.name ?? '' : '' },
    { type: 'text', label: 'Outline Thickness', value: String(stroke ? item?.strokeWidth ?? 0 : 0) },
    { type: 'text', label: 'Font', value: font?.fontFamily ?? item?.fontId ?? '' },
    { type: 'text', label: 'Font Size', value: String(item?.fontSize ?? '') },
    { type: 'text', label: 'Line Height', value: String(item?.lineHeight ?? '') },
    { type: 'text', label: 'Font Weight', value: String(item?.fontWeight ?? '') },
  ];
}

const itemsOfType = (collection, type) => Object.entries(collection?.items ?? {}).filter(([, i]) => i?.type === type);

/** Select options of the colours (by name) and fonts (by family). */
export const colorOptions = (colors) => itemsOfType(colors, 'color').map(([id, c]) => ({ label: String(c.name ?? id), value: id }));
export const fontOptions = (fonts) => itemsOfType(fonts, 'font').map(([id, f]) => ({ label: String(f.fontFamily ?? f.name ?? id), value: id }));
/** "Root Folder" and the folders of a collection, by name or id. */
export const folderOptions = (collection) => [{ label: 'Root Folder', value: '_root' }, ...itemsOfType(collection, 'folder').map(([id, f]) => ({ label: String(f.name ?? id), value: id }))];

/** The style dialog's form. */
export function textStyleForm({ editMode, colors, fonts, tagOptions = [] }) {
  const colorList = colorOptions(colors);
  return {
    fields: [
      { name: 'name', type: 'input-text', label: 'Name', required: true },
      { name: 'description', type: 'input-textarea', label: 'Description', required: false },
      createTagSelectField({ options: tagOptions }),
      { name: 'fontColor', type: 'select', label: 'Color', placeholder: 'Choose a color', options: toFieldOptions(colorList), addOption: { label: ADD_COLOR_OPTION }, required: true },
      { name: 'strokeColor', type: 'select', label: 'Outline Color', placeholder: 'Choose an outline color', options: toFieldOptions(colorList), addOption: { label: ADD_COLOR_OPTION }, required: false },
      { name: 'strokeWidth', type: 'slider-with-input', label: 'Outline Thickness', min: 0, max: 12, step: 0.5, unit: 'px' },
      { name: 'fontStyle', type: 'select', label: 'Font Style', placeholder: 'Choose a font', options: toFieldOptions(fontOptions(fonts)), addOption: { label: ADD_FONT_OPTION }, required: true },
      { name: 'fontSize', type: 'slider-with-input', label: 'Font Size', min: 8, max: 72, step: 1, unit: 'px', required: true },
      { name: 'lineHeight', type: 'slider-with-input', label: 'Line Height', min: 0.8, max: 3, step: 0.1, required: true },
      { name: 'fontWeight', type: 'select', label: 'Font Weight', placeholder: 'Choose font weight', options: FONT_WEIGHT_OPTIONS, required: true },
    ],
    actions: { buttons: [{ id: 'submit', variant: 'pr', label: editMode ? 'Update Text Style' : 'Add Text Style', validate: true }] },
  };
}

/** The "Add New Color" form. */
export const addColorForm = (colors) => ({
  title: 'Add New Color',
  description: 'Create a new color for text styles',
  fields: [
    { name: 'name', type: 'input-text', label: 'Color Name', description: 'Enter the color name', required: true },
    { name: 'description', type: 'input-textarea', label: 'Description', description: 'Optional description for this color', required: false },
    { name: 'hex', type: 'color-picker', label: 'Hex Value', description: 'Choose or enter a hex color value', required: true },
    { name: 'folderId', type: 'select', label: 'Folder', description: 'Choose where to save the color', options: toFieldOptions(folderOptions(colors)), clearable: false, required: true },
  ],
  actions: { buttons: [{ id: 'submit', variant: 'pr', label: 'Add Color', validate: true }] },
});

/** The "Add New Font" form. */
export const addFontForm = (fonts) => ({
  title: 'Add New Font',
  description: 'Upload a new font for text styles',
  fields: [
    { name: 'description', type: 'input-textarea', label: 'Description', description: 'Optional description for this font', required: false },
    { name: 'folderId', type: 'select', label: 'Folder', description: 'Choose where to save the font', options: toFieldOptions(folderOptions(fonts)), clearable: false, required: false },
    { type: 'slot', slot: 'font-file', label: 'Font File', description: 'Click or drag and drop a font file here' },
  ],
  actions: { buttons: [{ id: 'submit', variant: 'pr', label: 'Add Font', validate: true }] },
});
