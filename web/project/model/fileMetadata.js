// Items that point at a file carry a copy of the file's MIME type and size in
// the views derived from the document; these helpers refresh that copy.
import { isPlainObject } from './plainValues.js';

export const FILE_BACKED_ITEM_TYPES = Object.freeze(['image', 'sound', 'video', 'font', 'spritesheet']);
const FILE_BACKED = new Set(FILE_BACKED_ITEM_TYPES);

function fileRecord(item, files) {
  if (!isPlainObject(item) || typeof item.fileId !== 'string' || !isPlainObject(files)) return undefined;
  const map = isPlainObject(files.items) ? files.items : files;
  const record = Object.hasOwn(map, item.fileId) ? map[item.fileId] : undefined;
  return isPlainObject(record) ? record : undefined;
}

/** The MIME type of the file record named by item.fileId. */
export function getItemFileMimeType({ item, files } = {}) {
  return fileRecord(item, files)?.mimeType;
}

/** The size of the file record named by item.fileId. */
export function getItemFileSize({ item, files } = {}) {
  return fileRecord(item, files)?.size;
}

/**
 * The item, or a shallow copy with `fileType` and `fileSize` refreshed from
 * its file record (removed when the record has none).
 */
export function syncItemFileMetadata({ item, files } = {}) {
  return syncAs(item, files, isPlainObject(item) ? item.type : undefined);
}

function syncAs(item, files, type) {
  if (!isPlainObject(item) || !FILE_BACKED.has(type) || !files) return item;
  const record = fileRecord(item, files);
  const mimeType = record?.mimeType;
  const size = record?.size;
  if (item.fileType === mimeType && item.fileSize === size
    && (mimeType !== undefined || !Object.hasOwn(item, 'fileType'))
    && (size !== undefined || !Object.hasOwn(item, 'fileSize'))) return item;
  const next = { ...item };
  if (mimeType === undefined) delete next.fileType; else next.fileType = mimeType;
  if (size === undefined) delete next.fileSize; else next.fileSize = size;
  return next;
}

/**
 * The collection, or a copy in which the items whose metadata changed are
 * replaced. Items whose type is outside `resourceTypes` (when given) are
 * skipped; items without a type are still processed.
 */
export function syncCollectionFileMetadata({ collection, files, resourceTypes } = {}) {
  if (!isPlainObject(collection) || !isPlainObject(collection.items)) return collection;
  const allowed = Array.isArray(resourceTypes) ? new Set(resourceTypes) : null;
  let items = null;
  for (const [id, item] of Object.entries(collection.items)) {
    if (!isPlainObject(item)) continue;
    if (allowed && item.type !== undefined && !allowed.has(item.type)) continue;
    // an item without a type is read as the collection's first resource type
    const type = item.type ?? (allowed ? resourceTypes[0] : undefined);
    const synced = syncAs(item, files, type);
    if (synced !== item) {
      items ??= { ...collection.items };
      items[id] = synced;
    }
  }
  return items ? { ...collection, items } : collection;
}
