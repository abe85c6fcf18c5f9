// The scene editor's draft of the open section: its lines as the author
// edits them, whether they still need writing, and who set them last.
//
// Stale fields. A draft write sends each changed line's whole `dialogue`
// action, so a draft that is held back (minimum interval, a write in flight)
// while a persistence task changes a line's speaker, layout or actions would
// later put the old values back. To prevent that the draft remembers, per
// line, the committed version it started from (`baseLines`), and
// `refreshDraftFromCommitted` gives every draft line that is still equal to
// its base the newly committed line. Lines the author changed keep their
// draft copy; lines a task deleted are dropped unless the author changed
// them; lines a task created are taken in at their committed place.
//
// Every function returns a new object and leaves its input alone; undefined
// in gives undefined out.
import { isNonEmptyString, isPlainObject as isObject } from '../values/values.js';
import { isSceneLineEqual, normalizeSceneLines } from './lineContent.js';
import { treeOrder } from './treeOrder.js';

const hasOwn = Object.hasOwn;

/** The draft's `lastSource` values. */
export const DRAFT_SOURCES = Object.freeze(['repository', 'text', 'structure', 'live-editor']);

/**
 * The lines of a committed section: its `lines` list, or a lines collection
 * ({items, tree}) in tree order, normalised.
 * @param {unknown} section
 */
export function getSectionLines(section) {
  const lines = isObject(section) && hasOwn(section, 'lines') ? section.lines : undefined;
  if (Array.isArray(lines)) return normalizeSceneLines(lines);
  if (isObject(lines) && isObject(lines.items)) {
    const ordered = treeOrder(lines).map((id) => ({ ...lines.items[id], id }));
    return normalizeSceneLines(ordered);
  }
  return [];
}

function belongsTo(draft, sceneId, sectionId) {
  return isObject(draft) && draft.sceneId === sceneId && draft.sectionId === sectionId;
}

/**
 * A clean draft of the committed section.
 * @param {{sceneId: string, sectionId: string, section: unknown}} options
 */
export function createDraftSection({ sceneId, sectionId, section } = {}) {
  if (!isNonEmptyString(sceneId) || !isNonEmptyString(sectionId)) return undefined;
  const lines = getSectionLines(section);
  return { sceneId, sectionId, lines, dirty: false, lastSource: 'repository', baseLines: normalizeSceneLines(lines) };
}

/**
 * The draft to hold after the project changed: a dirty draft of the same
 * section is kept as it is, a clean one is reloaded, any other is replaced.
 * @param {{draftSection?: object, sceneId?: string, sectionId?: string, section?: unknown}} options
 */
export function reconcileDraftSection({ draftSection, sceneId, sectionId, section } = {}) {
  if (!isNonEmptyString(sceneId) || !isNonEmptyString(sectionId)) return undefined;
  if (belongsTo(draftSection, sceneId, sectionId)) {
    if (draftSection.dirty === true) return draftSection;
    const lines = getSectionLines(section);
    return { ...draftSection, lines, lastSource: 'repository', baseLines: normalizeSceneLines(lines) };
  }
  return createDraftSection({ sceneId, sectionId, section });
}

/**
 * New lines for the draft; `dirty` exactly when the option is true.
 * @param {object | undefined} draft
 * @param {{lines: unknown, source?: string, dirty?: boolean}} options
 */
export function updateDraftSectionLines(draft, { lines, source = 'editor', dirty = true } = {}) {
  if (!isObject(draft)) return undefined;
  return { ...draft, lines: normalizeSceneLines(lines), dirty: dirty === true, lastSource: source };
}

/** Clean, set by the repository; the written lines become the base. @param {object | undefined} draft */
export function markDraftSectionSaved(draft) {
  if (!isObject(draft)) return undefined;
  return { ...draft, dirty: false, lastSource: 'repository', baseLines: normalizeSceneLines(draft.lines) };
}

/** @param {object | undefined} draft */
export function markDraftSectionDirty(draft) {
  if (!isObject(draft)) return undefined;
  return { ...draft, dirty: true };
}

/**
 * The scene with the draft's lines in its matching section, when the draft
 * belongs to the scene; else the scene unchanged.
 * @param {unknown} scene a committed scene: {id, sections: [{id, lines}]}
 * @param {object | undefined} draft
 */
export function applyDraftSectionToScene(scene, draft) {
  if (!isObject(scene) || !isObject(draft) || scene.id !== draft.sceneId || !Array.isArray(scene.sections)) return scene;
  if (!scene.sections.some((section) => isObject(section) && section.id === draft.sectionId)) return scene;
  return {
    ...scene,
    sections: scene.sections.map((section) => (isObject(section) && section.id === draft.sectionId ? { ...section, lines: draft.lines } : section)),
  };
}

/**
 * The draft after a persistence task committed changes: a clean draft is
 * reloaded; in a dirty one every line still equal to its base takes the
 * committed line (or goes, when the task deleted it), lines the author
 * changed stay, and committed lines the draft never knew are taken in after
 * their committed predecessor. A draft of another section is returned as is.
 * @param {object | undefined} draft
 * @param {{sceneId: string, sectionId: string, section: unknown}} options
 */
export function refreshDraftFromCommitted(draft, { sceneId, sectionId, section } = {}) {
  if (!isObject(draft)) return undefined;
  if (!belongsTo(draft, sceneId, sectionId)) return draft;
  if (draft.dirty !== true) return reconcileDraftSection({ draftSection: draft, sceneId, sectionId, section });

  const committed = getSectionLines(section);
  const committedById = new Map(committed.map((line) => [line.id, line]));
  const baseById = new Map((Array.isArray(draft.baseLines) ? draft.baseLines : []).map((line) => [line.id, line]));
  const lines = [];
  const nextBase = new Map();
  for (const line of Array.isArray(draft.lines) ? draft.lines : []) {
    const base = baseById.get(line.id);
    if (base !== undefined && isSceneLineEqual(line, base)) {
      const fresh = committedById.get(line.id);
      if (fresh === undefined) continue;
      lines.push(fresh);
      nextBase.set(line.id, fresh);
    } else {
      lines.push(line);
      if (base !== undefined) nextBase.set(line.id, base);
    }
  }
  // lines created by a task: after the committed line before them, else first
  const placed = new Set(lines.map((line) => line.id));
  for (let i = 0; i < committed.length; i += 1) {
    const line = committed[i];
    if (placed.has(line.id) || baseById.has(line.id)) continue;
    let at = 0;
    for (let j = i - 1; j >= 0; j -= 1) {
      const index = lines.findIndex((entry) => entry.id === committed[j].id);
      if (index >= 0) {
        at = index + 1;
        break;
      }
    }
    lines.splice(at, 0, line);
    placed.add(line.id);
    nextBase.set(line.id, line);
  }
  return {
    ...draft,
    lines: normalizeSceneLines(lines),
    baseLines: normalizeSceneLines(lines.filter((line) => nextBase.has(line.id)).map((line) => nextBase.get(line.id))),
  };
}
