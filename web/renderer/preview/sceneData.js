// Which scenes and sections of the preview's project data still lack their
// lines, the start override that opens the story at the chosen point, and the
// ids that actions name. Scenes arrive from the repository one by one, so a
// scene outside the loaded set may be present with empty sections.
import { isPlainObject } from '../../values/values.js';

const isId = (value) => typeof value === 'string' && value !== '' && value !== 'undefined';
const has = (object, key) => isPlainObject(object) && typeof key === 'string' && Object.hasOwn(object, key);
const scenesOf = (projectData) => (isPlainObject(projectData?.story?.scenes) ? projectData.story.scenes : {});
const lineCount = (section) => (Array.isArray(section?.lines) ? section.lines.length : 0);

/** The id of the scene holding the section, searched in `sceneIds` (all scenes by default). */
export function sceneOfSection(projectData, sectionId, sceneIds) {
  const scenes = scenesOf(projectData);
  return (sceneIds ?? Object.keys(scenes)).find((id) => has(scenes, id) && has(scenes[id].sections, sectionId));
}

function sceneIsComplete(projectData, loaded, sceneId) {
  const scene = scenesOf(projectData)[sceneId];
  if (!loaded.has(sceneId) || !has(scenesOf(projectData), sceneId)) return false;
  const holder = sceneOfSection(projectData, scene.initialSectionId);
  return holder !== undefined && lineCount(scenesOf(projectData)[holder].sections[scene.initialSectionId]) > 0;
}

/**
 * @param {object} projectData
 * @param {Set<string>} loaded  scene ids whose data has been loaded
 * @param {{sceneIds?: string[], sectionIds?: string[]}} requested
 * @returns {{sceneIds: string[], sectionIds: string[]}} what still has to come from the repository
 */
export function findMissingSceneData(projectData, loaded, { sceneIds = [], sectionIds = [] } = {}) {
  const scenes = new Set();
  const sections = new Set();
  for (const id of sceneIds) if (isId(id) && !sceneIsComplete(projectData, loaded, id)) scenes.add(id);
  for (const id of sectionIds) {
    if (!isId(id)) continue;
    const holder = sceneOfSection(projectData, id, [...loaded]);
    if (holder === undefined) sections.add(id);
    else if (lineCount(scenesOf(projectData)[holder].sections[id]) === 0) {
      sections.add(id);
      scenes.add(holder);
    } else if (!sceneIsComplete(projectData, loaded, holder)) scenes.add(holder);
  }
  return { sceneIds: [...scenes], sectionIds: [...sections] };
}

/**
 * A copy of the project data that starts at the scene, and at its section and
 * line when those are real ids of that scene and section.
 */
export function applyStartOverride(projectData, { sceneId, sectionId, lineId } = {}) {
  const next = structuredClone(projectData);
  const scenes = scenesOf(next);
  if (!isId(sceneId) || !has(scenes, sceneId)) return next;
  next.story.initialSceneId = sceneId;
  const scene = scenes[sceneId];
  if (!isId(sectionId) || !has(scene.sections, sectionId)) return next;
  scene.initialSectionId = sectionId;
  const section = scene.sections[sectionId];
  if (isId(lineId) && Array.isArray(section.lines) && section.lines.some((line) => line?.id === lineId)) section.initialLineId = lineId;
  return next;
}

/** Every non-empty text held under a key named `key`, anywhere in the values. */
export function collectIdsUnder(key, ...values) {
  const out = new Set();
  const seen = new Set();
  const stack = [...values];
  while (stack.length > 0) {
    const value = stack.pop();
    if (value === null || typeof value !== 'object' || seen.has(value)) continue;
    seen.add(value);
    for (const [k, entry] of Object.entries(value)) {
      if (k === key && typeof entry === 'string' && entry !== '') out.add(entry);
      else stack.push(entry);
    }
  }
  return [...out];
}
