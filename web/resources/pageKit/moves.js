// Turns an explorer drop into a repository move: where the dragged item goes
// relative to the row it was dropped on.

const hasId = (v) => typeof v?.id === 'string' && v.id !== '';

/** A folder, or an item that says it takes children. */
export const isDropContainer = (item) => item?.type === 'folder' || item?.dragOptions?.canReceiveChildren === true;

/**
 * @param {{ source?: any, target?: any, position?: string }} detail the explorer's "target-changed" detail
 * @returns {{ itemId: string, parentId: string | null, position: string, positionTargetId?: string } | null}
 */
export function toRepositoryMove(detail) {
  const { source, target, position } = detail ?? {};
  if (!hasId(source) || !hasId(target) || source.id === target.id) return null;
  if (position === 'inside') return isDropContainer(target) ? { itemId: source.id, parentId: target.id, position: 'last' } : null;
  if (position !== 'above' && position !== 'below') return null;
  const parentId = typeof target.parentId === 'string' && target.parentId !== '' ? target.parentId : null;
  return { itemId: source.id, parentId, position: position === 'above' ? 'before' : 'after', positionTargetId: target.id };
}
