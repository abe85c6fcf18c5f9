import { test } from 'node:test';
import assert from 'node:assert/strict';
import fc from 'fast-check';
import { startStory, PROLOGUE } from '../../tests/js/lib/engineStory.js';

// Random play: clicks, completions, choices, rollbacks, saves, loads, skip
// mode and ticks. After every step the read pointer names a line of its
// section and the rollback timeline's current entry is that line.
const op = fc.oneof(
  fc.constant({ kind: 'click' }),
  fc.constant({ kind: 'complete' }),
  fc.constant({ kind: 'choose' }),
  fc.integer({ min: 1, max: 3 }).map((n) => ({ kind: 'rollback', n })),
  fc.integer({ min: 1, max: 2 }).map((slot) => ({ kind: 'save', slot })),
  fc.integer({ min: 1, max: 2 }).map((slot) => ({ kind: 'load', slot })),
  fc.constant({ kind: 'skip' }),
  fc.integer({ min: 1, max: 20 }).map((n) => ({ kind: 'tick', n })),
);

test('random play keeps the pointer and the timeline in step', () => {
  fc.assert(fc.property(fc.array(op, { maxLength: 40 }), (ops) => {
    const s = startStory();
    s.engine.handleActions({ sectionTransition: { sectionId: PROLOGUE } });
    for (const o of ops) {
      if (o.kind === 'click') s.engine.handleActions({ nextLine: {} });
      else if (o.kind === 'complete') s.complete();
      else if (o.kind === 'choose') s.engine.handleActions({ updateVariable: { id: 'up', operations: [{ variableId: 'score', op: 'increment' }] }, nextLine: {} }, undefined, { bypassChoice: true });
      else if (o.kind === 'rollback') s.engine.handleActions({ rollbackByOffset: { offset: -o.n } });
      else if (o.kind === 'save') s.engine.handleActions({ saveSlot: { slotId: o.slot } });
      else if (o.kind === 'load') s.engine.handleActions({ loadSlot: { slotId: o.slot } });
      else if (o.kind === 'skip') s.engine.handleActions({ toggleSkipMode: {} });
      else s.ticker.tick(16, o.n);
      const state = s.engine.selectSystemState();
      const ctx = state.contexts.at(-1);
      const pointer = ctx.pointers.read;
      const lines = state.projectData.story.scenes[Object.keys(state.projectData.story.scenes).find((id) => state.projectData.story.scenes[id].sections[pointer.sectionId])].sections[pointer.sectionId].lines;
      assert.ok(lines.some((l) => l.id === pointer.lineId), `pointer ${pointer.lineId} exists`);
      const entry = ctx.rollback.timeline[ctx.rollback.currentIndex];
      assert.deepEqual([entry.sectionId, entry.lineId], [pointer.sectionId, pointer.lineId]);
      assert.equal(ctx.rollback.isRestoring, false);
      assert.ok(Number.isInteger(ctx.variables.score) && ctx.variables.score >= 0);
    }
  }), { numRuns: 60 });
});
