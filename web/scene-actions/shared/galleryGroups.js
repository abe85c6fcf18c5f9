// The cards of a picking gallery grouped the way the gallery shows them:
// the loose top-level items first, under the tab's label, then one group per
// folder. Search is a plain lower-cased substring test on name and description.
import { flattenFolderTree, flattenTreeCollection } from '../../project/model/treeDisplay.js';

const isPlain = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

/** The query as it is compared: trimmed and lower-cased. */
export const normalizeQuery = (query) => (typeof query === 'string' ? query.trim().toLowerCase() : '');

/** True when the item's name or description contains the (normalised) query. */
export function matchesQuery(item, query) {
  const q = normalizeQuery(query);
  if (q === '') return true;
  const text = (v) => (typeof v === 'string' ? v.toLowerCase() : '');
  return text(item?.name).includes(q) || text(item?.description).includes(q);
}

/**
 * @param {unknown} collection a collection with items and tree
 * @param {object} o
 * @param {string} o.rootLabel label of the group of loose items
 * @param {string} [o.rootId] id of that group ("_root")
 * @param {boolean} [o.rootAsFolder] the loose group is a folder the explorer lists ("Ungrouped")
 * @param {(item: object) => boolean} [o.filter] which items are cards at all
 * @param {string} [o.query]
 * @param {boolean} [o.hideEmpty] also hide empty groups without a query
 * @returns {Array<{id: string, label: string, items: object[], root: boolean}>}
 */
export function galleryGroups(collection, o) {
  const filter = o.filter ?? ((item) => item.type !== 'folder');
  const q = normalizeQuery(o.query);
  const keep = (item) => isPlain(item) && item.type !== 'folder' && filter(item) && matchesQuery(item, q);
  const loose = flattenTreeCollection(collection).filter((e) => e.parentId === null && e.type !== 'folder');
  const groups = [{ id: o.rootId ?? '_root', label: o.rootLabel, items: loose.filter(keep), root: true }];
  for (const folder of flattenFolderTree(collection)) {
    groups.push({ id: folder.id, label: folder.fullLabel, items: folder.children.filter(keep), root: false });
  }
  const hide = q !== '' || o.hideEmpty === true;
  return groups.filter((g) => g.items.length > 0 || (!hide && !g.root));
}

/** Explorer entries {id, name, type} for the groups (the explorer shows `name`): folders and their items, ids prefixed as given. */
export function explorerEntries(groups, { prefix = '' } = {}) {
  const out = [];
  for (const g of groups) {
    out.push({ id: g.id, name: g.label, type: 'folder', _level: 0 });
    for (const item of g.items) out.push({ id: `${prefix}${item.id}`, name: typeof item.name === 'string' ? item.name : item.id, type: 'file', _level: 1 });
  }
  return out;
}
