// The engine's project data: the input of the story engine, of the previews
// and of a release. Layouts and controls are compiled to renderer elements,
// resources are reduced to what playback needs, files are named by id, and
// dialogue references to variables become template placeholders.
//
// Cost: one pass over every collection plus one compile per layout and
// control, all sharing one set of resource maps. Values that need no change
// (atlas data, particle modules, clip maps, actions without references) are
// shared with the document, not copied: the result is read-only.
import { buildNestedTreeItems } from './treeDisplay.js';
import { defineOwn, isNonEmptyString, isPlainObject, itemsOf } from './plainValues.js';
import { requireProjectResolution } from './resolution.js';
import { normalizeLineActions } from './lineActions.js';
import { syncCollectionFileMetadata } from './fileMetadata.js';
import { buildLayoutResourceMaps, compileLayoutElements } from './layoutCompiler.js';
import { resolveParticleTextures } from './particleTextures.js';
import { toEngineTransitionMask } from './masks.js';
import { buildKeyboardActionsMap } from './keyboardBindings.js';
import { escapeTemplateText, variablePlaceholderText } from './templateText.js';
import { mapTree } from './treeMap.js';

export const ENGINE_RESOURCE_KEYS = Object.freeze([
  'images', 'spritesheets', 'videos', 'sounds', 'particles', 'fonts', 'colors', 'textStyles',
  'controls', 'transforms', 'characters', 'layouts', 'animations', 'variables',
]);

const pick = (item, keys) => {
  const out = {};
  for (const key of keys) if (item[key] !== undefined) out[key] = item[key];
  return out;
};

const hasFile = (item) => item.fileId !== undefined && item.fileId !== null && item.fileId !== '';

function synced(collection, files, type) {
  return itemsOf(syncCollectionFileMetadata({ collection, files, resourceTypes: [type] }));
}

function typedEntries(items, type, { untyped = false } = {}) {
  return Object.entries(items).filter(([, item]) => isPlainObject(item) && (item.type === type || (untyped && item.type === undefined)));
}

// ---------------------------------------------------------------- rich text

function variablePlaceholder(segment) {
  const id = typeof segment.reference?.resourceId === 'string' ? segment.reference.resourceId
    : (typeof segment.mention?.id === 'string' ? segment.mention.id : '');
  // an id that a placeholder cannot name stays out rather than become syntax
  return variablePlaceholderText(id) ?? '';
}

function convertSegments(segments) {
  if (!Array.isArray(segments)) return segments;
  let out = null;
  segments.forEach((segment, i) => {
    if (!isPlainObject(segment)) return;
    if (!isPlainObject(segment.reference) && !isPlainObject(segment.mention)) {
      // typed text is content: the engine renders segment texts as templates
      const escaped = typeof segment.text === 'string' ? escapeTemplateText(segment.text) : segment.text;
      if (escaped === segment.text) return;
      out ??= segments.slice();
      out[i] = { ...segment, text: escaped };
      return;
    }
    const { reference, mention, text, ...rest } = segment;
    out ??= segments.slice();
    out[i] = { ...rest, text: variablePlaceholder(segment) };
  });
  return out ?? segments;
}

function convertDialogue(dialogue) {
  if (!isPlainObject(dialogue)) return dialogue;
  let next = dialogue;
  for (const key of ['content', 'initialRevealedContent']) {
    const converted = convertSegments(dialogue[key]);
    if (converted !== dialogue[key]) {
      if (next === dialogue) next = { ...dialogue };
      next[key] = converted;
    }
  }
  if (Array.isArray(dialogue.lines)) {
    let lines = null;
    dialogue.lines.forEach((line, i) => {
      if (!isPlainObject(line)) return;
      const content = convertSegments(line.content);
      if (content !== line.content) {
        lines ??= dialogue.lines.slice();
        lines[i] = { ...line, content };
      }
    });
    if (lines) {
      if (next === dialogue) next = { ...dialogue };
      next.lines = lines;
    }
  }
  return next;
}

/**
 * Dialogue segments naming a variable (by `reference` or `mention`) become
 * "${variables.<id>}" texts and typed texts are escaped so they render as
 * typed, at every depth; unchanged values are shared.
 */
export function convertRichTextActions(value) {
  return mapTree(value, { share: true, exit: (built, key) => (key === 'dialogue' ? convertDialogue(built) : built) });
}

// ---------------------------------------------------------------- resources

function buildImageMap(doc, files) {
  const images = {};
  for (const [id, item] of Object.entries(synced(doc.images, files, 'image'))) {
    if (!isPlainObject(item) || (item.type !== undefined && item.type !== 'image') || !hasFile(item)) continue;
    defineOwn(images, id, pick(item, ['fileId', 'thumbnailFileId', 'fileType', 'fileSize', 'width', 'height']));
  }
  for (const [, character] of typedEntries(itemsOf(doc.characters), 'character')) {
    for (const [id, sprite] of Object.entries(synced(character.sprites, files, 'image'))) {
      if (!isPlainObject(sprite) || (sprite.type !== undefined && sprite.type !== 'image') || !hasFile(sprite)) continue;
      defineOwn(images, id, pick(sprite, ['fileId', 'fileType', 'fileSize', 'width', 'height']));
    }
  }
  return images;
}

function mapOfType(items, type, build, options) {
  const out = {};
  for (const [id, item] of typedEntries(items, type, options)) {
    const entry = build(item, id);
    if (entry !== undefined) defineOwn(out, id, entry);
  }
  return out;
}

function buildResources(doc) {
  const files = isPlainObject(doc.files) ? doc.files : undefined;
  const imageItems = itemsOf(doc.images);
  const images = buildImageMap(doc, files);
  const layoutResources = buildLayoutResourceMaps(images, doc.textStyles, doc.colors, doc.fonts, files);
  const soundItems = synced(doc.sounds, files, 'sound');
  const shared = { resources: layoutResources, soundItems };
  const compileOptions = {
    filesData: files, soundsData: doc.sounds, particlesData: doc.particles, spritesheetsData: doc.spritesheets,
    layoutsData: doc.layouts, sharedResources: shared,
  };
  const compile = (owner, id, extra) => compileLayoutElements(
    buildNestedTreeItems(owner.elements), images, doc.textStyles, doc.colors, doc.fonts, { ...compileOptions, layoutId: id, ...extra },
  ).elements;

  const layouts = mapOfType(itemsOf(doc.layouts), 'layout', (item, id) => ({
    id, name: item.name, layoutType: item.layoutType, isFragment: item.isFragment === true,
    elements: compile(item, id, { layoutType: item.layoutType, layoutSchemaVersion: item.layoutSchemaVersion }),
  }));
  const controls = mapOfType(itemsOf(doc.controls), 'control', (item, id) => ({
    id, name: item.name, keyboard: buildKeyboardActionsMap(item.keyboard), keyup: buildKeyboardActionsMap(item.keyup),
    // controls are never reordered: no schema version
    elements: compile(item, id, {}),
  }));

  return {
    images,
    spritesheets: mapOfType(synced(doc.spritesheets, files, 'spritesheet'), 'spritesheet', (item) => (hasFile(item) && isPlainObject(item.jsonData)
      ? { ...pick(item, ['fileId', 'fileType', 'fileSize']), jsonData: item.jsonData, ...pick(item, ['width', 'height']), animations: item.animations }
      : undefined)),
    videos: mapOfType(synced(doc.videos, files, 'video'), 'video', (item) => (hasFile(item) ? pick(item, ['fileId', 'fileType', 'fileSize', 'width', 'height']) : undefined)),
    sounds: mapOfType(soundItems, 'sound', (item) => (hasFile(item) ? pick(item, ['fileId', 'fileType', 'fileSize']) : undefined)),
    particles: mapOfType(itemsOf(doc.particles), 'particle', (item) => {
      if (!isPlainObject(item.modules)) return undefined;
      const resolved = resolveParticleTextures({ modules: item.modules }, imageItems);
      return { name: item.name, ...pick(item, ['description']), width: item.width, height: item.height, ...pick(item, ['seed']), modules: resolved.modules };
    }),
    fonts: layoutResources.fonts,
    colors: layoutResources.colors,
    textStyles: layoutResources.textStyles,
    controls,
    transforms: mapOfType(itemsOf(doc.transforms), 'transform', (item) => pick(item, ['x', 'y', 'anchorX', 'anchorY', 'scaleX', 'scaleY', 'rotation'])),
    characters: mapOfType(itemsOf(doc.characters), 'character', (item) => ({
      name: item.name, variables: { name: isNonEmptyString(item.name) ? item.name : 'Unnamed Character' },
    })),
    layouts,
    animations: mapOfType(itemsOf(doc.animations), 'animation', (item) => {
      if (!isPlainObject(item.animation)) return undefined;
      const animation = { ...item.animation };
      if (animation.type === 'transition' && animation.mask !== undefined) {
        const mask = toEngineTransitionMask(animation.mask, imageItems);
        if (mask === undefined) delete animation.mask;
        else animation.mask = mask;
      }
      return animation;
    }),
    variables: mapOfType(itemsOf(doc.variables), 'variable', (item) => {
      const { variableType, ...rest } = item;
      return { ...rest, type: variableType };
    }),
  };
}

// ---------------------------------------------------------------- story

/** Ids of the engine layouts whose dialogue is NVL. @param {object} layouts engine `resources.layouts` */
export function nvlLayoutIds(layouts) {
  return new Set(Object.entries(isPlainObject(layouts) ? layouts : {}).filter(([, l]) => l?.layoutType === 'dialogue-nvl').map(([id]) => id));
}

/**
 * One line of the engine's story, converted as the whole story's lines are.
 * @param {string} id
 * @param {object} item the repository's line item ({actions, ...})
 * @param {Set<string>} nvlLayouts from nvlLayoutIds
 */
export function toEngineLine(id, item, nvlLayouts) {
  let actions = convertRichTextActions(normalizeLineActions(isPlainObject(item?.actions) ? item.actions : {}));
  const ui = actions.dialogue?.ui?.resourceId;
  if (typeof ui === 'string' && nvlLayouts.has(ui)) actions = { ...actions, dialogue: { ...actions.dialogue, mode: 'nvl' } };
  return { id, actions };
}

function buildStory(doc, override, layouts) {
  const scenes = {};
  const nvlLayouts = nvlLayoutIds(layouts);
  for (const [sceneId, scene] of typedEntries(itemsOf(doc.scenes), 'scene')) {
    const sectionItems = itemsOf(scene.sections);
    const sections = {};
    for (const [sectionId, section] of Object.entries(sectionItems)) {
      if (!isPlainObject(section)) continue;
      const lineItems = itemsOf(section.lines);
      const lines = [];
      for (const node of Array.isArray(section.lines?.tree) ? section.lines.tree : []) {
        if (!isPlainObject(node) || typeof node.id !== 'string' || !Object.hasOwn(lineItems, node.id)) continue;
        lines.push(toEngineLine(node.id, lineItems[node.id], nvlLayouts));
      }
      const entry = { name: isNonEmptyString(section.name) ? section.name : 'Unnamed Section', lines };
      if (lines.length > 0) entry.initialLineId = lines[0].id;
      defineOwn(sections, sectionId, entry);
    }
    const record = { name: scene.name, sections };
    const first = (Array.isArray(scene.sections?.tree) ? scene.sections.tree : []).find((n) => isPlainObject(n) && typeof n.id === 'string');
    if (first) record.initialSectionId = first.id;
    defineOwn(scenes, sceneId, record);
  }
  const initialSceneId = isNonEmptyString(override) ? override : (doc.story?.initialSceneId ?? null);
  return { initialSceneId, scenes };
}

/**
 * The engine's project data of a repository document.
 * @param {object} repositoryState
 * @param {{initialSceneId?: string}} [options]
 * @throws {Error} when the project resolution is missing or invalid
 */
export function toEngineProjectData(repositoryState, { initialSceneId } = {}) {
  const doc = isPlainObject(repositoryState) ? repositoryState : {};
  const { width, height } = requireProjectResolution(doc.project?.resolution, 'Repository project resolution');
  const built = buildResources(doc);
  const resources = {};
  for (const key of ENGINE_RESOURCE_KEYS) resources[key] = built[key];
  return {
    screen: { width, height, backgroundColor: '#000000' },
    resources,
    story: buildStory(doc, initialSceneId, built.layouts),
  };
}
