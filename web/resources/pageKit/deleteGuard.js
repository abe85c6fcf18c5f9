// The delete guard: whether a resource (or a folder with everything below it)
// may be deleted without leaving a dangling reference or a project without a
// text style. Usage that includes scenes is asked of projectService (it
// projects scene lines as needed); other targets are read from the given
// domain state through the model's reference index.
import { countTextStyles, countTextStylesUnder } from '../../project/model/textStyleLookup.js';
import { findItemUsage } from '../../project/model/usage.js';
import { DELETE_FAILED, FOLDER_IN_USE, MINIMUM_TEXT_STYLE, RESOURCE_IN_USE, asCollection, isPlainObject, ownItem } from './serviceMethods.js';

const DEFAULT_TARGETS = Object.freeze(['scenes', 'layouts', 'controls']);

/** The places a resource of the type may be referenced from. */
export function usageTargetsFor(resourceType) {
  if (resourceType === 'textStyles') return ['layouts', 'controls'];
  if (resourceType === 'colors' || resourceType === 'fonts') return ['textStyles'];
  return [...DEFAULT_TARGETS];
}

/** Where an item is used: `isUsed` and the usage. */
export async function checkItemUsage(projectService, state, itemId, checkTargets) {
  const targets = Array.isArray(checkTargets) ? checkTargets : [];
  const usage = targets.includes('scenes')
    ? await projectService.checkResourceUsage({ itemId, checkTargets: targets })
    : findItemUsage({ state, itemId, checkTargets: targets });
  return { isUsed: usage?.isUsed === true, usage };
}

/** Ids below a folder, breadth first over `parentId` links. */
export function collectDescendantIds(collection, folderId) {
  const { items } = asCollection(collection);
  const children = new Map();
  for (const [id, item] of Object.entries(items)) {
    const parent = isPlainObject(item) ? item.parentId ?? null : null;
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(id);
  }
  const out = [];
  const seen = new Set([folderId]);
  const queue = [folderId];
  while (queue.length > 0) {
    for (const id of children.get(queue.shift()) ?? []) {
      if (seen.has(id)) continue;
      seen.add(id);
      out.push(id);
      queue.push(id);
    }
  }
  return out;
}

const refuse = (reason, itemId, item, usage) => ({ canDelete: false, reason, itemId, item, ...(usage ? { usage } : {}) });

async function checkOne(projectService, state, resourceType, item, itemId) {
  const collection = state?.[resourceType];
  if (item?.type === 'folder') {
    // A folder holding every text style would leave the project without one.
    if (resourceType === 'textStyles' && countTextStyles(collection) - countTextStylesUnder(collection, itemId) < 1) {
      return refuse('minimum-text-style', itemId, item);
    }
    for (const id of collectDescendantIds(collection, itemId)) {
      const child = ownItem(collection, id);
      if (!child || child.type === 'folder') continue;
      const check = await checkOne(projectService, state, resourceType, child, id);
      if (!check.canDelete) return check;
    }
    return { canDelete: true };
  }
  if (resourceType === 'characters' && item?.type === 'character') {
    const sprites = asCollection(item.sprites);
    for (const [spriteId, sprite] of Object.entries(sprites.items)) {
      if (!isPlainObject(sprite) || sprite.type === 'folder') continue;
      const { isUsed, usage } = await checkItemUsage(projectService, state, spriteId, DEFAULT_TARGETS);
      if (isUsed) return refuse('in-use', itemId, item, usage);
    }
  }
  if (resourceType === 'textStyles' && item?.type === 'textStyle' && countTextStyles(collection) - countTextStylesUnder(collection, itemId) < 1) {
    return refuse('minimum-text-style', itemId, item);
  }
  const { isUsed, usage } = await checkItemUsage(projectService, state, itemId, usageTargetsFor(resourceType));
  return isUsed ? refuse('in-use', itemId, item, usage) : { canDelete: true };
}

/**
 * Whether the item may be deleted, on projectService's current domain state.
 * A refusal names the item it concerns (for a folder: the first refused item below it).
 * @returns {Promise<{ canDelete: true } | { canDelete: false, reason: 'in-use' | 'minimum-text-style', itemId: string, item: any, usage?: any }>}
 */
export async function checkResourceDeletable(projectService, resourceType, item, itemId) {
  return checkOne(projectService, projectService.getState(), resourceType, item, itemId);
}

/** The alert text of a refusal. */
export function deleteRefusalMessage(check) {
  if (check?.reason === 'minimum-text-style') return MINIMUM_TEXT_STYLE;
  if (check?.reason === 'in-use') return check.item?.type === 'folder' ? FOLDER_IN_USE : RESOURCE_IN_USE;
  return DELETE_FAILED;
}

/**
 * The usage check before a delete, asked of projectService for the targets
 * (scenes alone unless given): alerts and answers false when one uses the
 * item, or when asking failed (logged under `logTag`); true when it may go.
 */
export async function passesUsageCheck({ projectService, showAlert, itemId, logTag, checkTargets = ['scenes'] }) {
  let usage;
  try {
    usage = await projectService.checkResourceUsage({ itemId, checkTargets });
  } catch (error) {
    console.error(`[${logTag}] Failed to check usage`, error);
    await showAlert(DELETE_FAILED);
    return false;
  }
  if (usage?.isUsed === true) {
    await showAlert(RESOURCE_IN_USE);
    return false;
  }
  return true;
}
