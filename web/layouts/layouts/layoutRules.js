// Plain rules of the layouts page: the layout types and their labels, the
// add and edit forms, a layout's card and detail fields, the query that
// opens the layout editor, the create and update data, and the rule that
// keeps the last layout of a dialogue or choice type.
import { createTagSelectField } from '../../resources/pageKit/tags.js';
import { isPlainObject } from '../../values/values.js';

export const LAYOUT_TAG_SCOPE_KEY = 'layouts';
export const LAYOUT_EDITOR_ROUTE = '/project/layout-editor';

export const LAYOUT_TYPE_OPTIONS = Object.freeze([
  ['general', 'General'], ['save-load', 'Save / Load'], ['confirmDialog', 'Confirm Dialog'], ['history', 'History'],
  ['dialogue-adv', 'Dialogue ADV'], ['dialogue-nvl', 'Dialogue NVL'], ['choice', 'Choice'],
].map(([value, label]) => Object.freeze({ value, label })));

const LABELS = Object.freeze(Object.fromEntries(LAYOUT_TYPE_OPTIONS.map((o) => [o.value, o.label])));
/** The label of a layout type; a type without one shows its raw value. */
export const layoutTypeLabel = (type) => (typeof type === 'string' && Object.hasOwn(LABELS, type) ? LABELS[type] : String(type ?? ''));

/** Types of which at least one layout must remain. */
export const KEPT_LAYOUT_TYPES = Object.freeze(['dialogue-adv', 'dialogue-nvl', 'choice']);

export const LAYOUT_TYPE_TOOLTIP = 'General is the flexible layout type for backgrounds, menus, and other all-purpose screens. Save / Load is used for save-slot based save and load screens. Confirm Dialog is used for compact confirmation prompts with OK and Cancel areas. History is used for dialogue history overlays. Dialogue ADV is used for ADV mode text dialogue layout. Dialogue NVL is used for novel mode accumulated dialogue layout. Choice is used for the choices.';

export const MESSAGES = Object.freeze({
  nameRequired: 'Please enter a layout name',
  typeRequired: 'Please select a layout type',
  create: 'Failed to create layout.',
  update: 'Failed to update layout.',
  duplicate: 'Failed to duplicate layout.',
  updateTags: 'Failed to update layout tags.',
  inUse: 'Cannot delete resource, it is currently in use.',
  deleteFailed: 'Failed to delete resource.',
});

const trimmed = (v) => (typeof v === 'string' ? v.trim() : '');
const tagList = (v) => (Array.isArray(v) ? v.filter((t) => typeof t === 'string') : undefined);
const isTrue = (v) => v === true || v === 'true';
const fragmentField = () => ({
  name: 'isFragment', type: 'segmented-control', label: 'Can Be Used As Fragment', clearable: false,
  options: [{ label: 'No', value: false }, { label: 'Yes', value: true }],
});

/** The "Add Layout" form. */
export const addLayoutForm = (tagOptions = []) => ({
  title: 'Add Layout',
  fields: [
    { name: 'name', type: 'input-text', label: 'Layout Name', required: true },
    { name: 'layoutType', type: 'select', label: 'Layout Type', required: true, options: LAYOUT_TYPE_OPTIONS.map((o) => ({ ...o })), tooltip: { content: LAYOUT_TYPE_TOOLTIP } },
    { name: 'description', type: 'input-textarea', label: 'Description', required: false },
    createTagSelectField({ options: tagOptions }),
    fragmentField(),
  ],
  actions: { buttons: [{ id: 'submit', variant: 'pr', label: 'Add Layout', validate: true }] },
});

/** The "Edit Layout" form: no type field, the type is fixed once created. */
export const editLayoutForm = (tagOptions = []) => ({
  title: 'Edit Layout',
  fields: [
    { name: 'name', type: 'input-text', label: 'Layout Name', required: true },
    { name: 'description', type: 'input-textarea', label: 'Description', required: false },
    createTagSelectField({ options: tagOptions }),
    fragmentField(),
  ],
  actions: { buttons: [{ id: 'submit', variant: 'pr', label: 'Save', validate: true }] },
});

export const ADD_DEFAULTS = Object.freeze({ name: '', layoutType: 'general', description: '', tagIds: Object.freeze([]), isFragment: false });
export const EDIT_DEFAULTS = Object.freeze({ name: '', description: '', tagIds: Object.freeze([]), isFragment: false });

/** The edit form's values of a layout. */
export const editValuesOf = (item) => ({
  name: item?.name ?? '', description: item?.description ?? '', tagIds: Array.isArray(item?.tagIds) ? [...item.tagIds] : [], isFragment: item?.isFragment === true,
});

/** The card of a layout. */
export const layoutCard = (item) => ({
  id: item.id, name: item.name ?? '', cardKind: 'layout', cardVariant: 'thumbnail', previewFileId: item.thumbnailFileId,
  typeInfo: layoutTypeLabel(item.layoutType), ...(item.isFragment === true ? { typeInfoSvg: 'fragment' } : {}), tagIds: item.tagIds, description: item.description,
});

/** The detail fields of a layout (none for folders). */
export function layoutDetailFields(item) {
  if (!item || item.type !== 'layout') return [];
  return [
    { type: 'slot', slot: 'actions' },
    { type: 'text', label: 'Layout Type', value: layoutTypeLabel(item.layoutType) },
    { type: 'text', label: 'Fragment', value: item.isFragment === true ? 'Yes' : 'No' },
    { type: 'slot', slot: 'layout-tags', label: 'Tags' },
    ...(typeof item.description === 'string' && item.description !== '' ? [{ type: 'description', value: item.description }] : []),
  ];
}

/**
 * The query that opens the layout editor: the current one without
 * `layoutId`, `l` and `c`, then `l` (layouts) or `c` (controls) set.
 */
export function buildLayoutEditorPayload(payload, { ownerId, resourceType = 'layouts' } = {}) {
  const out = {};
  if (isPlainObject(payload)) {
    for (const key of Object.keys(payload)) if (key !== 'layoutId' && key !== 'l' && key !== 'c') out[key] = payload[key];
  }
  out[resourceType === 'controls' ? 'c' : 'l'] = ownerId;
  return out;
}

/** The arguments of `createLayoutItem` from the add form, or the warning that stops it. */
export function layoutCreateArgs(values) {
  const name = trimmed(values?.name);
  if (name === '') return { warning: MESSAGES.nameRequired };
  const layoutType = typeof values?.layoutType === 'string' ? values.layoutType : '';
  if (layoutType === '') return { warning: MESSAGES.typeRequired };
  const tagIds = tagList(values?.tagIds);
  return {
    args: {
      name, layoutType,
      data: {
        description: typeof values?.description === 'string' ? values.description : '',
        ...(tagIds && tagIds.length > 0 ? { tagIds } : {}),
        isFragment: isTrue(values?.isFragment),
        layoutSchemaVersion: 2,
      },
      elements: { items: {}, tree: [] },
    },
  };
}

/** The update data of a layout from the edit form, or the warning that stops it. */
export function layoutUpdateData(values) {
  const name = trimmed(values?.name);
  if (name === '') return { warning: MESSAGES.nameRequired };
  const tagIds = tagList(values?.tagIds);
  return {
    data: {
      name, description: typeof values?.description === 'string' ? values.description : '', ...(tagIds ? { tagIds } : {}), isFragment: isTrue(values?.isFragment),
    },
  };
}

/**
 * The refusal for deleting layouts that would leave no layout of a kept
 * type, else undefined.
 * @param {{items: object}} layouts the collection
 * @param {string|string[]} deletedIds the layout (or every layout under a deleted folder)
 */
export function lastOfTypeRefusal(layouts, deletedIds) {
  const items = isPlainObject(layouts?.items) ? layouts.items : {};
  const gone = new Set(Array.isArray(deletedIds) ? deletedIds : [deletedIds]);
  const layoutOf = (id) => (Object.hasOwn(items, id) && isPlainObject(items[id]) && items[id].type === 'layout' ? items[id] : undefined);
  for (const id of gone) {
    const type = layoutOf(id)?.layoutType;
    if (!KEPT_LAYOUT_TYPES.includes(type)) continue;
    if (Object.keys(items).some((other) => !gone.has(other) && layoutOf(other)?.layoutType === type)) continue;
    const label = layoutTypeLabel(type);
    return `Cannot delete the last ${label} layout. At least one ${label} layout must remain.`;
  }
  return undefined;
}
