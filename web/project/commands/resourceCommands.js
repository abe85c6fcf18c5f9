// Resource, layout, control, tag and character sprite commands. The twelve
// resource families share one generated set of create, update, move and
// delete operations; duplicates, tags, layouts, controls and sprites have
// their own. Every command goes to the main partition "m". Operations that
// take file records register the files they name first, in the same step of
// the project's chain, so a refused resource command keeps the files it
// registered (they are part of the project by then).

import { isNonEmptyString as isText, isPlainObject } from '../../values/values.js';
import { createEmptyTreeCollection, deepCopy, findTreeParentId, normalizeLayoutSchemaVersion, remapCollectionIds, resourceCollectionForTagScope } from '../model/index.js';
import { ownItem } from './submitter.js';

const present = (v) => v !== undefined && v !== null;
const copyList = (v) => (Array.isArray(v) ? deepCopy(v) : []);

/** The families with a generic set of operations: prefix, collection, id field, whether they take file records. */
export const RESOURCE_COMMAND_FAMILIES = Object.freeze([
  ['image', 'images', 'imageId', true],
  ['spritesheet', 'spritesheets', 'spritesheetId', true],
  ['sound', 'sounds', 'soundId', true],
  ['video', 'videos', 'videoId', true],
  ['font', 'fonts', 'fontId', true],
  ['animation', 'animations', 'animationId', true],
  ['particle', 'particles', 'particleId', true],
  ['character', 'characters', 'characterId', true],
  ['transform', 'transforms', 'transformId', true],
  ['color', 'colors', 'colorId', false],
  ['textStyle', 'textStyles', 'textStyleId', false],
  ['variable', 'variables', 'variableId', false],
].map(([family, collection, idField, takesFiles]) => Object.freeze({ family, collection, idField, deleteField: `${idField}s`, takesFiles })));

const capitalised = (text) => text[0].toUpperCase() + text.slice(1);
const notFound = (message) => ({ valid: false, error: { code: 'not_found', message } });
const withoutPlacementFields = (item) => {
  const copy = deepCopy(item);
  delete copy.id;
  delete copy.parentId;
  return copy;
};
const parentOf = (collection, id) => findTreeParentId({ nodes: Array.isArray(collection?.tree) ? collection.tree : [], nodeId: id }) ?? null;

/**
 * @param {{ submitter: ReturnType<typeof import('./submitter.js').createCommandSubmitter> }} deps
 */
export function createResourceCommandApi({ submitter }) {
  const s = submitter;
  const serialized = (operation) => (args = {}) => s.runSerialized(() => operation(args ?? {}));
  const idOr = (result, id) => (result.valid ? id : result);
  const partitionOf = (context, collection) => s.resourceTypePartitionFor(context.projectId, collection);

  function submit(context, collection, type, payload) {
    const scope = collection === 'layouts' || collection === 'controls' ? collection : 'resources';
    return s.submitCommandWithContext({ context, scope, type, payload, basePartition: collection ? partitionOf(context, collection) : undefined });
  }

  /** Files first: a failure is returned instead of the command's result. */
  async function withFiles(context, fileRecords, then) {
    const files = await s.ensureFilesExist({ context, fileRecords });
    if (!files.valid) return files;
    return then();
  }

  function placementIn(context, collection, { parentId = null, position = 'last', positionTargetId, index, movingId }) {
    const at = s.resolveResourceIndex({ state: context.state, resourceType: collection, parentId, position, positionTargetId, index, movingId });
    return s.buildPlacementPayload({ parentId, index: at });
  }

  const operations = {};

  // Generic family operations.
  for (const { family, collection, idField, deleteField, takesFiles } of RESOURCE_COMMAND_FAMILIES) {
    const Name = capitalised(family);
    async function create(args) {
      const context = await s.ensureCommandContext();
      const run = async () => {
        const id = present(args[idField]) ? args[idField] : s.createId();
        const payload = { [idField]: id, data: deepCopy(args.data), ...placementIn(context, collection, args) };
        return idOr(await submit(context, collection, `${family}.create`, payload), id);
      };
      return takesFiles ? withFiles(context, args.fileRecords, run) : run();
    }
    async function update(args) {
      const context = await s.ensureCommandContext();
      const run = () => submit(context, collection, `${family}.update`, { [idField]: args[idField], data: deepCopy(args.data) });
      return takesFiles ? withFiles(context, args.fileRecords, run) : run();
    }
    async function move(args) {
      const context = await s.ensureCommandContext();
      return submit(context, collection, `${family}.move`, { [idField]: args[idField], ...placementIn(context, collection, { ...args, movingId: args[idField] }) });
    }
    async function remove(args) {
      const context = await s.ensureCommandContext();
      return submit(context, collection, `${family}.delete`, { [deleteField]: copyList(args[deleteField]) });
    }
    operations[`create${Name}`] = create;
    operations[`update${Name}`] = update;
    operations[`move${Name}`] = move;
    operations[`delete${Name}s`] = remove;
  }

  // Duplicates: the copy keeps every field and lands right after its source.
  function duplicateOf(family, collection, idField, type, message) {
    return async (args) => {
      const context = await s.ensureCommandContext();
      const sourceId = args[idField];
      const item = ownItem(context.state?.[collection], sourceId);
      if (!isPlainObject(item) || item.type !== type) return notFound(message);
      const id = s.createId();
      const placement = placementIn(context, collection, { parentId: parentOf(context.state[collection], sourceId), position: 'after', positionTargetId: sourceId });
      return idOr(await submit(context, collection, `${family}.create`, { [idField]: id, data: withoutPlacementFields(item), ...placement }), id);
    };
  }
  operations.duplicateAnimation = duplicateOf('animation', 'animations', 'animationId', 'animation', 'Animation not found.');
  operations.duplicateTextStyle = duplicateOf('textStyle', 'textStyles', 'textStyleId', 'textStyle', 'Text style not found.');

  // Tags.
  function tagOperation(build) {
    return async (args) => {
      const collection = resourceCollectionForTagScope(args.scopeKey);
      if (!collection) return { valid: false, error: { code: 'unsupported_tag_scope', message: 'Unsupported tag scope.' } };
      const context = await s.ensureCommandContext();
      const [type, payload] = build(args);
      return s.submitCommandWithContext({ context, scope: 'resources', type, payload, basePartition: partitionOf(context, collection) });
    };
  }
  operations.createTag = tagOperation(({ scopeKey, tagId, data }) => ['tag.create', { scopeKey, tagId: present(tagId) ? tagId : s.createId(), data: deepCopy(data) }]);
  operations.updateTag = tagOperation(({ scopeKey, tagId, data }) => ['tag.update', { scopeKey, tagId, data: deepCopy(data) }]);
  operations.deleteTags = tagOperation(({ scopeKey, tagIds }) => ['tag.delete', { scopeKey, tagIds: copyList(tagIds) }]);

  // Layouts and controls: items of their collection plus element commands.
  async function createLayoutWith(context, { layoutId, name, layoutType = 'general', elements, parentId = null, position = 'last', positionTargetId, data = {} }) {
    const id = isText(layoutId) ? layoutId : s.createId();
    const base = isPlainObject(data) ? deepCopy(data) : {};
    const values = { ...base, type: base.type === 'folder' ? 'folder' : 'layout', name };
    if (values.type === 'layout') {
      values.layoutSchemaVersion = present(base.layoutSchemaVersion) ? base.layoutSchemaVersion : 2;
      values.layoutType = layoutType;
      values.elements = present(elements) ? deepCopy(elements) : createEmptyTreeCollection();
    }
    const payload = { layoutId: id, data: values, ...placementIn(context, 'layouts', { parentId, position, positionTargetId }) };
    return idOr(await submit(context, 'layouts', 'layout.create', payload), id);
  }

  operations.createLayoutItem = async (args) => createLayoutWith(await s.ensureCommandContext(), args);

  operations.upgradeLayoutSchemaVersion = async ({ layoutIds, targetSchemaVersion = 2 }) => {
    const context = await s.ensureCommandContext();
    const layouts = context.state?.layouts;
    const ids = Array.isArray(layoutIds) ? layoutIds : Object.keys(isPlainObject(layouts?.items) ? layouts.items : {});
    const candidates = [...new Set(ids)].filter((id) => {
      const item = ownItem(layouts, id);
      return isPlainObject(item) && item.type === 'layout' && normalizeLayoutSchemaVersion(item.layoutSchemaVersion) < targetSchemaVersion;
    });
    if (candidates.length === 0) return { valid: true, migratedCount: 0 };
    const result = await submit(context, 'layouts', 'layout.schema.upgrade', { layoutIds: candidates, targetSchemaVersion });
    return result.valid ? { ...result, migratedCount: candidates.length } : result;
  };

  operations.duplicateLayoutItem = async ({ layoutId }) => {
    const context = await s.ensureCommandContext();
    const item = ownItem(context.state?.layouts, layoutId);
    if (!isPlainObject(item) || item.type !== 'layout') return notFound('Layout not found.');
    const { name, layoutType, elements, ...rest } = withoutPlacementFields(item);
    return createLayoutWith(context, {
      name,
      layoutType: layoutType ?? 'general',
      elements: remapCollectionIds(elements, () => s.createId()),
      data: rest,
      parentId: parentOf(context.state.layouts, layoutId),
      position: 'after',
      positionTargetId: layoutId,
    });
  };

  function ownerOperations(owner, collection, idField) {
    const Name = capitalised(owner);
    const ownerOf = (context, id) => ownItem(context.state?.[collection], id);
    const elementPlacement = (context, args, movingId) => {
      const at = s.resolveLayoutElementIndex({ layout: ownerOf(context, args[idField]), parentId: args.parentId ?? null, position: args.position ?? 'last', positionTargetId: args.positionTargetId, index: args.index, movingId });
      return s.buildPlacementPayload({ parentId: args.parentId ?? null, index: at });
    };
    const element = (context, type, payload) => s.submitCommandWithContext({ context, scope: collection, type, payload });
    return {
      [`rename${Name}Item`]: async (args) => submit(await s.ensureCommandContext(), collection, `${owner}.update`, { [idField]: args[idField], data: { name: args.name } }),
      [`update${Name}Item`]: async (args) => {
        const context = await s.ensureCommandContext();
        return withFiles(context, args.fileRecords ?? [], () => submit(context, collection, `${owner}.update`, { [idField]: args[idField], data: deepCopy(args.data) }));
      },
      [`delete${Name}Item`]: async (args) => submit(await s.ensureCommandContext(), collection, `${owner}.delete`, { [`${idField}s`]: copyList(args[`${idField}s`]) }),
      [`reorder${Name}Item`]: async (args) => {
        const context = await s.ensureCommandContext();
        return submit(context, collection, `${owner}.move`, { [idField]: args[idField], ...placementIn(context, collection, { ...args, movingId: args[idField] }) });
      },
      [`update${Name}Element`]: async (args) => element(await s.ensureCommandContext(), `${owner}.element.update`, {
        [idField]: args[idField], elementId: args.elementId, data: deepCopy(args.data), replace: (args.replace ?? true) === true,
      }),
      [`create${Name}Element`]: async (args) => {
        const context = await s.ensureCommandContext();
        const elementId = isText(args.elementId) ? args.elementId : s.createId();
        const result = await element(context, `${owner}.element.create`, { [idField]: args[idField], elementId, data: deepCopy(args.data), ...elementPlacement(context, args) });
        return idOr(result, elementId);
      },
      [`move${Name}Element`]: async (args) => {
        const context = await s.ensureCommandContext();
        return element(context, `${owner}.element.move`, { [idField]: args[idField], elementId: args.elementId, ...elementPlacement(context, args, args.elementId) });
      },
      [`delete${Name}Element`]: async (args) => element(await s.ensureCommandContext(), `${owner}.element.delete`, { [idField]: args[idField], elementIds: copyList(args.elementIds) }),
    };
  }
  Object.assign(operations, ownerOperations('layout', 'layouts', 'layoutId'), ownerOperations('control', 'controls', 'controlId'));

  operations.createControlItem = async ({ controlId, name, elements, parentId = null, position = 'last', positionTargetId, data = {} }) => {
    const context = await s.ensureCommandContext();
    const id = isText(controlId) ? controlId : s.createId();
    const base = isPlainObject(data) ? deepCopy(data) : {};
    const values = { ...base, type: isText(base.type) ? base.type : 'control', name, elements: present(elements) ? deepCopy(elements) : createEmptyTreeCollection() };
    const payload = { controlId: id, data: values, ...placementIn(context, 'controls', { parentId, position, positionTargetId }) };
    return idOr(await submit(context, 'controls', 'control.create', payload), id);
  };

  // Character sprites: the `sprites` collection of one character.
  const spritePlacement = (context, args, movingId) => {
    const character = ownItem(context.state?.characters, args.characterId);
    const at = s.resolveCharacterSpriteIndex({ character, parentId: args.parentId ?? null, position: args.position ?? 'last', positionTargetId: args.positionTargetId, index: args.index, movingId });
    return s.buildPlacementPayload({ parentId: args.parentId ?? null, index: at });
  };
  operations.createCharacterSpriteItem = async (args) => {
    const context = await s.ensureCommandContext();
    return withFiles(context, args.fileRecords ?? [], async () => {
      const spriteId = isText(args.spriteId) ? args.spriteId : s.createId();
      const payload = { characterId: args.characterId, spriteId, data: deepCopy(args.data), ...spritePlacement(context, args) };
      return idOr(await submit(context, 'characters', 'character.sprite.create', payload), spriteId);
    });
  };
  operations.updateCharacterSpriteItem = async (args) => {
    const context = await s.ensureCommandContext();
    return withFiles(context, args.fileRecords ?? [], () => submit(context, 'characters', 'character.sprite.update', { characterId: args.characterId, spriteId: args.spriteId, data: deepCopy(args.data) }));
  };
  operations.moveCharacterSpriteItem = async (args) => {
    const context = await s.ensureCommandContext();
    return submit(context, 'characters', 'character.sprite.move', { characterId: args.characterId, spriteId: args.spriteId, ...spritePlacement(context, args, args.spriteId) });
  };
  operations.deleteCharacterSpriteItem = async (args) => submit(await s.ensureCommandContext(), 'characters', 'character.sprite.delete', { characterId: args.characterId, spriteIds: copyList(args.spriteIds) });

  return Object.fromEntries(Object.entries(operations).map(([name, operation]) => [name, serialized(operation)]));
}
