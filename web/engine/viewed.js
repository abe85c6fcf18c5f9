// The viewed registry: which sections (up to which line) and resources the
// player has seen. Skip mode reads it; changes go out as account updates.
import { findSection, linePosition, linesOf } from './presentation.js';
import { hasOwn, isObject } from './util.js';

const N = 'accountViewedRegistry';

function normalizeList(list, name, idKey) {
  if (list === undefined) return [];
  if (!Array.isArray(list)) throw new Error(`Malformed ${N}.${name}.`);
  const out = [];
  const at = new Map();
  list.forEach((raw, i) => {
    let item;
    if (raw === '') return; // no id: nothing to mark
    if (typeof raw === 'string' || typeof raw === 'number') item = { [idKey]: String(raw) };
    else if (isObject(raw)) {
      if (typeof raw[idKey] !== 'string' || raw[idKey] === '') throw new Error(`Malformed ${N}.${name}[${i}] entry: missing ${idKey}.`);
      item = { [idKey]: raw[idKey] };
      if (idKey === 'sectionId') {
        const last = raw.lastLineId;
        if (!(last === undefined || last === null || typeof last === 'string')) throw new Error(`Malformed ${N}.${name}[${i}] entry: invalid lastLineId.`);
        if (typeof last === 'string' && last !== '') item.lastLineId = last;
      }
    } else throw new Error(`Malformed ${N}.${name}[${i}] entry.`);
    const id = item[idKey];
    if (at.has(id)) out[at.get(id)] = item;
    else { at.set(id, out.length); out.push(item); }
  });
  return out;
}

export function normalizeViewedRegistry(registry) {
  if (registry === undefined || registry === null) return { sections: [], resources: [] };
  if (!isObject(registry)) throw new Error(`Malformed ${N}.`);
  return {
    sections: normalizeList(registry.sections, 'sections', 'sectionId'),
    resources: normalizeList(registry.resources, 'resources', 'resourceId'),
  };
}

export function isLineViewed(state, { sectionId, lineId } = {}) {
  const entry = (state.global.accountViewedRegistry?.sections || []).find((s) => s.sectionId === sectionId);
  if (!entry) return false;
  if (!entry.lastLineId || lineId === undefined || lineId === null) return true;
  const a = linePosition(state.projectData, sectionId, lineId);
  const b = linePosition(state.projectData, sectionId, entry.lastLineId);
  if (a === -1 || b === -1) return lineId === entry.lastLineId;
  return a <= b;
}

export function isResourceViewed(state, { resourceId } = {}) {
  return (state.global.accountViewedRegistry?.resources || []).some((r) => r.resourceId === resourceId);
}

const viewedUpdate = (queue, value) => queue('applyScopedDataUpdates', { updates: [{ scope: 'account', path: 'viewedRegistry', op: 'markViewed', value }] });

/** Marks a line viewed on the draft; queues the account update when it changed something. */
export function markLineViewed(draft, queue, sectionId, lineId) {
  if (!sectionId || !lineId) return;
  draft.global.accountViewedRegistry ??= { sections: [], resources: [] };
  const registry = draft.global.accountViewedRegistry;
  registry.sections ??= [];
  const entry = registry.sections.find((s) => s.sectionId === sectionId);
  let changed = false;
  if (!entry) {
    registry.sections.push({ sectionId, lastLineId: lineId });
    changed = true;
  } else if (hasOwn(entry, 'lastLineId') && entry.lastLineId) {
    const count = linesOf(findSection(draft.projectData, sectionId)?.section).length;
    const last = linePosition(draft.projectData, sectionId, entry.lastLineId);
    const at = linePosition(draft.projectData, sectionId, lineId);
    if ((last === -1 || count === 0 || at > last) && entry.lastLineId !== lineId) {
      entry.lastLineId = lineId;
      changed = true;
    }
  }
  if (changed) viewedUpdate(queue, { sections: [{ sectionId, lineId }], resources: [] });
}

export function markResourceViewed(draft, queue, resourceId) {
  draft.global.accountViewedRegistry ??= { sections: [], resources: [] };
  const registry = draft.global.accountViewedRegistry;
  registry.resources ??= [];
  if (!registry.resources.some((r) => r.resourceId === resourceId)) {
    registry.resources.push({ resourceId });
    viewedUpdate(queue, { sections: [], resources: [{ resourceId }] });
  }
}
