// Who uses an item, and what a finished game uses.
//
// Both questions walk values generically: any key of a fixed list holding a
// text is read as a reference, wherever it stands. The usage index answers the
// editor before it deletes something; the used-resource collection and the
// pruning reduce a document to what the player can reach from the start of
// the story, for a release.
import { defineOwn, isNonEmptyString, isPlainObject, itemsOf, orderedItemIds, treePreorderIds } from './plainValues.js';
import { collectMaskImageIds } from './masks.js';
import { collectParticleTextureImageIds } from './particleTextures.js';
import { findFirstTextStyleId } from './textStyleLookup.js';
import { TEXT_ELEMENT_TYPES } from './elementCatalogue.js';

const SCENE_KEYS = Object.freeze(['resourceId', 'transformId', 'sceneId', 'sectionId', 'characterId', 'animation', 'layoutId', 'guiId', 'bgmId', 'sfxId', 'variableId']);
const LAYOUT_KEYS = Object.freeze(['resourceId', 'layoutId', 'fragmentLayoutId', 'particleId', 'sceneId', 'sectionId', 'variableId', 'imageId',
  'hoverSoundId', 'clickSoundId', 'hoverImageId', 'clickImageId', 'thumbImageId', 'barImageId', 'hoverThumbImageId', 'hoverBarImageId',
  'textStyleId', 'hoverTextStyleId', 'clickTextStyleId', 'fontFileId']);
const TEXT_STYLE_KEYS = Object.freeze(['colorId', 'strokeColorId', 'fontId']);

/** Reference keys by the place searched. */
export const USAGE_REFERENCE_KEYS_BY_PLACE = Object.freeze({ scenes: SCENE_KEYS, layouts: LAYOUT_KEYS, controls: LAYOUT_KEYS, textStyles: TEXT_STYLE_KEYS });
export const USAGE_REFERENCE_KEYS = Object.freeze([...new Set([...SCENE_KEYS, ...LAYOUT_KEYS, ...TEXT_STYLE_KEYS])]);

const IMAGE_KINDS = ['images'];
export const REFERENCE_KEY_KINDS = Object.freeze({
  resourceId: Object.freeze(['controls', 'layouts', 'images', 'spritesheets', 'videos', 'sounds', 'particles', 'animations', 'transforms', 'characters', 'textStyles', 'colors', 'fonts', 'variables', 'sprites']),
  transformId: Object.freeze(['transforms']),
  characterId: Object.freeze(['characters']),
  animation: Object.freeze(['animations']),
  layoutId: Object.freeze(['layouts']),
  fragmentLayoutId: Object.freeze(['layouts']),
  bgmId: Object.freeze(['sounds']),
  sfxId: Object.freeze(['sounds']),
  hoverSoundId: Object.freeze(['sounds']),
  clickSoundId: Object.freeze(['sounds']),
  variableId: Object.freeze(['variables']),
  ...Object.fromEntries(['imageId', 'hoverImageId', 'clickImageId', 'thumbImageId', 'barImageId', 'hoverThumbImageId', 'hoverBarImageId'].map((k) => [k, Object.freeze(IMAGE_KINDS)])),
  particleId: Object.freeze(['particles']),
  textStyleId: Object.freeze(['textStyles']),
  hoverTextStyleId: Object.freeze(['textStyles']),
  clickTextStyleId: Object.freeze(['textStyles']),
  colorId: Object.freeze(['colors']),
  strokeColorId: Object.freeze(['colors']),
  fontId: Object.freeze(['fonts']),
  fontFileId: Object.freeze(['fonts']),
});

const KIND_TYPES = Object.freeze({
  images: 'image', spritesheets: 'spritesheet', videos: 'video', sounds: 'sound', particles: 'particle', animations: 'animation',
  transforms: 'transform', characters: 'character', fonts: 'font', colors: 'color', textStyles: 'textStyle', layouts: 'layout',
  controls: 'control', variables: 'variable',
});
// The engine also takes a plain text under `animations` as an animation id.
const isAnimationReference = (key, entry) => typeof entry === 'string' && (key === 'animation' || key === 'animations');
// Jumps that lead to another scene: a transition names a scene or a section,
// a jump to a line names its section.
const JUMP_KEYS = new Set(['sectionTransition', 'resetStoryAtSection', 'jumpToLine']);
// Editor-only settings of a layout or control (the preview's sample data).
const withoutEditorPreview = (owner) => {
  if (!isPlainObject(owner) || !Object.hasOwn(owner, 'preview')) return owner;
  const { preview, ...rest } = owner;
  return rest;
};

/** The fifteen kinds a reference can point at. */
export const USAGE_KINDS = Object.freeze([...Object.keys(KIND_TYPES), 'sprites']);

/** Calls visit(key, value, holder) for every entry at every depth. */
function walkEntries(value, visit, skipKey) {
  const stack = [value];
  while (stack.length > 0) {
    const node = stack.pop();
    if (Array.isArray(node)) {
      for (let i = node.length - 1; i >= 0; i -= 1) stack.push(node[i]);
    } else if (isPlainObject(node)) {
      const keys = Object.keys(node).filter((key) => key !== skipKey);
      for (const key of keys) visit(key, node[key], node);
      for (let i = keys.length - 1; i >= 0; i -= 1) stack.push(node[keys[i]]);
    }
  }
}

/**
 * The ids of every kind, the kinds of every id, and the owners and files of
 * character sprites.
 * @param {object} state repository document
 */
export function buildResourceIndex(state) {
  const index = { byId: new Map(), spriteOwnerById: new Map(), spriteFileById: new Map() };
  const note = (kind, id) => {
    index[kind].add(id);
    if (!index.byId.has(id)) index.byId.set(id, []);
    if (!index.byId.get(id).includes(kind)) index.byId.get(id).push(kind);
  };
  for (const kind of USAGE_KINDS) index[kind] = new Set();
  for (const [kind, type] of Object.entries(KIND_TYPES)) {
    for (const [id, item] of Object.entries(itemsOf(state?.[kind]))) if (isPlainObject(item) && item.type === type) note(kind, id);
  }
  for (const [characterId, character] of Object.entries(itemsOf(state?.characters))) {
    if (!isPlainObject(character) || character.type !== 'character') continue;
    for (const [spriteId, sprite] of Object.entries(itemsOf(character.sprites))) {
      if (!isPlainObject(sprite) || sprite.type === 'folder') continue;
      note('sprites', spriteId);
      index.spriteOwnerById.set(spriteId, characterId);
      if (sprite.fileId !== undefined) index.spriteFileById.set(spriteId, sprite.fileId);
    }
  }
  return index;
}

// ---------------------------------------------------------------- item usage

/**
 * Where an item is referenced in a domain state.
 * @param {{state: object, itemId: string, checkTargets: string[]}} options
 * @returns {{inProps: Record<string, {property: string}[]>, isUsed: boolean, count: number}}
 */
export function findItemUsage({ state, itemId, checkTargets } = {}) {
  const targets = new Set(Array.isArray(checkTargets) ? checkTargets : []);
  const inProps = {};
  const add = (place, property) => (inProps[place] ??= []).push({ property });
  const animationIds = new Set();
  const particleIds = new Set();
  const search = (place, value, keys) => {
    const wanted = new Set(keys);
    walkEntries(value, (key, entry) => {
      if (typeof entry !== 'string') return;
      if ((wanted.has(key) || (key === 'animations' && wanted.has('animation'))) && entry === itemId) add(place, key);
      if (isAnimationReference(key, entry)) animationIds.add(entry);
      if (key === 'particleId') particleIds.add(entry);
    });
  };
  if (targets.has('scenes')) {
    search('scenes', state?.scenes, SCENE_KEYS);
    search('sections', state?.sections, SCENE_KEYS);
    search('lines', state?.lines, SCENE_KEYS);
  }
  for (const place of ['layouts', 'controls', 'textStyles']) {
    if (targets.has(place)) search(place, state?.[place], USAGE_REFERENCE_KEYS_BY_PLACE[place]);
  }
  const images = itemsOf(state?.images);
  const animations = itemsOf(state?.animations);
  for (const id of animationIds) {
    const animation = Object.hasOwn(animations, id) ? animations[id]?.animation : undefined;
    if (!isPlainObject(animation)) continue;
    let direct = 0;
    walkEntries(animation, (key, entry) => {
      if (key === 'imageId' && entry === itemId) {
        add('animations', 'imageId');
        direct += 1;
      }
    }, 'mask');
    if (direct === 0 && collectMaskImageIds(animation.mask, images).includes(itemId)) add('animations', 'mask');
  }
  const particles = itemsOf(state?.particles);
  for (const id of particleIds) {
    const particle = Object.hasOwn(particles, id) ? particles[id] : undefined;
    if (isPlainObject(particle) && particle.type === 'particle' && collectParticleTextureImageIds(particle, images).includes(itemId)) {
      add('particles', 'modules.appearance.texture');
    }
  }
  const count = Object.values(inProps).reduce((total, list) => total + list.length, 0);
  return { inProps, isUsed: count > 0, count };
}

// ---------------------------------------------------------------- used resources

function firstSectionId(scene) {
  const items = itemsOf(scene?.sections);
  return treePreorderIds(scene?.sections?.tree).find((id) => Object.hasOwn(items, id));
}

function storyPhase(doc) {
  const scenes = itemsOf(doc.scenes);
  const isScene = (id) => typeof id === 'string' && Object.hasOwn(scenes, id) && scenes[id]?.type === 'scene';
  const sceneOfSection = new Map();
  for (const [sceneId, scene] of Object.entries(scenes)) {
    if (isScene(sceneId)) for (const sectionId of Object.keys(itemsOf(scene.sections))) if (!sceneOfSection.has(sectionId)) sceneOfSection.set(sectionId, sceneId);
  }
  const stored = doc.story?.initialSceneId;
  const start = isScene(stored) ? stored : treePreorderIds(doc.scenes?.tree).find(isScene);
  const marked = { scenes: new Set(), sections: new Set(), lines: new Set() };
  if (start === undefined) return { initialSceneId: null, ...marked };
  const layouts = itemsOf(doc.layouts);
  const controls = itemsOf(doc.controls);
  const visits = [[start, undefined]];
  const visited = new Set();
  const owners = [];
  const seenOwners = new Set();
  const follow = (value) => {
    walkEntries(value, (key, entry) => {
      if (JUMP_KEYS.has(key) && isPlainObject(entry)) {
        const sceneId = isScene(entry.sceneId) ? entry.sceneId : sceneOfSection.get(entry.sectionId);
        if (sceneId !== undefined) visits.push([sceneId, entry.sectionId]);
      }
      if (USAGE_KEY_SET.has(key) && typeof entry === 'string') {
        for (const [kind, map] of [['layouts', layouts], ['controls', controls]]) {
          const owner = Object.hasOwn(map, entry) ? map[entry] : undefined;
          const type = kind === 'layouts' ? 'layout' : 'control';
          const ownerKey = kind + ':' + entry;
          if (isPlainObject(owner) && owner.type === type && !seenOwners.has(ownerKey)) {
            seenOwners.add(ownerKey);
            owners.push(owner);
          }
        }
      }
    });
  };
  while (visits.length > 0 || owners.length > 0) {
    if (visits.length > 0) {
      const [sceneId, wanted] = visits.shift();
      const scene = scenes[sceneId];
      const sectionItems = itemsOf(scene.sections);
      const sectionId = typeof wanted === 'string' && Object.hasOwn(sectionItems, wanted) ? wanted : firstSectionId(scene);
      const key = sceneId + '\u0000' + (sectionId ?? '');
      if (visited.has(key)) continue;
      visited.add(key);
      marked.scenes.add(sceneId);
      if (sectionId === undefined) continue;
      marked.sections.add(sectionId);
      const section = sectionItems[sectionId];
      const lineItems = itemsOf(section?.lines);
      for (const lineId of orderedItemIds(section?.lines)) {
        marked.lines.add(lineId);
        follow(lineItems[lineId]?.actions);
      }
    } else {
      follow(withoutEditorPreview(owners.shift()));
    }
  }
  return { initialSceneId: start, ...marked };
}

const USAGE_KEY_SET = new Set(USAGE_REFERENCE_KEYS);
const TEXT_TYPES = new Set(TEXT_ELEMENT_TYPES);

function resourcePhase(doc, story) {
  const index = buildResourceIndex(doc);
  const marked = Object.fromEntries(USAGE_KINDS.map((kind) => [kind, new Set()]));
  const queue = [];
  const mark = (kind, id) => {
    if (!index[kind].has(id) || marked[kind].has(id)) return;
    marked[kind].add(id);
    queue.push([kind, id]);
    if (kind === 'sprites') mark('characters', index.spriteOwnerById.get(id));
  };
  const markReference = (key, id) => {
    const kinds = (Object.hasOwn(REFERENCE_KEY_KINDS, key) ? REFERENCE_KEY_KINDS[key] : []).filter((kind) => index[kind].has(id));
    for (const kind of kinds.length > 0 ? kinds : (index.byId.get(id) ?? [])) mark(kind, id);
  };
  const walkReferences = (value, skipKey) => walkEntries(value, (key, entry) => {
    if (USAGE_KEY_SET.has(key) && typeof entry === 'string') markReference(key, entry);
    if (key === 'animations' && typeof entry === 'string') mark('animations', entry);
    // a dialogue mention shows a variable's value, so that variable is used too
    if (key === 'mention' && typeof entry?.id === 'string') mark('variables', entry.id);
  }, skipKey);
  const firstStyle = findFirstTextStyleId(doc.textStyles);
  const textStyles = itemsOf(doc.textStyles);

  const scenes = itemsOf(doc.scenes);
  for (const sceneId of story.scenes) {
    const scene = isPlainObject(scenes[sceneId]) ? scenes[sceneId] : {};
    const { sections, ...sceneFields } = scene;
    walkReferences(sceneFields);
    for (const [sectionId, section] of Object.entries(itemsOf(sections))) {
      if (!story.sections.has(sectionId) || !isPlainObject(section)) continue;
      const { lines, ...sectionFields } = section;
      walkReferences(sectionFields);
      for (const [lineId, line] of Object.entries(itemsOf(lines))) if (story.lines.has(lineId)) walkReferences(line);
    }
  }
  const images = itemsOf(doc.images);
  while (queue.length > 0) {
    const [kind, id] = queue.shift();
    const item = kind === 'sprites' ? undefined : itemsOf(doc[kind])[id];
    if (kind === 'layouts' || kind === 'controls') {
      walkReferences(withoutEditorPreview(item));
      // a text without its own style is drawn with the project's first one
      for (const element of Object.values(itemsOf(item?.elements))) {
        if (!isPlainObject(element) || !TEXT_TYPES.has(element.type) || firstStyle === undefined) continue;
        const named = (id) => typeof id === 'string' && Object.hasOwn(textStyles, id);
        const fallsBack = !named(element.textStyleId)
          || (element.hoverTextStyleId !== undefined && !named(element.hoverTextStyleId))
          || (element.clickTextStyleId !== undefined && !named(element.clickTextStyleId));
        if (fallsBack) mark('textStyles', firstStyle);
      }
    } else if (kind === 'particles') {
      for (const imageId of collectParticleTextureImageIds(item, images)) mark('images', imageId);
    } else if (kind === 'textStyles') {
      walkReferences(item);
    } else if (kind === 'characters') {
      for (const [spriteId, sprite] of Object.entries(itemsOf(item?.sprites))) if (isPlainObject(sprite) && sprite.type !== 'folder') mark('sprites', spriteId);
    } else if (kind === 'animations' && isPlainObject(item?.animation)) {
      walkReferences(item.animation);
      for (const imageId of collectMaskImageIds(item.animation.mask, images)) mark('images', imageId);
    }
  }
  const fileIds = [];
  const seenFiles = new Set();
  const addFile = (fileId) => {
    if (isNonEmptyString(fileId) && !seenFiles.has(fileId)) {
      seenFiles.add(fileId);
      fileIds.push(fileId);
    }
  };
  for (const kind of ['images', 'spritesheets', 'videos', 'sounds', 'fonts']) {
    const items = itemsOf(doc[kind]);
    for (const id of marked[kind]) addFile(items[id]?.fileId);
  }
  for (const id of marked.sprites) addFile(index.spriteFileById.get(id));
  return { usedIds: Object.fromEntries(USAGE_KINDS.map((kind) => [kind, [...marked[kind]]])), fileIds };
}

/**
 * What the finished game uses: the reachable scenes, sections and lines, the
 * resources they need and the files of those resources.
 * @param {object} repositoryState
 */
export function collectUsedResourceIds(repositoryState) {
  const doc = isPlainObject(repositoryState) ? repositoryState : {};
  const story = storyPhase(doc);
  const { usedIds, fileIds } = resourcePhase(doc, story);
  return {
    story: { initialSceneId: story.initialSceneId, sceneIds: [...story.scenes], sectionIds: [...story.sections], lineIds: [...story.lines] },
    usedIds,
    resources: usedIds,
    fileIds,
  };
}

// ---------------------------------------------------------------- pruning

/**
 * The collection with only the kept items and the folders above them.
 * @param {{items: object, tree: any[]}} collection
 * @param {Iterable<string>} keepIds
 */
export function pruneCollection(collection, keepIds) {
  const items = itemsOf(collection);
  const retain = new Set([...(keepIds ?? [])].filter(isNonEmptyString));
  const inTree = new Set();
  const prune = (nodes) => {
    const out = [];
    for (const node of Array.isArray(nodes) ? nodes : []) {
      if (!isPlainObject(node) || typeof node.id !== 'string') continue;
      const children = prune(node.children);
      if (!retain.has(node.id) && children.length === 0) continue;
      inTree.add(node.id);
      const next = { ...node };
      if (children.length > 0) next.children = children;
      else delete next.children;
      out.push(next);
    }
    return out;
  };
  const tree = prune(collection?.tree);
  const kept = {};
  for (const id of inTree) if (Object.hasOwn(items, id)) defineOwn(kept, id, items[id]);
  for (const id of retain) {
    if (!Object.hasOwn(items, id) || Object.hasOwn(kept, id)) continue;
    defineOwn(kept, id, items[id]);
    tree.push({ id });
  }
  return { ...(isPlainObject(collection) ? collection : {}), items: kept, tree };
}

function pruneScenes(scenes, usage) {
  const items = itemsOf(scenes);
  const sceneIds = new Set(usage.story?.sceneIds ?? []);
  const sectionIds = new Set(usage.story?.sectionIds ?? []);
  const lineIds = new Set(usage.story?.lineIds ?? []);
  const folders = Object.keys(items).filter((id) => items[id]?.type === 'folder');
  const pruned = pruneCollection(scenes, [...sceneIds, ...folders]);
  const out = {};
  for (const [id, scene] of Object.entries(pruned.items)) {
    if (!isPlainObject(scene) || scene.type === 'folder' || !isPlainObject(scene.sections)) {
      defineOwn(out, id, scene);
      continue;
    }
    const sections = pruneCollection(scene.sections, [...Object.keys(itemsOf(scene.sections))].filter((s) => sectionIds.has(s)));
    const sectionItems = {};
    for (const [sectionId, section] of Object.entries(sections.items)) {
      defineOwn(sectionItems, sectionId, isPlainObject(section?.lines)
        ? { ...section, lines: pruneCollection(section.lines, Object.keys(itemsOf(section.lines)).filter((l) => lineIds.has(l))) }
        : section);
    }
    defineOwn(out, id, { ...scene, sections: { ...sections, items: sectionItems } });
  }
  return { ...pruned, items: out };
}

const PRUNED_KINDS = ['images', 'spritesheets', 'videos', 'sounds', 'particles', 'animations', 'transforms', 'characters', 'fonts', 'colors', 'textStyles', 'layouts', 'controls'];

/**
 * A repository document reduced to what `usage` lists; project, files and
 * tags stay, variables stay unless keepAllVariables is false.
 */
export function pruneProjectDataToUsedIds(repositoryState, usage, { keepAllVariables = true } = {}) {
  const doc = isPlainObject(repositoryState) ? repositoryState : {};
  const used = usage?.usedIds ?? usage?.resources ?? {};
  const out = { ...doc };
  if (usage?.story?.initialSceneId !== undefined) out.story = { ...(isPlainObject(doc.story) ? doc.story : {}), initialSceneId: usage.story.initialSceneId };
  if (doc.scenes !== undefined) out.scenes = pruneScenes(doc.scenes, usage ?? {});
  for (const kind of PRUNED_KINDS) if (doc[kind] !== undefined) out[kind] = pruneCollection(doc[kind], used[kind] ?? []);
  if (!keepAllVariables && doc.variables !== undefined) out.variables = pruneCollection(doc.variables, used.variables ?? []);
  return out;
}

/**
 * Select options of the variable items, only those of one type when given.
 * @param {object} variables the variables collection
 * @param {{type?: string, showType?: boolean}} [options]
 */
export function listVariableOptions(variables, { type, showType = false } = {}) {
  const items = itemsOf(variables);
  return orderedItemIds(variables)
    .map((id) => items[id])
    .filter((item) => isPlainObject(item) && item.type === 'variable' && (type === undefined || item.variableType === type))
    .map((item) => ({ label: showType ? `${item.name} (${String(item.variableType ?? 'string').toLowerCase()})` : item.name, value: item.id }));
}
