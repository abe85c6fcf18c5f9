// The badges of one section on the scene map: how many lines and choices it
// has, where it can lead, and whether it returns to a menu or ends the story.
import { isNonEmptyString, isPlainObject, itemsOf, orderedItemIds } from './plainValues.js';
import { normalizeLineActions } from './lineActions.js';

const LINK_BINDINGS = ['click', 'rightClick', 'scrollUp', 'scrollDown'];

function sectionLines(section) {
  if (Array.isArray(section?.lines)) return section.lines;
  const items = itemsOf(section?.lines);
  return orderedItemIds(section?.lines).map((id) => items[id]);
}

function findOwner(ref, layouts, controls) {
  const inLayouts = Object.hasOwn(itemsOf(layouts), ref.resourceId) ? itemsOf(layouts)[ref.resourceId] : undefined;
  const inControls = Object.hasOwn(itemsOf(controls), ref.resourceId) ? itemsOf(controls)[ref.resourceId] : undefined;
  if (ref.resourceType === 'control') return inControls;
  if (ref.resourceType === 'layout') return inLayouts;
  return inLayouts ?? inControls;
}

/**
 * @param {{section: object, initialSectionId?: string, layouts?: object, controls?: object, menuSceneId?: string}} options
 * @returns {{lineCount: number, choiceCount: number, outgoingCount: number, isMenuReturn: boolean, isDeadEnd: boolean, isInitial: boolean}}
 */
export function buildSectionOverview({ section, initialSectionId, layouts, controls, menuSceneId } = {}) {
  const lines = sectionLines(section);
  const links = new Set();
  let isMenuReturn = false;
  let choiceCount = 0;
  const addLink = (target) => {
    if (!isPlainObject(target)) return;
    const sceneId = isNonEmptyString(target.sceneId) ? target.sceneId : '';
    const sectionId = isNonEmptyString(target.sectionId) ? target.sectionId : '';
    if (!sceneId && !sectionId) return;
    links.add(sceneId + '::' + sectionId);
    if (sceneId && sceneId === menuSceneId) isMenuReturn = true;
  };
  const references = [];
  const walk = (value) => {
    if (Array.isArray(value)) { value.forEach(walk); return; }
    if (!isPlainObject(value)) return;
    for (const [key, child] of Object.entries(value)) {
      if (key === 'when') continue;
      if (key === 'pushOverlay' || key === 'popOverlay') isMenuReturn = true;
      if (key === 'sectionTransition') addLink(child);
      if (key === 'resetStoryAtSection' && isNonEmptyString(child?.sectionId)) addLink({ sectionId: child.sectionId });
      if ((key === 'background' || key === 'control') && isNonEmptyString(child?.resourceId)) references.push(child);
      walk(child);
    }
  };
  for (const line of lines) {
    const actions = normalizeLineActions(isPlainObject(line?.actions) ? line.actions : {});
    walk(actions);
    if (Array.isArray(actions.choice?.items)) choiceCount += actions.choice.items.length;
  }
  for (const ref of references) {
    const owner = findOwner(ref, layouts, controls);
    for (const element of Object.values(itemsOf(owner?.elements))) {
      if (!isPlainObject(element)) continue;
      for (const key of LINK_BINDINGS) {
        const actions = normalizeLineActions(element[key]?.payload?.actions);
        if (isPlainObject(actions)) addLink(actions.sectionTransition);
      }
    }
  }
  return {
    lineCount: lines.length,
    choiceCount,
    outgoingCount: links.size,
    isMenuReturn,
    isDeadEnd: links.size === 0 && !isMenuReturn,
    isInitial: section?.id !== undefined && section.id === initialSectionId,
  };
}
