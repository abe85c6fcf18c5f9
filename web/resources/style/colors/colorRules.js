// Plain rules of the colours page: the messages, the hex checks and the RGB
// text, the search, the cards and detail fields of a colour, and the forms.
import { createTagSelectField } from '../../pageKit/index.js';

export const COLOR_TAG_SCOPE_KEY = 'colors';
export const MESSAGES = Object.freeze({
  nameEmpty: 'Color name cannot be empty.',
  nameRequired: 'Color name is required.',
  create: 'Failed to create color.',
  update: 'Failed to update color.',
  updateTags: 'Failed to update color tags.',
  inUse: 'Cannot delete resource, it is currently in use.',
  deleteFailed: 'Failed to delete resource.',
});

const HEX6 = /^#?([0-9a-fA-F]{6})$/;
const STRICT = /^#[0-9a-fA-F]{6}$/;
const lower = (v) => (typeof v === 'string' ? v.toLowerCase() : '');

/** A "#RRGGBB" text as given, else the fallback: only such a value ever reaches a style. */
export const safeHex = (hex, fallback) => (typeof hex === 'string' && STRICT.test(hex) ? hex : fallback);

/** "rgb(r, g, b)" of six hex digits (with or without "#", any case); empty for anything else. */
export function rgbText(hex) {
  const m = typeof hex === 'string' ? HEX6.exec(hex) : null;
  if (!m) return '';
  const [r, g, b] = [0, 2, 4].map((i) => parseInt(m[1].slice(i, i + 2), 16));
  return `rgb(${r}, ${g}, ${b})`;
}

/** Whether a colour matches the search: name, description, a tag name or its hex. */
export function matchesColorSearch(item, query) {
  const q = lower(query).trim();
  if (q === '') return true;
  if (lower(item?.name).includes(q) || lower(item?.description).includes(q) || lower(item?.hex).includes(q)) return true;
  return (Array.isArray(item?.resolvedTags) ? item.resolvedTags : []).some((t) => lower(t?.name).includes(q));
}

/** The grid card of a colour. */
export const colorCard = (item) => ({
  id: item.id, name: item.name ?? '', cardKind: 'color', swatchHex: safeHex(item.hex, '#ffffff'), tagIds: item.tagIds, description: item.description,
});

/** The detail fields of a colour, in order. */
export const colorDetailFields = (item) => [
  { type: 'slot', slot: 'color-swatch' },
  { type: 'description', value: item?.description ?? '' },
  { type: 'slot', slot: 'color-tags', label: 'Tags' },
  { type: 'text', label: 'Hex Value', value: typeof item?.hex === 'string' ? item.hex : '' },
  { type: 'text', label: 'RGB Value', value: rgbText(item?.hex) },
];

/** The add ("Add Color") or edit ("Edit Color") form. */
export function colorForm(mode, tagOptions = []) {
  const add = mode === 'add';
  return {
    title: add ? 'Add Color' : 'Edit Color',
    fields: [
      { name: 'name', type: 'input-text', label: add ? 'Color Name' : 'Name', required: true },
      { name: 'description', type: 'input-textarea', label: 'Description', required: false },
      createTagSelectField({ options: tagOptions }),
      { name: 'hex', type: 'color-picker', label: 'Color', required: true },
    ],
    actions: { buttons: [{ id: 'submit', variant: 'pr', label: add ? 'Add Color' : 'Update Color', validate: true }] },
  };
}

const trimmed = (v) => (typeof v === 'string' ? v.trim() : '');
const tagList = (v) => (Array.isArray(v) ? v.filter((t) => typeof t === 'string') : []);

/** The data of a new colour from the add form, or the warning that stops it. */
export function colorCreateData(values) {
  const name = trimmed(values?.name);
  if (name === '') return { warning: MESSAGES.nameEmpty };
  return {
    data: {
      type: 'color', name, description: typeof values?.description === 'string' ? values.description : '', tagIds: tagList(values?.tagIds),
      hex: typeof values?.hex === 'string' && values.hex !== '' ? values.hex : '#ffffff',
    },
  };
}

/** The update data of a colour from the edit form, or the warning that stops it. */
export function colorUpdateData(values) {
  const name = trimmed(values?.name);
  if (name === '') return { warning: MESSAGES.nameRequired };
  return {
    data: {
      name, hex: typeof values?.hex === 'string' && values.hex !== '' ? values.hex : '#ffffff',
      description: typeof values?.description === 'string' ? values.description : '', tagIds: tagList(values?.tagIds),
    },
  };
}
