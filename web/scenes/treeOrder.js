// The order of a repository tree collection ({items, tree}), shared by the
// scene editor's selectors and its draft section.
import { isPlainObject as isObject } from '../values/values.js';

/** Ids of a tree collection in tree order (depth first), then items the tree misses. */
export function treeOrder(collection) {
  const items = isObject(collection) && isObject(collection.items) ? collection.items : {};
  const out = [];
  const seen = new Set();
  const walk = (nodes) => {
    if (!Array.isArray(nodes)) return;
    for (const node of nodes) {
      const id = isObject(node) ? node.id : undefined;
      if (typeof id === 'string' && Object.hasOwn(items, id) && !seen.has(id)) {
        seen.add(id);
        out.push(id);
      }
      walk(node?.children);
    }
  };
  walk(collection?.tree);
  for (const id of Object.keys(items)) if (!seen.has(id)) out.push(id);
  return out;
}
