// The image selector's groups: the top-level images first (group "_root",
// "Images"), then every image folder with its direct images, filtered by a
// search text over names and descriptions.
import { flattenFolderTree } from '../../../project/model/index.js';
import { isPlainObject as isRecord } from '../../../values/values.js';

const text = (v) => (typeof v === 'string' ? v : '');

export const ROOT_GROUP = Object.freeze({ id: '_root', label: 'Images' });

function topLevelImages(collection) {
  const items = isRecord(collection?.items) ? collection.items : {};
  const tree = Array.isArray(collection?.tree) ? collection.tree : [];
  return tree
    .map((node) => (isRecord(node) && typeof node.id === 'string' && Object.hasOwn(items, node.id) ? { ...items[node.id], id: node.id } : null))
    .filter((item) => isRecord(item) && item.type === 'image');
}

const matches = (image, query) => query === '' || text(image.name).toLowerCase().includes(query) || text(image.description).toLowerCase().includes(query);

/**
 * @param {{items?: object, tree?: object[]}} collection the repository's images
 * @param {string} [searchQuery]
 * @returns {Array<{id: string, label: string, images: object[]}>}
 */
export function imageGroups(collection, searchQuery) {
  const query = typeof searchQuery === 'string' ? searchQuery.trim().toLowerCase() : '';
  const root = topLevelImages(collection);
  const groups = [];
  if (root.length > 0) groups.push({ id: ROOT_GROUP.id, label: ROOT_GROUP.label, images: root.filter((i) => matches(i, query)), always: false });
  for (const folder of flattenFolderTree(collection ?? {})) {
    const images = (folder.children ?? []).filter((c) => c.type === 'image');
    groups.push({ id: folder.id, label: text(folder.fullLabel) || text(folder.name), images: images.filter((i) => matches(i, query)), always: true });
  }
  return groups
    .filter((g) => g.images.length > 0 || (query === '' && g.always))
    .map(({ id, label, images }) => ({ id, label, images }));
}
