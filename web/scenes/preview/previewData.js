// The project data the editor preview runs: a copy of the page's engine data
// whose story starts at the selected scene, section and line, repaired so the
// engine always finds a scene, a section and a line to start at. Pure.
import { isNonEmptyString as isId, isPlainObject } from '../../values/values.js';
const has = (o, k) => isPlainObject(o) && Object.hasOwn(o, k);

export const EMPTY_LINE_ID = '__empty__';

/**
 * Repairs, in place, the start of the story: the initial scene names an
 * existing scene (else the first), each scene's initial section exists (else
 * the first), each section keeps only lines with a non-empty string id and its
 * initial line is one of them (else the first line's, else the existing value
 * when it is a non-empty string, else "__empty__").
 * @param {object} projectData
 * @returns {object} the same object
 */
export function repairPreviewProjectData(projectData) {
  if (!isPlainObject(projectData)) return projectData;
  if (!isPlainObject(projectData.story)) projectData.story = {};
  const { story } = projectData;
  if (!isPlainObject(story.scenes)) story.scenes = {};
  const sceneIds = Object.keys(story.scenes);
  if (!has(story.scenes, story.initialSceneId) && sceneIds.length > 0) story.initialSceneId = sceneIds[0];
  for (const sceneId of sceneIds) {
    const scene = story.scenes[sceneId];
    if (!isPlainObject(scene)) continue;
    if (!isPlainObject(scene.sections)) scene.sections = {};
    const sectionIds = Object.keys(scene.sections);
    if (!has(scene.sections, scene.initialSectionId) && sectionIds.length > 0) scene.initialSectionId = sectionIds[0];
    for (const sectionId of sectionIds) {
      const section = scene.sections[sectionId];
      if (!isPlainObject(section)) continue;
      // a list with nothing to drop stays the same (frozen) list, so the engine shares it instead of copying
      const kept = (line) => isPlainObject(line) && isId(line.id);
      if (!Array.isArray(section.lines)) section.lines = [];
      else if (!section.lines.every(kept)) section.lines = section.lines.filter(kept);
      if (section.lines.some((line) => line.id === section.initialLineId)) continue;
      if (section.lines.length > 0) section.initialLineId = section.lines[0].id;
      else if (!isId(section.initialLineId)) section.initialLineId = EMPTY_LINE_ID;
    }
  }
  return projectData;
}

// A copy of the story's containers (story, scenes, their sections maps and sections) over the same
// lines and resources: what the repair and the start change, without copying a whole project for
// every repaint. The engine keeps its own copy of what it is given.
function copyStoryContainers(projectData) {
  const copy = { ...projectData };
  if (!isPlainObject(copy.story)) return copy;
  copy.story = { ...copy.story };
  if (!isPlainObject(copy.story.scenes)) return copy;
  copy.story.scenes = Object.fromEntries(Object.entries(copy.story.scenes).map(([id, scene]) => {
    if (!isPlainObject(scene)) return [id, scene];
    const next = { ...scene };
    if (isPlainObject(scene.sections)) {
      next.sections = Object.fromEntries(Object.entries(scene.sections).map(([sid, section]) => [sid, isPlainObject(section) ? { ...section } : section]));
    }
    return [id, next];
  }));
  return copy;
}

// The line of a copied section, itself copied so it can be changed.
function ownLine(section, lineId) {
  if (!Array.isArray(section?.lines)) return undefined;
  const index = section.lines.findIndex((l) => isPlainObject(l) && l.id === lineId);
  if (index < 0) return undefined;
  section.lines = section.lines.slice();
  section.lines[index] = { ...section.lines[index] };
  return section.lines[index];
}

/**
 * A repaired copy of the engine data that starts at scene S, its section C
 * (when S has it) and line L (when given); L's `sectionTransition` is dropped
 * so the preview stays in the section. An unknown S only gets the repair.
 * The page's data is never changed; lines and resources the copy does not
 * change are shared with it.
 * @param {object} projectData engine project data of the page
 * @param {{sceneId?: string, sectionId?: string, lineId?: string}} selection
 */
export function buildPreviewProjectData(projectData, { sceneId, sectionId, lineId } = {}) {
  const copy = copyStoryContainers(isPlainObject(projectData) ? projectData : {});
  const scenes = copy.story?.scenes;
  if (has(scenes, sceneId) && isPlainObject(scenes[sceneId])) {
    copy.story.initialSceneId = sceneId;
    const scene = scenes[sceneId];
    const section = has(scene.sections, sectionId) && isPlainObject(scene.sections[sectionId]) ? scene.sections[sectionId] : null;
    if (section) {
      scene.initialSectionId = sectionId;
      if (isId(lineId)) {
        section.initialLineId = lineId;
        const found = Array.isArray(section.lines) ? section.lines.find((l) => isPlainObject(l) && l.id === lineId) : undefined;
        if (found && isPlainObject(found.actions) && Object.hasOwn(found.actions, 'sectionTransition')) {
          const line = ownLine(section, lineId);
          const { sectionTransition: _dropped, ...rest } = line.actions;
          line.actions = rest;
        }
      }
    }
  }
  return repairPreviewProjectData(copy);
}

/**
 * A copy of preview data whose line (scene, section, line) has its actions
 * overlaid key by key with `overrides`; the given data is not changed.
 */
export function overlayLineActions(projectData, { sceneId, sectionId, lineId }, overrides) {
  const copy = copyStoryContainers(isPlainObject(projectData) ? projectData : {});
  const section = copy?.story?.scenes?.[sceneId]?.sections?.[sectionId];
  const line = isPlainObject(section) ? ownLine(section, lineId) : undefined;
  if (line && isPlainObject(overrides)) line.actions = { ...(isPlainObject(line.actions) ? line.actions : {}), ...structuredClone(overrides) };
  return copy;
}

/** A short account of where the story starts, for the log of a failed engine start. */
export function summarizeStoryStart(projectData) {
  const story = isPlainObject(projectData?.story) ? projectData.story : {};
  const scenes = isPlainObject(story.scenes) ? story.scenes : {};
  const scene = scenes[story.initialSceneId];
  const sections = isPlainObject(scene?.sections) ? scene.sections : {};
  const section = sections[scene?.initialSectionId];
  const lines = Array.isArray(section?.lines) ? section.lines : [];
  return {
    initialSceneId: story.initialSceneId,
    sceneIds: Object.keys(scenes),
    initialSectionId: scene?.initialSectionId,
    sectionIds: Object.keys(sections),
    initialLineId: section?.initialLineId,
    lineIds: lines.map((line) => line?.id),
    lineCount: lines.length,
  };
}
