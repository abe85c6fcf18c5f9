// Tags of a resource page: the scope's tags collection, filter options,
// resolved tag names for search, the active-tag filter and the tag forms.
// Tag names and search text are data: the search is a plain lower-cased
// substring test.
import { asCollection, isPlainObject } from './serviceMethods.js';
import { toFieldOptions } from './fieldOptions.js';

const isTag = (item) => isPlainObject(item) && item.type === 'tag';
const lower = (v) => (typeof v === 'string' ? v.toLowerCase() : '');

export const createEmptyTagsCollection = () => ({ items: {}, tree: [] });

/** The tags of one scope of a repository state, `items` and `tree` filled in. */
export function selectTagsCollectionByScope(repositoryState, scopeKey) {
  const tags = repositoryState?.tags;
  if (!isPlainObject(tags) || typeof scopeKey !== 'string' || !Object.hasOwn(tags, scopeKey)) return createEmptyTagsCollection();
  return asCollection(tags[scopeKey]);
}

/** Ids of the collection's tags: tree pre-order, then any the tree misses. */
export function orderedTagIds(tagsCollection) {
  const { items, tree } = asCollection(tagsCollection);
  const out = [];
  const seen = new Set();
  const walk = (nodes) => {
    for (const node of Array.isArray(nodes) ? nodes : []) {
      const id = node?.id;
      if (typeof id === 'string' && !seen.has(id) && Object.hasOwn(items, id)) {
        seen.add(id);
        if (isTag(items[id])) out.push(id);
      }
      walk(node?.children);
    }
  };
  walk(tree);
  for (const id of Object.keys(items)) if (!seen.has(id) && isTag(items[id])) out.push(id);
  return out;
}

export function toTagFilterOptions(tagsCollection) {
  const { items } = asCollection(tagsCollection);
  return orderedTagIds(tagsCollection).map((id) => ({ label: items[id].name ?? '', value: id }));
}

/** Known tag ids only, each once, in the given order. */
export function keepKnownTagIds(tagIds, tagsCollection) {
  const { items } = asCollection(tagsCollection);
  const out = [];
  for (const id of Array.isArray(tagIds) ? tagIds : []) {
    if (typeof id === 'string' && Object.hasOwn(items, id) && isTag(items[id]) && !out.includes(id)) out.push(id);
  }
  return out;
}

/** A copy of a collection whose items of `itemType` carry `resolvedTags` (`id`, `name`, `color`). */
export function withResolvedTags(collection, tagsCollection, itemType) {
  const { items, tree } = asCollection(collection);
  const tags = asCollection(tagsCollection).items;
  const out = {};
  for (const [id, item] of Object.entries(items)) {
    if (!isPlainObject(item) || (itemType !== undefined && item.type !== itemType)) {
      Object.defineProperty(out, id, { value: item, enumerable: true, writable: true, configurable: true });
      continue;
    }
    const resolvedTags = (Array.isArray(item.tagIds) ? item.tagIds : [])
      .filter((t) => typeof t === 'string' && Object.hasOwn(tags, t) && isTag(tags[t]))
      .map((t) => ({ id: t, name: tags[t].name ?? '', color: tags[t].color }));
    Object.defineProperty(out, id, { value: { ...item, resolvedTags }, enumerable: true, writable: true, configurable: true });
  }
  return { ...collection, items: out, tree };
}

/** True for an empty query; else the lower-cased query occurs in the name, description or a resolved tag's name. */
export function matchesResourceSearch(item, query) {
  const q = lower(query).trim();
  if (q === '') return true;
  if (lower(item?.name).includes(q) || lower(item?.description).includes(q)) return true;
  return (Array.isArray(item?.resolvedTags) ? item.resolvedTags : []).some((t) => lower(t?.name).includes(q));
}

/** True with no active tags; else the item carries at least one of them. */
export function matchesActiveTags(item, activeTagIds) {
  const active = Array.isArray(activeTagIds) ? activeTagIds : [];
  if (active.length === 0) return true;
  const own = Array.isArray(item?.tagIds) ? item.tagIds : [];
  return own.some((id) => active.includes(id));
}

/** With active tags: each group keeps its tagged children, and groups left empty go. */
export function filterGroupsByActiveTags(groups, activeTagIds) {
  const list = Array.isArray(groups) ? groups : [];
  if (!Array.isArray(activeTagIds) || activeTagIds.length === 0) return list;
  return list
    .map((group) => ({ ...group, children: (group.children ?? []).filter((child) => matchesActiveTags(child, activeTagIds)) }))
    .filter((group) => group.children.length > 0);
}

export function createTagSelectField(overrides = {}) {
  const field = { name: 'tagIds', type: 'tag-select', label: 'Tags', placeholder: 'Select tags', addOption: { label: 'Add tag' }, required: false, ...overrides };
  if (Object.hasOwn(overrides, 'options')) field.options = toFieldOptions(overrides.options);
  return field;
}

export function buildCreateTagForm(overrides = {}) {
  return {
    title: 'Create Tag',
    fields: [{ name: 'name', type: 'input-text', label: 'Tag Name', required: true }],
    actions: { buttons: [{ id: 'submit', variant: 'pr', label: 'Create Tag', validate: true }] },
    ...overrides,
  };
}

/**
 * Adds a tag id to a form's `tagIds` value, once. `form` is a form element
 * (`getValues`/`setValues`) or a plain values object; returns the new values.
 */
export function appendTagIdToFormValues(form, tagId) {
  const isElement = typeof form?.getValues === 'function';
  const values = (isElement ? form.getValues() : form) ?? {};
  const current = Array.isArray(values.tagIds) ? values.tagIds : [];
  const next = { ...values, tagIds: current.includes(tagId) ? [...current] : [...current, tagId] };
  if (isElement && typeof form.setValues === 'function') form.setValues({ values: next });
  return next;
}
