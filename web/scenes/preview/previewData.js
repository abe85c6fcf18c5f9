// The project data the editor preview runs: a copy of the page's engine data
// whose story starts at the selected scene, section and line, repaired so the
// engine always finds a scene, a section and a line to start at. Pure.
const isPlainObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const isId = (v) => typeof v === 'string' && v !== '';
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
      section.lines = (Array.isArray(section.lines) ? section.lines : []).filter((line) => isPlainObject(line) && isId(line.id));
      if (section.lines.some((line) => line.id === section.initialLineId)) continue;
      if (section.lines.length > 0) section.initialLineId = section.lines[0].id;
      else if (!isId(section.initialLineId)) section.initialLineId = EMPTY_LINE_ID;
    }
  }
  return projectData;
}

/**
 * A repaired deep copy of the engine data that starts at scene S, its section
 * C (when S has it) and line L (when given); L's `sectionTransition` is dropped
 * so the preview stays in the section. An unknown S only gets the repair.
 * @param {object} projectData engine project data of the page
 * @param {{sceneId?: string, sectionId?: string, lineId?: string}} selection
 * @throws {Error} code "invalid_payload" for data that cannot be copied
 */
export function buildPreviewProjectData(projectData, { sceneId, sectionId, lineId } = {}) {
  const copy = structuredClone(isPlainObject(projectData) ? projectData : {});
  const scenes = copy.story?.scenes;
  if (has(scenes, sceneId) && isPlainObject(scenes[sceneId])) {
    copy.story.initialSceneId = sceneId;
    const scene = scenes[sceneId];
    const section = has(scene.sections, sectionId) && isPlainObject(scene.sections[sectionId]) ? scene.sections[sectionId] : null;
    if (section) {
      scene.initialSectionId = sectionId;
      if (isId(lineId)) {
        section.initialLineId = lineId;
        const line = Array.isArray(section.lines) ? section.lines.find((l) => isPlainObject(l) && l.id === lineId) : undefined;
        if (line && isPlainObject(line.actions) && Object.hasOwn(line.actions, 'sectionTransition')) {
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
 * overlaid key by key with `overrides`.
 */
export function overlayLineActions(projectData, { sceneId, sectionId, lineId }, overrides) {
  const copy = structuredClone(projectData);
  const section = copy?.story?.scenes?.[sceneId]?.sections?.[sectionId];
  const line = Array.isArray(section?.lines) ? section.lines.find((l) => l.id === lineId) : undefined;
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
