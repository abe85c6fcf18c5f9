// Plain rules of the images page: the accepted endings, the messages, the
// cards and detail fields of an image, and the full image preview's order,
// steps and keys.
import { formatFileSize } from '../../views/shared/mediaHelpers.js';

export const IMAGE_ENDINGS = Object.freeze(['.jpg', '.jpeg', '.png', '.webp']);
export const IMAGE_ACCEPT = IMAGE_ENDINGS.join(',');
export const MESSAGES = Object.freeze({
  unsupported: 'Only JPG/JPEG, PNG, and WEBP images are supported.',
  selectFiles: 'Failed to select files.',
  selectFile: 'Failed to select file.',
  uploadImage: 'Failed to upload image.',
  createImage: 'Failed to create image.',
  uploadImages: 'Failed to upload images.',
  nameRequired: 'Image name is required.',
  updateImage: 'Failed to update image.',
  updateTags: 'Failed to update image tags.',
  inUse: 'Cannot delete resource, it is currently in use.',
  deleteFailed: 'Failed to delete resource.',
});

/** Whether every file name ends in an image ending (case-insensitive). The file service still decides what a file is. */
export const allImageNames = (files) => Array.from(files ?? []).every((f) => {
  const name = typeof f?.name === 'string' ? f.name.toLowerCase() : '';
  return IMAGE_ENDINGS.some((e) => name.endsWith(e));
});

const whole = (v) => (Number.isFinite(Number(v)) && Number(v) > 0 ? Math.round(Number(v)) : undefined);

/** The grid card of an image item. */
export function imageCard(item) {
  const w = whole(item?.width);
  const h = whole(item?.height);
  return {
    id: item.id,
    name: item.name ?? '',
    cardKind: 'image',
    previewFileId: item.thumbnailFileId || item.fileId,
    ...(w && h ? { previewAspectRatio: `${w} / ${h}` } : {}),
    tagIds: item.tagIds,
    description: item.description,
  };
}

/** The placeholder card of a pending upload. */
export const pendingCard = (p) => ({ id: p.id, name: p.name ?? '', cardKind: 'image', isProcessing: true, isInteractive: false });

/** The detail fields of an image, in order. */
export function imageDetailFields(item) {
  const w = item?.width;
  const h = item?.height;
  const has = (v) => v !== undefined && v !== null && v !== '';
  return [
    { type: 'slot', slot: 'image-file-id' },
    { type: 'description', value: item?.description ?? '' },
    { type: 'slot', slot: 'image-tags', label: 'Tags' },
    { type: 'text', label: 'File Type', value: item?.fileType ?? '' },
    { type: 'text', label: 'File Size', value: formatFileSize(item?.fileSize) },
    { type: 'text', label: 'Dimensions', value: has(w) && has(h) ? `${w} × ${h}` : '' },
  ];
}

/** The ids of the image cards shown in the grid, in display order. */
export function previewOrder(groups) {
  const out = [];
  for (const g of Array.isArray(groups) ? groups : []) {
    for (const c of Array.isArray(g?.children) ? g.children : []) if (c?.cardKind === 'image' && c.isProcessing !== true && c.isInteractive !== false) out.push(c.id);
  }
  return out;
}

/**
 * The item a preview step lands on, or undefined when it goes nowhere. From an
 * item outside the order, forward goes to the first and back to the last; one
 * step past an end does nothing; ten steps stop at the ends.
 */
export function stepPreview(order, currentId, step) {
  if (order.length === 0 || !Number.isInteger(step) || step === 0) return undefined;
  const at = order.indexOf(currentId);
  if (at < 0) return step > 0 ? order[0] : order[order.length - 1];
  if (Math.abs(step) === 1) {
    const next = at + step;
    return next >= 0 && next < order.length ? order[next] : undefined;
  }
  const next = Math.max(0, Math.min(order.length - 1, at + step));
  return next === at ? undefined : order[next];
}

/**
 * What a key on the preview asks for: "close", a step (±1, ±10) or nothing.
 * @param {{ key: string, ctrlKey?: boolean, altKey?: boolean, metaKey?: boolean }} event
 */
export function previewKeyAction(event) {
  const key = event?.key;
  if (key === 'Escape' || key === 'Enter') return 'close';
  if (key === 'ArrowDown' || key === 'ArrowRight') return 1;
  if (key === 'ArrowUp' || key === 'ArrowLeft') return -1;
  if (event?.altKey || event?.metaKey) return undefined;
  if (event?.ctrlKey) return key === 'd' ? 10 : key === 'u' ? -10 : undefined;
  if (key === 'j' || key === 'J' || key === 'l' || key === 'L') return 1;
  if (key === 'k' || key === 'K' || key === 'h' || key === 'H') return -1;
  return undefined;
}
