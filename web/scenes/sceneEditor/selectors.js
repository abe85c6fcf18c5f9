// What the scene editor page reads from its store: the open scene as stored
// (domain state when it holds the scene, else the repository tree), the same
// scene with the draft section applied, the selection's neighbours, the
// preview's project data and the section transition graph.
//
// Every function takes the page state ({sceneId, selectedSectionId,
// repositoryState, domainState, draftSection, ...}) and returns new values;
// nothing here touches the DOM or a service.
import { isPlainObject as isObject, deepFreeze } from '../../values/values.js';
import { nvlLayoutIds, toEngineLine, toEngineProjectData } from '../../project/model/engineData.js';
import { buildSectionOverview } from '../../project/model/sectionOverview.js';
import { applyDraftSectionToScene } from '../draftSection.js';
import { cloneSceneLine, normalizeSceneLines } from '../lineContent.js';
import { treeOrder } from '../treeOrder.js';

export { treeOrder };

const hasOwn = Object.hasOwn;
const isText = (value) => typeof value === 'string' && value.length > 0;
const itemsOf = (collection) => (isObject(collection) && isObject(collection.items) ? collection.items : {});

/** Holds a large document by reference in the store, so Immer never copies or freezes it. */
export class Held {
  constructor(value) {
    this.value = value;
  }
}

const read = (value) => (value instanceof Held ? value.value : value);

function sceneFromDomain(domain, repository, sceneId) {
  const scene = itemsOf({ items: domain?.scenes })[sceneId];
  if (!isObject(scene) || scene.type === 'folder') return undefined;
  const sections = [];
  for (const sectionId of Array.isArray(scene.sectionIds) ? scene.sectionIds : []) {
    const section = isObject(domain.sections) && hasOwn(domain.sections, sectionId) ? domain.sections[sectionId] : undefined;
    if (!isObject(section)) continue;
    const lines = (Array.isArray(section.lineIds) ? section.lineIds : [])
      .filter((id) => isObject(domain.lines) && hasOwn(domain.lines, id))
      .map((id) => ({ ...domain.lines[id], id }));
    sections.push({ ...section, id: sectionId, lines: normalizeSceneLines(lines) });
  }
  const repoScene = itemsOf(repository?.scenes)[sceneId];
  const initial = [scene.initialSectionId, repoScene?.initialSectionId].find((id) => isText(id) && sections.some((s) => s.id === id));
  return { id: sceneId, name: scene.name, sections, initialSectionId: initial ?? sections[0]?.id };
}

function sceneFromRepository(repository, sceneId) {
  const scene = itemsOf(repository?.scenes)[sceneId];
  if (!isObject(scene) || scene.type === 'folder') return undefined;
  const sectionItems = itemsOf(scene.sections);
  const sections = treeOrder(scene.sections)
    .filter((id) => isObject(sectionItems[id]) && sectionItems[id].type !== 'folder')
    .map((id) => {
      const section = sectionItems[id];
      const lineItems = itemsOf(section.lines);
      const lines = treeOrder(section.lines).filter((lineId) => isObject(lineItems[lineId])).map((lineId) => ({ ...lineItems[lineId], id: lineId, sectionId: id }));
      return { ...section, id, lines: normalizeSceneLines(lines) };
    });
  const initial = isText(scene.initialSectionId) && sections.some((s) => s.id === scene.initialSectionId) ? scene.initialSectionId : sections[0]?.id;
  return { id: sceneId, name: scene.name, sections, initialSectionId: initial };
}


// The project documents are replaced, never changed, so a scene built from one
// pair of them stays valid; every report of the editor re-reads it.
const committedScenes = new WeakMap();
const NO_DOCUMENT = {};

/** The open scene as committed: {id, name, sections: [{id, name, lines}], initialSectionId}; null without scene. Frozen. */
export function selectCommittedScene({ state }) {
  const sceneId = state?.sceneId;
  if (!isText(sceneId)) return null;
  const domain = read(state.domainState);
  const repository = read(state.repositoryState);
  const key = isObject(domain) ? domain : NO_DOCUMENT;
  const cached = committedScenes.get(key);
  if (cached && cached.repository === repository && cached.sceneId === sceneId) return cached.scene;
  const scene = deepFreeze(sceneFromDomain(domain, repository, sceneId) ?? sceneFromRepository(repository, sceneId) ?? null);
  if (key !== NO_DOCUMENT) committedScenes.set(key, { repository, sceneId, scene });
  return scene;
}

let lastScene = { committed: undefined, draft: undefined, scene: null };

/** The committed scene with the draft section's lines. */
export function selectScene({ state }) {
  const committed = selectCommittedScene({ state });
  if (!committed) return null;
  const draft = state.draftSection;
  if (lastScene.committed === committed && lastScene.draft === draft) return lastScene.scene;
  const scene = applyDraftSectionToScene(committed, draft);
  lastScene = { committed, draft, scene };
  return scene;
}

/** The selected section of the scene with the draft applied. */
export function selectSelectedSection({ state }) {
  const scene = selectScene({ state });
  return scene?.sections.find((section) => section.id === state.selectedSectionId);
}

export function selectSelectedLine({ state }) {
  return selectSelectedSection({ state })?.lines.find((line) => line.id === state.selectedLineId);
}

function neighbour({ state }, lineId, step) {
  const lines = selectSelectedSection({ state })?.lines ?? [];
  const i = lines.findIndex((line) => line.id === lineId);
  if (i < 0) return undefined;
  const j = i + step;
  return j >= 0 && j < lines.length ? lines[j].id : lineId;
}

/** The line before the given one in the selected section; the line itself when it is the first. */
export const selectPreviousLineId = (ctx, lineId) => neighbour(ctx, lineId, -1);
/** The line after the given one; the line itself when it is the last. */
export const selectNextLineId = (ctx, lineId) => neighbour(ctx, lineId, 1);

/** The engine's presentation state overlaid key by key with the open editor's unsaved one. */
export function selectEffectivePresentationState({ state }) {
  const base = isObject(state?.presentationState) ? state.presentationState : {};
  const temporary = isObject(state?.temporaryPresentationState) ? state.temporaryPresentationState : {};
  return { ...base, ...temporary };
}

/** The repository document with the draft's lines in their section. */
export function applyDraftToRepositoryState(repository, draft) {
  if (!isObject(repository) || !isObject(draft)) return repository;
  const scenes = itemsOf(repository.scenes);
  const scene = scenes[draft.sceneId];
  const section = itemsOf(scene?.sections)[draft.sectionId];
  if (!isObject(section)) return repository;
  const lines = normalizeSceneLines(draft.lines);
  const items = {};
  for (const line of lines) items[line.id] = { ...line, sectionId: draft.sectionId };
  const nextSection = { ...section, lines: { items, tree: lines.map((line) => ({ id: line.id })) } };
  const nextScene = { ...scene, sections: { ...scene.sections, items: { ...scene.sections.items, [draft.sectionId]: nextSection } } };
  return { ...repository, scenes: { ...repository.scenes, items: { ...scenes, [draft.sceneId]: nextScene } } };
}

function stripSegmentStyles(content) {
  if (!Array.isArray(content)) return content;
  return content.map((segment) => {
    if (!isObject(segment) || !(hasOwn(segment, 'textStyle') || hasOwn(segment, 'textStyleSegmentId'))) return segment;
    const { textStyle: _style, textStyleSegmentId: _id, ...rest } = segment;
    return rest;
  });
}

let lastProjectData = { repository: undefined, draft: undefined, data: undefined };

/**
 * Engine project data of the repository with the draft applied; dialogue segments lose their inline styles.
 * The same object while the repository and the draft are; readers copy before they change it.
 */
export function selectProjectData({ state }) {
  const committed = read(state?.repositoryState);
  const draft = state?.draftSection;
  if (lastProjectData.data && lastProjectData.repository === committed && lastProjectData.draft === draft) return lastProjectData.data;
  const data = patchDraftIntoProjectData(committed, draft) ?? buildProjectData(committed, draft);
  lastProjectData = { repository: committed, draft, data };
  return data;
}

function withoutSegmentStyles(line) {
  const dialogue = line?.actions?.dialogue;
  if (!isObject(dialogue) || !Array.isArray(dialogue.content)) return line;
  return { ...line, actions: { ...line.actions, dialogue: { ...dialogue, content: stripSegmentStyles(dialogue.content) } } };
}

/** The whole conversion: the draft applied to the repository, then every line of the project. */
export function buildProjectData(committed, draft) {
  const repository = applyDraftToRepositoryState(committed, draft);
  const data = toEngineProjectData(repository);
  const scenes = data.story?.scenes ?? {};
  for (const scene of Object.values(scenes)) {
    for (const section of Object.values(scene?.sections ?? {})) {
      if (Array.isArray(section?.lines)) section.lines = section.lines.map(withoutSegmentStyles);
    }
  }
  return data;
}

// The committed document converts once; a draft then only replaces its own section's lines, and a
// draft line that stays the same frozen object keeps its converted line.
const committedProjectData = new WeakMap();
let draftLineMemo = { layouts: undefined, nvlKey: undefined, byLine: new WeakMap() };

const withEntry = (object, key, value) => Object.fromEntries(Object.entries(object).map(([k, v]) => [k, k === key ? value : v]));

function patchDraftIntoProjectData(committed, draft) {
  if (!isObject(committed)) return undefined;
  let base = committedProjectData.get(committed);
  if (!base) {
    base = buildProjectData(committed, undefined);
    // frozen lines are shared by the preview engine instead of copied, and its folds are kept per line
    for (const scene of Object.values(base.story?.scenes ?? {})) {
      for (const section of Object.values(scene?.sections ?? {})) if (Array.isArray(section?.lines)) deepFreeze(section.lines);
    }
    committedProjectData.set(committed, base);
  }
  if (!isObject(draft)) return base;
  const repoSection = itemsOf(itemsOf(committed.scenes)[draft.sceneId]?.sections)[draft.sectionId];
  if (!isObject(repoSection)) return base;
  const scenes = base.story?.scenes;
  const scene = isObject(scenes) && hasOwn(scenes, draft.sceneId) ? scenes[draft.sceneId] : undefined;
  const section = isObject(scene?.sections) && hasOwn(scene.sections, draft.sectionId) ? scene.sections[draft.sectionId] : undefined;
  if (!isObject(section)) return base;
  const draftLines = (Array.isArray(draft.lines) ? draft.lines : []).filter((line) => isText(line?.id));
  // the same id twice is one item of the section: left to the whole conversion
  if (new Set(draftLines.map((line) => line.id)).size !== draftLines.length) return undefined;
  const layouts = base.resources?.layouts;
  if (draftLineMemo.layouts !== layouts) {
    // a write replaces the layouts object too: converted lines stay while the nvl layouts are the same
    const nvl = nvlLayoutIds(layouts);
    const nvlKey = JSON.stringify([...nvl].sort());
    draftLineMemo = { layouts, nvl, nvlKey, byLine: draftLineMemo.nvlKey === nvlKey ? draftLineMemo.byLine : new WeakMap() };
  }
  const { byLine, nvl } = draftLineMemo;
  const lines = draftLines.map((line) => {
    const known = byLine.get(line);
    if (known) return known;
    const converted = deepFreeze(withoutSegmentStyles(toEngineLine(line.id, { ...cloneSceneLine(line), sectionId: draft.sectionId }, nvl)));
    if (Object.isFrozen(line)) byLine.set(line, converted);
    return converted;
  });
  const nextSection = { ...section, lines: Object.freeze(lines) };
  if (lines.length > 0) nextSection.initialLineId = lines[0].id;
  else delete nextSection.initialLineId;
  const nextScene = { ...scene, sections: withEntry(scene.sections, draft.sectionId, nextSection) };
  return { ...base, story: { ...base.story, scenes: withEntry(scenes, draft.sceneId, nextScene) } };
}

// Every sectionTransition / resetStoryAtSection target below a value, except under `when`.
function collectTargets(value, out) {
  if (Array.isArray(value)) {
    for (const entry of value) collectTargets(entry, out);
    return;
  }
  if (!isObject(value)) return;
  for (const [key, child] of Object.entries(value)) {
    if (key === 'when') continue;
    if ((key === 'sectionTransition' || key === 'resetStoryAtSection') && isObject(child) && isText(child.sectionId)) out.push(child.sectionId);
    collectTargets(child, out);
  }
}

/** Nodes, edges and adjacency of the scene's section transitions. */
export function selectSectionTransitionsDAG({ state }) {
  const scene = selectScene({ state });
  if (!scene) return { nodes: [], edges: [], adjacencyList: {} };
  const nodes = scene.sections.map((section) => ({ id: section.id, sceneId: scene.id, sceneName: scene.name, sectionName: section.name, type: 'section' }));
  const ids = new Set(nodes.map((node) => node.id));
  const edges = [];
  for (const section of scene.sections) {
    for (const line of section.lines) {
      const targets = [];
      collectTargets(line.actions, targets);
      for (const to of targets) if (ids.has(to)) edges.push({ from: section.id, to, type: 'section', lineId: line.id });
    }
  }
  const adjacencyList = {};
  for (const node of nodes) adjacencyList[node.id] = { node, outgoing: [], incoming: [] };
  for (const edge of edges) {
    adjacencyList[edge.from].outgoing.push(edge);
    adjacencyList[edge.to].incoming.push(edge);
  }
  return { nodes, edges, adjacencyList };
}

// A section is a dead end when none of its lines leads anywhere, so the answer is kept per line (by its
// actions' text) while the layouts, controls and menu scene stay the same; only the lines of the last call.
// Per section the lines last seen and which of them lead somewhere, so a keystroke looks only at the
// lines that are not the same objects as before.
let deadEndMemo = { layouts: undefined, controls: undefined, menuSceneId: undefined, byKey: new Map(), byLine: new WeakMap(), sections: new Map() };

/** Per section of the scene: whether it is a dead end (no way onwards). */
export function selectDeadEndSectionIds({ state }) {
  const scene = selectScene({ state });
  const repository = read(state?.repositoryState) ?? {};
  if (!scene) return new Set();
  const context = { layouts: repository.layouts, controls: repository.controls, menuSceneId: repository.story?.initialSceneId };
  const same = deadEndMemo.layouts === context.layouts && deadEndMemo.controls === context.controls && deadEndMemo.menuSceneId === context.menuSceneId;
  const previous = same ? deadEndMemo.byKey : new Map();
  const byLine = same ? deadEndMemo.byLine : new WeakMap();
  const byKey = new Map();
  const before = same ? deadEndMemo.sections : new Map();
  const sections = new Map();
  deadEndMemo = { ...context, byKey, byLine, sections };
  const lineLeadsNowhere = (line) => {
    // frozen lines cannot change: known by identity, without their text
    if (byLine.has(line)) return byLine.get(line);
    const known = textLeadsNowhere(line);
    if (line !== null && typeof line === 'object' && Object.isFrozen(line)) byLine.set(line, known);
    return known;
  };
  const textLeadsNowhere = (line) => {
    let key;
    try {
      key = JSON.stringify(line?.actions ?? null);
    } catch {
      key = undefined;
    }
    if (key !== undefined && (byKey.has(key) || previous.has(key))) {
      const known = byKey.has(key) ? byKey.get(key) : previous.get(key);
      byKey.set(key, known);
      return known;
    }
    const { isDeadEnd } = buildSectionOverview({ section: { lines: [line] }, ...context });
    if (key !== undefined) byKey.set(key, isDeadEnd);
    return isDeadEnd;
  };
  const out = new Set();
  for (const section of scene.sections) {
    if (!Array.isArray(section.lines)) {
      const overview = buildSectionOverview({ section, initialSectionId: scene.initialSectionId, ...context });
      if (overview.isDeadEnd) out.add(section.id);
      continue;
    }
    const lines = section.lines;
    const known = before.get(section.id);
    let record;
    if (known && known.lines === lines) record = known;
    else if (known && known.lines.length === lines.length) {
      // the same length: only the lines that changed are asked again
      const leads = known.leads.slice();
      let count = known.count;
      for (let i = 0; i < lines.length; i += 1) {
        if (lines[i] === known.lines[i]) continue;
        const next = lineLeadsNowhere(lines[i]) ? 0 : 1;
        count += next - leads[i];
        leads[i] = next;
      }
      record = { lines, leads, count };
    } else {
      const leads = new Uint8Array(lines.length);
      let count = 0;
      for (let i = 0; i < lines.length; i += 1) {
        leads[i] = lineLeadsNowhere(lines[i]) ? 0 : 1;
        count += leads[i];
      }
      record = { lines, leads, count };
    }
    sections.set(section.id, record);
    if (record.count === 0) out.add(section.id);
  }
  return out;
}
