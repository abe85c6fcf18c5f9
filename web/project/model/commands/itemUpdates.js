// Building and merging items for the create and update commands: tags are
// stored only as a non-empty list, enum variables keep a clean value list.

import { deepCopy, defineOwn, isPlainObject } from '../copy.js';
import { uniqueTrimmedStrings } from '../document.js';

const hasOwn = Object.hasOwn;

/** Sets a copy of `tagIds` on `target` only when it is a non-empty array. */
export function applyTagIds(target, tagIds) {
  if (Array.isArray(tagIds) && tagIds.length > 0) target.tagIds = deepCopy(tagIds);
  return target;
}

/**
 * {id, copy of data}: the new item of most creates (an empty or non-array
 * `tagIds` is not stored).
 */
export function itemFromData(id, data) {
  const item = { id };
  const copy = deepCopy(data);
  for (const key of Object.keys(copy)) {
    if (key === 'tagIds' || key === 'id') continue;
    if (copy[key] !== undefined) defineOwn(item, key, copy[key]);
  }
  return applyTagIds(item, copy.tagIds);
}

/**
 * A deep copy of the item with a deep copy of `data` over it. Given `tagIds`,
 * a non-empty list replaces the tags and an empty list removes the key; a key
 * set to undefined is removed.
 */
export function mergeItemUpdate(currentItem, data) {
  const item = deepCopy(currentItem);
  const copy = deepCopy(data);
  for (const key of Object.keys(copy)) {
    if (key === 'id') continue;
    if (key === 'tagIds') {
      if (Array.isArray(copy.tagIds) && copy.tagIds.length > 0) item.tagIds = copy.tagIds;
      else delete item.tagIds;
      continue;
    }
    if (copy[key] === undefined) delete item[key];
    else defineOwn(item, key, copy[key]);
  }
  return item;
}

/**
 * Makes a string variable an enum (isEnum true, clean enumValues) when the
 * data asks for it or it already was one; otherwise removes both keys.
 */
export function normalizeVariableEnum(item, data) {
  const d = isPlainObject(data) ? data : {};
  const asEnum = item.variableType === 'string' && d.isEnum !== false
    && (d.isEnum === true || hasOwn(d, 'enumValues') || (!hasOwn(d, 'isEnum') && item.isEnum === true));
  if (asEnum) {
    item.isEnum = true;
    item.enumValues = uniqueTrimmedStrings(hasOwn(d, 'enumValues') ? d.enumValues : item.enumValues);
  } else {
    delete item.isEnum;
    delete item.enumValues;
  }
  return item;
}
