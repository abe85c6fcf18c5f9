// The rollback timeline of the active context: lines passed, with the
// interactive variable changes made on them, so a restore can rewind and
// replay. Batches tie a click's changes to the line it happened on.
import { copy, isObject } from './util.js';

/** Which action types take part in rollback. */
export const REPLAY_REGISTRY = Object.freeze({
  conditional: { replay: true, recordFor: [], keep: false },
  updateVariable: { replay: true, recordFor: ['interaction'], keep: true },
  setNextLineConfig: { replay: true, recordFor: [], keep: false },
});

export function createTimeline(pointer, { anchored = false } = {}) {
  if (pointer?.sectionId && pointer?.lineId) {
    return {
      currentIndex: 0,
      isRestoring: false,
      replayStartIndex: anchored ? 1 : 0,
      timeline: [{ sectionId: pointer.sectionId, lineId: pointer.lineId, rollbackPolicy: 'free' }],
    };
  }
  return { currentIndex: -1, isRestoring: false, replayStartIndex: 0, timeline: [] };
}

/** Gives the context a timeline when it has none; completes one with missing parts. */
export function ensureTimeline(ctx) {
  if (!isObject(ctx.rollback)) {
    ctx.rollback = createTimeline(ctx.pointers?.read, { anchored: true });
    return ctx.rollback;
  }
  const r = ctx.rollback;
  if (!Array.isArray(r.timeline) || typeof r.currentIndex !== 'number' || typeof r.isRestoring !== 'boolean' || typeof r.replayStartIndex !== 'number') {
    if (!Array.isArray(r.timeline)) r.timeline = [];
    if (typeof r.currentIndex !== 'number') r.currentIndex = r.timeline.length - 1;
    if (typeof r.isRestoring !== 'boolean') r.isRestoring = false;
    if (typeof r.replayStartIndex !== 'number') r.replayStartIndex = 0;
  }
  delete r.baselineVariables;
  return r;
}

export const isRestoring = (ctx) => ctx?.rollback?.isRestoring === true;

export function appendLine(ctx, sectionId, lineId) {
  const r = ensureTimeline(ctx);
  if (r.isRestoring) return;
  r.timeline.splice(r.currentIndex + 1);
  const last = r.timeline[r.timeline.length - 1];
  if (last && last.sectionId === sectionId && last.lineId === lineId && (last.rollbackPolicy ?? 'free') === 'free') {
    r.currentIndex = r.timeline.length - 1;
    return;
  }
  r.timeline.push({ sectionId, lineId, rollbackPolicy: 'free' });
  r.currentIndex = r.timeline.length - 1;
}

const validTimeline = (r) => isObject(r) && !r.isRestoring && Array.isArray(r.timeline)
  && typeof r.currentIndex === 'number' && r.currentIndex >= 0 && r.currentIndex < r.timeline.length;

export function openBatch(ctx, source) {
  const r = ctx?.rollback;
  if (validTimeline(r)) {
    r.timeline.splice(r.currentIndex + 1);
    return { checkpointIndex: r.currentIndex, source };
  }
  return { checkpointIndex: null, source };
}

export function recordAction(ctx, batch, type, payload) {
  const source = batch?.source ?? 'interaction';
  if (!REPLAY_REGISTRY[type]?.recordFor.includes(source)) return;
  const r = ctx?.rollback;
  if (!isObject(r) || r.isRestoring || !Array.isArray(r.timeline)) return;
  let index = typeof batch?.checkpointIndex === 'number' ? batch.checkpointIndex : null;
  if (index === null) {
    if (typeof r.currentIndex !== 'number' || r.currentIndex < 0 || r.currentIndex >= r.timeline.length) return;
    r.timeline.splice(r.currentIndex + 1);
    index = r.currentIndex;
  }
  const target = r.timeline[index];
  if (!isObject(target)) return;
  target.executedActions ??= [];
  target.executedActions.push({ type, payload: copy(payload) });
}

/** Timeline prepared for a save slot: kept action types only, no baseline. */
export function timelineForSave(rollback) {
  if (!isObject(rollback)) return rollback;
  const out = copy(rollback);
  delete out.baselineVariables;
  if (Array.isArray(out.timeline)) {
    for (const entry of out.timeline) {
      if (!isObject(entry) || !Array.isArray(entry.executedActions)) continue;
      entry.executedActions = entry.executedActions.filter((a) => REPLAY_REGISTRY[a?.type]?.keep);
      if (!entry.executedActions.length) delete entry.executedActions;
    }
  }
  return out;
}
