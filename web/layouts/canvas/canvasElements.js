// The elements a render pass draws: the edited element tree (with the
// canvas's pending item written over its entry) nested and compiled as the
// game compiles it, evaluated against the preview data by the game's
// template pipeline (preview values are data, never template text), with
// resource references resolved and the preview background put first.
import { compileLayoutElements } from '../../project/model/layoutCompiler.js';
import { buildNestedTreeItems } from '../../project/model/treeDisplay.js';
import { isPlainObject } from '../../project/model/plainValues.js';
import { expandLoops, renderLayoutTemplate } from '../../engine/layoutPipeline.js';
import { resolveLayoutElementResources } from '../../engine/index.js';
import { normalizeLayoutPreviewData } from './previewData.js';

export const BACKGROUND_ID = 'layout-editor-preview-background';

const itemsOf = (collection) => (isPlainObject(collection?.items) ? collection.items : {});
const ownItem = (collection, id) => (typeof id === 'string' && Object.hasOwn(itemsOf(collection), id) ? itemsOf(collection)[id] : undefined);
const positive = (v) => typeof v === 'number' && Number.isFinite(v) && v > 0;

/** The element collection with the pending item written over its entry (a new collection when it is). */
export function withUpdatedItem(elements, updatedItem) {
  const collection = isPlainObject(elements) ? elements : { items: {}, tree: [] };
  if (!isPlainObject(updatedItem) || typeof updatedItem.id !== 'string' || !Object.hasOwn(itemsOf(collection), updatedItem.id)) return collection;
  const { id, ...rest } = updatedItem;
  return { ...collection, items: { ...collection.items, [id]: rest } };
}

/** The sprite drawn behind the layout for the preview's background image, or undefined. */
export function buildPreviewBackgroundElement({ previewData, images, resolution }) {
  const image = ownItem(images, previewData?.backgroundImageId);
  if (!image || image.type !== 'image' || typeof image.fileId !== 'string' || image.fileId === '') return undefined;
  if (!positive(resolution?.width) || !positive(resolution?.height)) return undefined;
  return {
    id: BACKGROUND_ID, type: 'sprite', src: image.fileId, fileType: image.fileType ?? 'image/png',
    x: Math.round(resolution.width / 2), y: Math.round(resolution.height / 2),
    width: positive(image.width) ? image.width : resolution.width, height: positive(image.height) ? image.height : resolution.height,
    anchorX: 0.5, anchorY: 0.5,
  };
}

/**
 * @param {{ layoutState: object, updatedItem?: object, repositoryState: object, previewData?: object, resolution?: object }} o
 * @returns {{ elements: object[], resources: object, compiled: object[] }}
 */
export function buildLayoutCanvasElements({ layoutState, updatedItem, repositoryState, previewData, resolution }) {
  const repo = isPlainObject(repositoryState) ? repositoryState : {};
  const nested = buildNestedTreeItems(withUpdatedItem(layoutState?.elements, updatedItem));
  const { elements: compiled, resources } = compileLayoutElements(
    nested, itemsOf(repo.images), { items: itemsOf(repo.textStyles) }, { items: itemsOf(repo.colors) }, { items: itemsOf(repo.fonts) },
    {
      layoutId: layoutState?.id, layoutType: layoutState?.layoutType, layoutSchemaVersion: layoutState?.layoutSchemaVersion,
      filesData: repo.files, soundsData: repo.sounds, particlesData: repo.particles, spritesheetsData: repo.spritesheets, layoutsData: itemsOf(repo.layouts),
    },
  );
  const data = normalizeLayoutPreviewData(previewData);
  const expanded = expandLoops({ elements: compiled }, data);
  const rendered = renderLayoutTemplate(expanded, data);
  const resolved = resolveLayoutElementResources(rendered, { resources });
  const drawn = Array.isArray(resolved?.elements) ? resolved.elements : [];
  const background = buildPreviewBackgroundElement({ previewData: data, images: repo.images, resolution });
  return { elements: background ? [background, ...drawn] : drawn, resources, compiled };
}
