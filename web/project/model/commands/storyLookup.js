// Finding sections and lines across the scenes of a document. Section and
// line ids are unique across the whole story; scenes of type "scene" are
// scanned in key order and the first holder wins.

import { isPlainObject } from '../copy.js';

const hasOwn = Object.hasOwn;
const EMPTY = Object.freeze({ items: Object.freeze({}), tree: Object.freeze([]) });

/** [sceneId, scene] of every non-folder scene, in key order. */
export function* storyScenes(state) {
  const scenes = isPlainObject(state.scenes) && isPlainObject(state.scenes.items) ? state.scenes.items : {};
  for (const sceneId of Object.keys(scenes)) {
    const scene = scenes[sceneId];
    if (isPlainObject(scene) && scene.type === 'scene') yield [sceneId, scene];
  }
}

/** The scene's sections collection, or an empty read-only one. */
export function sectionsOf(scene) {
  return isPlainObject(scene.sections) && isPlainObject(scene.sections.items) ? scene.sections : EMPTY;
}

/** The section's lines collection, or an empty read-only one. */
export function linesOf(section) {
  return isPlainObject(section.lines) && isPlainObject(section.lines.items) ? section.lines : EMPTY;
}

/**
 * @returns {{sceneId: string, scene: object, sections: object, section: object, lines: object}|undefined}
 */
export function findSection(state, sectionId) {
  if (typeof sectionId !== 'string') return undefined;
  for (const [sceneId, scene] of storyScenes(state)) {
    const sections = sectionsOf(scene);
    if (hasOwn(sections.items, sectionId) && isPlainObject(sections.items[sectionId])) {
      const section = sections.items[sectionId];
      return { sceneId, scene, sections, section, lines: linesOf(section) };
    }
  }
  return undefined;
}

/**
 * @returns {{sceneId: string, sectionId: string, section: object, lines: object, line: object}|undefined}
 */
export function findLine(state, lineId) {
  if (typeof lineId !== 'string') return undefined;
  for (const [sceneId, scene] of storyScenes(state)) {
    const sections = sectionsOf(scene);
    for (const sectionId of Object.keys(sections.items)) {
      const section = sections.items[sectionId];
      if (!isPlainObject(section)) continue;
      const lines = linesOf(section);
      if (hasOwn(lines.items, lineId)) return { sceneId, sectionId, section, lines, line: lines.items[lineId] };
    }
  }
  return undefined;
}

/** Every line id of the story, for checks over a batch of new lines. */
export function allLineIds(state) {
  const ids = new Set();
  for (const [, scene] of storyScenes(state)) {
    const sections = sectionsOf(scene);
    for (const sectionId of Object.keys(sections.items)) {
      const section = sections.items[sectionId];
      if (isPlainObject(section)) for (const id of Object.keys(linesOf(section).items)) ids.add(id);
    }
  }
  return ids;
}
