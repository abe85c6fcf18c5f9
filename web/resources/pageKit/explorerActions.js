// Explorer action handlers: turn the file explorer's menu actions
// ("file-action") and drops ("target-changed") into projectService commands,
// one factory per kind of tree. Every handler reads its services from the
// deps it is called with and calls `refresh` only after a change went through.
import { generateId } from '../../project/model/ids.js';
import { findFirstTextStyleId } from '../../project/model/textStyleLookup.js';
import { checkItemUsage, checkResourceDeletable, collectDescendantIds, deleteRefusalMessage } from './deleteGuard.js';
import { resolveErrorMessage, showErrorAlert } from './errorAlerts.js';
import { toRepositoryMove } from './moves.js';
import { DELETE_FAILED, RESOURCE_IN_USE, isFailure, isPlainObject, ownItem, serviceMethodsFor } from './serviceMethods.js';
import { lastOfTypeRefusal } from '../../layouts/layouts/layoutRules.js';

const noop = () => {};
const NEW_FOLDER = 'New Folder';
export const TEXT_LIKE_ELEMENT_TYPES = Object.freeze([
  'text', 'text-revealing', 'text-ref-character-name', 'text-revealing-ref-dialogue-content', 'text-ref-choice-item-content',
  'text-ref-save-load-slot-date', 'text-ref-dialogue-line-character-name', 'text-ref-dialogue-line-content',
]);

/** The action of a "file-action" detail: its `value`, else its item's `value`. */
export function explorerActionValue(detail) {
  return detail?.value ?? detail?.item?.value;
}

// Called with the DOM event or with a listener payload that carries it under `_event`.
const detailOf = (event) => {
  const detail = event?._event?.detail ?? event?.detail;
  return isPlainObject(detail) ? detail : {};
};
const nameOf = (detail) => (typeof detail.newName === 'string' && detail.newName.trim() !== '' ? detail.newName : undefined);
const alert = (deps, message, title = 'Error') => Promise.resolve(deps.appService?.showAlert?.({ message, title })).catch(() => {});
const createdId = (result, fallback) => (typeof result === 'string' && result !== '' ? result : fallback);
const newChildFields = (value) => {
  const { action, id, ...fields } = value;
  return fields;
};
const isNewChildItem = (value) => isPlainObject(value) && value.action === 'new-child-item';

/**
 * The shared skeleton: `ops` says how each step is done for one kind of tree.
 * ops: lookup(deps, state, id) → item; create(deps, { id, data, parentId, item? }) → result;
 * rename(deps, id, name); remove(deps, id, item, state) → true when deleted (alerts itself otherwise);
 * duplicate?(deps, id, item) → result; move(deps, move); ready?(deps) → false to stop.
 */
function createExplorerHandlers(ops, refresh) {
  async function handleFileExplorerAction(deps, event) {
    const detail = detailOf(event);
    const value = explorerActionValue(detail);
    if (ops.ready && !ops.ready(deps)) return;
    await deps.projectService.ensureRepository();
    const state = deps.projectService.getState();
    const itemId = typeof detail.itemId === 'string' ? detail.itemId : null;
    const item = itemId === null ? undefined : ops.lookup(deps, state, itemId);

    if (value === 'new-item' || (value === 'new-child-folder' && item)) {
      const id = generateId();
      const parentId = value === 'new-item' ? null : itemId;
      const result = await ops.create(deps, { id, data: { type: 'folder', name: NEW_FOLDER }, parentId, isFolder: true, state });
      if (isFailure(result) || result === false) return;
      await refresh(deps, ops.selectsCreated === false ? {} : { selectedItemId: createdId(result, id) });
      return;
    }
    if (value === 'rename-item-confirmed') {
      const name = nameOf(detail);
      if (!item || name === undefined) return;
      await ops.rename(deps, itemId, name);
      await refresh(deps, {});
      return;
    }
    if (value === 'delete-item') {
      if (!item) return;
      if (await ops.remove(deps, itemId, item, state)) await refresh(deps, { deletedItemId: itemId });
      return;
    }
    if (value === 'duplicate-item') {
      if (!item || item.type === 'folder' || !ops.duplicate) return;
      const result = await ops.duplicate(deps, itemId, item);
      if (result === undefined) return;
      if (isFailure(result)) {
        showErrorAlert(deps.appService, result, ops.duplicateFallback ?? 'Failed to duplicate resource.', 'Error');
        return;
      }
      await refresh(deps, { selectedItemId: createdId(result, undefined) });
      return;
    }
    if (isNewChildItem(value)) {
      const id = generateId();
      // the id travels in the id field; payload rules refuse it inside the data
      const data = newChildFields(value);
      const result = await ops.create(deps, { id, data, parentId: item ? itemId : null, isFolder: false, state });
      if (isFailure(result) || result === false) return;
      await refresh(deps, { selectedItemId: createdId(result, id) });
    }
  }

  async function handleFileExplorerTargetChanged(deps, event) {
    const move = toRepositoryMove(detailOf(event));
    if (!move) return;
    if (ops.ready && !ops.ready(deps)) return;
    await ops.move(deps, move);
    await refresh(deps, {});
  }

  return { handleFileExplorerAction, handleFileExplorerTargetChanged };
}

const placement = ({ parentId, position, positionTargetId }) => ({ parentId, position, ...(positionTargetId ? { positionTargetId } : {}) });

/** Explorer handlers for any type of `resourceServiceMethods`. */
export function createFileExplorerActionHandlers({ resourceType, refresh = noop } = {}) {
  const m = serviceMethodsFor(resourceType);
  const call = (deps, name, args) => deps.projectService[name](args);
  return createExplorerHandlers({
    lookup: (deps, state, id) => ownItem(state?.[resourceType], id),
    create: (deps, { id, data, parentId }) => call(deps, m.create, {
      [m.idField]: id, data, parentId, position: 'last',
      // control items take their name beside the data
      ...(resourceType === 'controls' ? { name: data.name } : {}),
    }),
    rename: (deps, id, name) => call(deps, m.update, { [m.idField]: id, data: { name } }),
    async remove(deps, id, item) {
      const check = await checkResourceDeletable(deps.projectService, resourceType, item, id);
      if (!check.canDelete) {
        await alert(deps, deleteRefusalMessage(check));
        return false;
      }
      const result = await call(deps, m.delete, { [m.deleteField]: [id] });
      if (isFailure(result)) {
        await alert(deps, DELETE_FAILED);
        return false;
      }
      return true;
    },
    duplicate: m.duplicate ? (deps, id) => call(deps, m.duplicate, { [m.idField]: id }) : undefined,
    move: (deps, move) => call(deps, m.move, { [m.idField]: move.itemId, ...placement(move) }),
  }, refresh);
}

/** Explorer handlers of the variables page. */
export function createVariableExplorerActionHandlers({ refresh = noop } = {}) {
  return createFileExplorerActionHandlers({ resourceType: 'variables', refresh });
}

// Layouts and controls: refused while a scene uses the item (or, for a folder, anything below it).
async function usedInScenes(deps, state, collection, id, item) {
  const ids = item?.type === 'folder' ? collectDescendantIds(collection, id).filter((c) => ownItem(collection, c)?.type !== 'folder') : [id];
  for (const one of ids) if ((await checkItemUsage(deps.projectService, state, one, ['scenes'])).isUsed) return true;
  return false;
}

function ownerItemOps({ collection, idField, listField, create, rename, remove, move, duplicate, selectsCreated, refusal = () => undefined }) {
  return {
    selectsCreated,
    lookup: (deps, state, id) => ownItem(state?.[collection], id),
    create: (deps, { id, data, parentId }) => {
      const { name, ...rest } = data;
      return deps.projectService[create]({ [idField]: id, name, parentId, position: 'last', data: rest });
    },
    rename: (deps, id, name) => deps.projectService[rename]({ [idField]: id, name }),
    async remove(deps, id, item, state) {
      if (await usedInScenes(deps, state, state?.[collection], id, item)) {
        await alert(deps, RESOURCE_IN_USE);
        return false;
      }
      const refused = refusal(state?.[collection], id, item);
      if (refused) {
        await Promise.resolve(deps.appService?.showAlert?.({ message: refused })).catch(() => {});
        return false;
      }
      if (isFailure(await deps.projectService[remove]({ [listField]: [id] }))) {
        await alert(deps, DELETE_FAILED);
        return false;
      }
      return true;
    },
    duplicate,
    move: (deps, m) => deps.projectService[move]({ [idField]: m.itemId, ...placement(m) }),
  };
}

/** Explorer handlers of the layouts page. */
export function createLayoutExplorerActionHandlers({ refresh = noop } = {}) {
  const ops = ownerItemOps({
    collection: 'layouts', idField: 'layoutId', listField: 'layoutIds', selectsCreated: false,
    create: 'createLayoutItem', rename: 'renameLayoutItem', remove: 'deleteLayoutItem', move: 'reorderLayoutItem',
    duplicate: (deps, id, item) => (item.type === 'layout' ? deps.projectService.duplicateLayoutItem({ layoutId: id }) : undefined),
    // the last layout of a dialogue or choice type stays, as on the page's cards
    refusal: (layouts, id, item) => lastOfTypeRefusal(layouts, item?.type === 'folder' ? collectDescendantIds(layouts, id) : [id]),
  });
  ops.duplicateFallback = 'Failed to duplicate layout.';
  return createExplorerHandlers(ops, refresh);
}

/** Explorer handlers of the controls page. */
export function createControlExplorerActionHandlers({ refresh = noop } = {}) {
  return createExplorerHandlers(ownerItemOps({
    collection: 'controls', idField: 'controlId', listField: 'controlIds',
    create: 'createControlItem', rename: 'renameControlItem', remove: 'deleteControlItem', move: 'reorderControlItem',
  }), refresh);
}

/** Explorer handlers of the element tree of one layout or control. */
export function createLayoutElementExplorerActionHandlers({ refresh = noop, getLayoutId = () => undefined, getResourceType = () => 'layouts' } = {}) {
  const kind = (deps) => (getResourceType(deps) === 'controls' ? 'controls' : 'layouts');
  const names = (deps) => (kind(deps) === 'controls'
    ? { owner: 'controlId', Name: 'Control', missing: 'Control is missing.' }
    : { owner: 'layoutId', Name: 'Layout', missing: 'Layout is missing.' });
  const ownerId = (deps) => {
    const id = getLayoutId(deps);
    return typeof id === 'string' && id !== '' ? id : undefined;
  };
  const op = (deps, verb, args) => {
    const n = names(deps);
    return deps.projectService[`${verb}${n.Name}Element`]({ [n.owner]: ownerId(deps), ...args });
  };
  return createExplorerHandlers({
    ready(deps) {
      if (ownerId(deps)) return true;
      alert(deps, names(deps).missing);
      return false;
    },
    lookup(deps, state, id) {
      const owner = ownItem(state?.[kind(deps)], ownerId(deps));
      const elements = isPlainObject(owner?.elements) ? owner.elements : {};
      return Object.hasOwn(elements, id) && isPlainObject(elements[id]) ? elements[id] : undefined;
    },
    async create(deps, { id, data, parentId, isFolder, state }) {
      const values = { ...data };
      if (!isFolder && TEXT_LIKE_ELEMENT_TYPES.includes(values.type) && values.textStyleId === undefined) {
        const first = findFirstTextStyleId(state?.textStyles);
        if (first !== undefined) values.textStyleId = first;
      }
      const result = await op(deps, 'create', { elementId: id, data: values, parentId, position: 'last' });
      if (isFailure(result)) {
        console.error('Failed to create layout editor element:', result);
        await alert(deps, resolveErrorMessage(result, 'Failed to create element.'));
      }
      return result;
    },
    rename: (deps, id, name) => op(deps, 'update', { elementId: id, data: { name }, replace: false }),
    async remove(deps, id) {
      const result = await op(deps, 'delete', { elementIds: [id] });
      if (isFailure(result)) {
        await alert(deps, resolveErrorMessage(result, DELETE_FAILED));
        return false;
      }
      return true;
    },
    move: (deps, m) => op(deps, 'move', { elementId: m.itemId, ...placement(m) }),
  }, refresh);
}

/** Explorer handlers of the scene map's folders. */
export function createSceneExplorerActionHandlers({ refresh = noop } = {}) {
  return createExplorerHandlers({
    lookup: (deps, state, id) => (isPlainObject(state?.scenes) && Object.hasOwn(state.scenes, id) ? state.scenes[id] : undefined),
    async create(deps, { id, data, parentId }) {
      const result = await deps.projectService.createSceneItem({ sceneId: id, parentId, position: 'last', data });
      if (isFailure(result)) await alert(deps, resolveErrorMessage(result, 'Failed to create folder.'));
      return result;
    },
    rename: (deps, id, name) => deps.projectService.updateSceneItem({ sceneId: id, data: { name } }),
    async remove(deps, id) {
      const result = await deps.projectService.deleteSceneIfUnused({ sceneId: id });
      if (result?.deleted === true) return true;
      await alert(deps, result?.usage?.isUsed === true ? RESOURCE_IN_USE : DELETE_FAILED);
      return false;
    },
    move: (deps, m) => deps.projectService.reorderSceneItem({ sceneId: m.itemId, ...placement(m) }),
  }, refresh);
}

/** Explorer handlers of the sprites of one character. */
export function createCharacterSpriteExplorerActionHandlers({ refresh = noop, getCharacterId = () => undefined } = {}) {
  const characterId = (deps) => {
    const id = getCharacterId(deps);
    return typeof id === 'string' && id !== '' ? id : undefined;
  };
  const spritesOf = (deps, state) => ownItem(state?.characters, characterId(deps))?.sprites;
  return createExplorerHandlers({
    ready(deps) {
      if (characterId(deps)) return true;
      alert(deps, 'Character is missing.');
      return false;
    },
    lookup: (deps, state, id) => ownItem(spritesOf(deps, state), id),
    create: (deps, { id, data, parentId }) => deps.projectService.createCharacterSpriteItem({
      characterId: characterId(deps), spriteId: id, ...(parentId === null ? {} : { parentId }), position: 'last', data,
    }),
    rename: (deps, id, name) => deps.projectService.updateCharacterSpriteItem({ characterId: characterId(deps), spriteId: id, data: { name } }),
    async remove(deps, id, item, state) {
      const sprites = spritesOf(deps, state);
      const ids = item.type === 'folder' ? collectDescendantIds(sprites, id).filter((c) => ownItem(sprites, c)?.type !== 'folder') : [id];
      for (const one of ids) {
        if ((await checkItemUsage(deps.projectService, state, one, ['scenes', 'layouts'])).isUsed) {
          await alert(deps, RESOURCE_IN_USE);
          return false;
        }
      }
      if (isFailure(await deps.projectService.deleteCharacterSpriteItem({ characterId: characterId(deps), spriteIds: [id] }))) {
        await alert(deps, DELETE_FAILED);
        return false;
      }
      return true;
    },
    move: (deps, m) => deps.projectService.moveCharacterSpriteItem({ characterId: characterId(deps), spriteId: m.itemId, ...placement(m) }),
  }, refresh);
}
