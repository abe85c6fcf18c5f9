// What every resource page shares as data: the projectService operation
// names per resource type, the explorer and grid context menus and the
// folder-name form.
import { isPlainObject } from '../../values/values.js';
import { detailOf } from '../../framework/index.js';

// the framework's reader of a handler payload's detail, beside the kit's other helpers
export { detailOf };

const family = (name, plural, { duplicate } = {}) => Object.freeze({
  create: `create${name}`, update: `update${name}`, move: `move${name}`, delete: `delete${plural}`,
  duplicate, idField: `${name[0].toLowerCase()}${name.slice(1)}Id`, deleteField: `${name[0].toLowerCase()}${name.slice(1)}Ids`,
});

/** projectService operation names per resource type. */
export const resourceServiceMethods = Object.freeze({
  images: family('Image', 'Images'),
  spritesheets: family('Spritesheet', 'Spritesheets'),
  sounds: family('Sound', 'Sounds'),
  videos: family('Video', 'Videos'),
  animations: family('Animation', 'Animations', { duplicate: 'duplicateAnimation' }),
  particles: family('Particle', 'Particles'),
  characters: family('Character', 'Characters'),
  fonts: family('Font', 'Fonts'),
  transforms: family('Transform', 'Transforms'),
  colors: family('Color', 'Colors'),
  textStyles: family('TextStyle', 'TextStyles', { duplicate: 'duplicateTextStyle' }),
  variables: family('Variable', 'Variables'),
  controls: Object.freeze({
    create: 'createControlItem', update: 'updateControlItem', move: 'reorderControlItem', delete: 'deleteControlItem',
    duplicate: undefined, idField: 'controlId', deleteField: 'controlIds',
  }),
});

/** The operation names of a resource type; throws for an unknown one. */
export function serviceMethodsFor(resourceType) {
  if (typeof resourceType === 'string' && Object.hasOwn(resourceServiceMethods, resourceType)) return resourceServiceMethods[resourceType];
  throw Object.assign(new Error(`Unknown resource type: ${String(resourceType)}`), { code: 'unknown_resource_type' });
}

const entry = (label, value) => Object.freeze({ label, type: 'item', value });
export const folderContextMenuItems = Object.freeze([entry('New Folder', 'new-child-folder'), entry('Rename', 'rename-item'), entry('Delete', 'delete-item')]);
export const itemContextMenuItems = Object.freeze([entry('Rename', 'rename-item'), entry('Delete', 'delete-item')]);
export const emptyContextMenuItems = Object.freeze([entry('New Folder', 'new-item')]);
export const catalogCenterItemContextMenuItems = Object.freeze([entry('Delete', 'delete-item')]);

/** The media grid's item menu; an empty preview label leaves the preview entry out. */
export function mediaCenterItemContextMenuItems(previewLabel = 'Preview') {
  return [entry('Edit', 'edit-item'), ...(previewLabel ? [entry(previewLabel, 'preview-item')] : []), entry('Delete', 'delete-item')];
}

export const folderNameForm = Object.freeze({
  title: 'Edit Folder',
  fields: Object.freeze([Object.freeze({ name: 'name', type: 'input-text', label: 'Name', required: true })]),
  actions: Object.freeze({ buttons: Object.freeze([Object.freeze({ id: 'submit', variant: 'pr', label: 'Save', validate: true })]) }),
});

export const FOLDER_NAME_REQUIRED = 'Folder name is required.';
export const TAG_NAME_REQUIRED = 'Tag name is required.';
export const DELETE_FAILED = 'Failed to delete resource.';
export const RESOURCE_IN_USE = 'Cannot delete resource, it is currently in use.';
export const FOLDER_IN_USE = 'Cannot delete folder. There are items in use.';
export const MINIMUM_TEXT_STYLE = 'At least one text style must remain.';


/** The item of a collection under an own key only: "__proto__" or "constructor" find nothing. */
export function ownItem(collection, id) {
  const items = isPlainObject(collection) && isPlainObject(collection.items) ? collection.items : undefined;
  if (!items || typeof id !== 'string' || !Object.hasOwn(items, id)) return undefined;
  return isPlainObject(items[id]) ? items[id] : undefined;
}

/** The collection as `items` and `tree`, an empty one when missing. */
export function asCollection(value) {
  return {
    items: isPlainObject(value?.items) ? value.items : {},
    tree: Array.isArray(value?.tree) ? value.tree : [],
  };
}

export const isFailure = (result) => isPlainObject(result) && result.valid === false;
export { isPlainObject };
