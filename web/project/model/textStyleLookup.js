// Small lookups over the text styles collection shared by the editors and the
// layout compiler (an element without a style falls back to the first one).
import { isPlainObject, itemsOf, treePreorderIds } from './plainValues.js';

const isTextStyle = (item) => isPlainObject(item) && item.type === 'textStyle';

/** The first text style in tree pre-order, else the first in key order. */
export function findFirstTextStyleId(textStyles) {
  const items = itemsOf(textStyles);
  for (const id of treePreorderIds(textStyles?.tree)) if (Object.hasOwn(items, id) && isTextStyle(items[id])) return id;
  return Object.keys(items).find((id) => isTextStyle(items[id]));
}

/** The number of items of type "textStyle". */
export function countTextStyles(textStyles) {
  return Object.values(itemsOf(textStyles)).filter(isTextStyle).length;
}

function findNode(nodes, id) {
  if (!Array.isArray(nodes)) return undefined;
  for (const node of nodes) {
    if (!isPlainObject(node)) continue;
    if (node.id === id) return node;
    const found = findNode(node.children, id);
    if (found) return found;
  }
  return undefined;
}

/** 1 for a text style, the text styles anywhere below a folder, else 0. */
export function countTextStylesUnder(textStyles, id) {
  const items = itemsOf(textStyles);
  const item = typeof id === 'string' && Object.hasOwn(items, id) ? items[id] : undefined;
  if (isTextStyle(item)) return 1;
  if (!isPlainObject(item) || item.type !== 'folder') return 0;
  const node = findNode(textStyles.tree, id);
  if (!node) return 0;
  return treePreorderIds(node.children).filter((childId) => Object.hasOwn(items, childId) && isTextStyle(items[childId])).length;
}
