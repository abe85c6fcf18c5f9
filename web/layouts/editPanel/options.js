// Option lists of the layout edit panel and its dialogs, built from the
// repository collections: text styles and images that sit in folders (folder
// by folder in tree order), sounds, characters, fragment layouts, the nine
// anchor presets. Labels are author text: `formOptions` escapes them for a
// form definition, which the form renders as a template.
import { isPlainObject } from '../../values/values.js';
import { literal } from '../../project/model/templateText.js';

const itemsOf = (collection) => (isPlainObject(collection?.items) ? collection.items : {});
const treeOf = (collection) => (Array.isArray(collection?.tree) ? collection.tree : []);
const hasText = (v) => typeof v === 'string' && v !== '';

/** The item under an own key, else undefined. */
export function ownItem(collection, id) {
  const items = itemsOf(collection);
  return typeof id === 'string' && Object.hasOwn(items, id) && isPlainObject(items[id]) ? items[id] : undefined;
}

const optionOf = (id, item) => ({ label: hasText(item.name) ? item.name : id, value: id });

/** Options with their labels escaped, for a form definition (the form renders it as a template). */
export const formOptions = (options) => options.map((o) => ({ ...o, label: literal(o.label) }));

/** Items of `type` in tree order (anywhere in the tree). */
export function itemsInTreeOrder(collection, type) {
  const items = itemsOf(collection);
  const out = [];
  const walk = (nodes) => {
    for (const node of nodes) {
      if (!isPlainObject(node) || typeof node.id !== 'string') continue;
      const item = Object.hasOwn(items, node.id) ? items[node.id] : undefined;
      if (isPlainObject(item) && item.type === type) out.push([node.id, item]);
      if (Array.isArray(node.children)) walk(node.children);
    }
  };
  walk(treeOf(collection));
  return out;
}

/** Items of `type` whose parent is a folder, folder by folder in tree order. */
export function itemsInFolders(collection, type) {
  const items = itemsOf(collection);
  const out = [];
  const walk = (nodes) => {
    for (const node of nodes) {
      if (!isPlainObject(node) || typeof node.id !== 'string') continue;
      const item = Object.hasOwn(items, node.id) ? items[node.id] : undefined;
      if (!isPlainObject(item) || item.type !== 'folder') continue;
      const children = Array.isArray(node.children) ? node.children : [];
      for (const child of children) {
        const c = isPlainObject(child) && Object.hasOwn(items, child.id) ? items[child.id] : undefined;
        if (isPlainObject(c) && c.type === type) out.push([child.id, c]);
      }
      walk(children);
    }
  };
  walk(treeOf(collection));
  return out;
}

export const textStyleOptions = (textStyles) => itemsInFolders(textStyles, 'textStyle').map(([id, item]) => optionOf(id, item));
export const folderImageOptions = (images) => itemsInFolders(images, 'image').map(([id, item]) => optionOf(id, item));
export const soundOptions = (sounds) => itemsInTreeOrder(sounds, 'sound').map(([id, item]) => optionOf(id, item));
export const characterOptions = (characters) => itemsInTreeOrder(characters, 'character').map(([id, item]) => optionOf(id, item));

/** The first text style of the project in tree order, else "". */
export const firstTextStyleId = (textStyles) => itemsInTreeOrder(textStyles, 'textStyle')[0]?.[0] ?? '';

/** Layouts marked as fragments by name (else id); the edited layout included when it is one. */
export function fragmentOptions(layouts) {
  const items = itemsOf(layouts);
  return Object.keys(items)
    .filter((id) => isPlainObject(items[id]) && items[id].type === 'layout' && items[id].isFragment === true)
    .map((id) => ({ sort: hasText(items[id].name) ? items[id].name : id, option: optionOf(id, items[id]) }))
    .sort((a, b) => (a.sort < b.sort ? -1 : a.sort > b.sort ? 1 : 0))
    .map((e) => e.option);
}

export const ANCHOR_PRESETS = Object.freeze([
  ['Top Left', 0, 0], ['Top Center', 0.5, 0], ['Top Right', 1, 0],
  ['Center Left', 0, 0.5], ['Center', 0.5, 0.5], ['Center Right', 1, 0.5],
  ['Bottom Left', 0, 1], ['Bottom Center', 0.5, 1], ['Bottom Right', 1, 1],
].map(([label, x, y]) => Object.freeze({ label, x, y })));

/** Select options of the anchor presets; values are {x, y}. */
export const anchorOptions = () => ANCHOR_PRESETS.map((p) => ({ label: p.label, value: { x: p.x, y: p.y } }));

/** The preset matching x and y, else undefined. */
export const anchorPresetOf = (x, y) => ANCHOR_PRESETS.find((p) => p.x === x && p.y === y);

/** The name of an item (else its id, else ""). */
export function nameOf(collection, id) {
  const item = ownItem(collection, id);
  return item && hasText(item.name) ? item.name : typeof id === 'string' ? id : '';
}
