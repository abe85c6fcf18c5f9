// Story engine: one click-through step (complete + advance + render) near the
// start and near the end of a 5,000-line section, after a warm-up, each as a
// ratio to a structuredClone of the engine's project data measured in the
// same run.
//
// Goal: a step near line 5,000 costs at most 1.2x a step near line 10.
import { performance } from 'node:perf_hooks';
import { createEngine } from '../web/engine/engine.js';
import { createEffectsHandler } from '../web/engine/effects.js';
import { createEmptyPersistence } from '../web/engine/persistence.js';
import { storyProjectData, PROLOGUE } from '../tests/js/lib/engineStory.js';

const LINES = 5000;
const lines = Array.from({ length: LINES }, (_, i) => ({
  id: `l${i}`,
  actions: {
    dialogue: { mode: 'adv', ui: { resourceId: 'uZJXyWr52c8Q' }, content: [{ text: `Line ${i} says \${variables.score}` }] },
    ...(i % 10 === 0 ? { background: { resourceId: 'dTZmJFizSDGF' } } : {}),
    ...(i % 25 === 0 ? { updateVariable: { id: 'u', operations: [{ variableId: 'score', op: 'increment' }] } } : {}),
  },
}));
const projectData = storyProjectData({ lines });

function start(lineId) {
  let engine;
  const ticker = { add() {}, remove() {} };
  const handler = createEffectsHandler({ getEngine: () => engine, quillGraphics: { render() {} }, ticker, persistence: createEmptyPersistence() });
  engine = createEngine({ handlePendingEffects: handler });
  engine.init({ initialState: { global: {}, projectData } });
  engine.handleActions({ sectionTransition: { sectionId: PROLOGUE } });
  if (lineId) engine.handleActions({ jumpToLine: { lineId } });
  return engine;
}

const step = (engine) => { engine.handleActions({ nextLine: {} }); engine.handleActions({ nextLine: {} }); };

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function time(fn, runs) {
  const t0 = performance.now();
  for (let i = 0; i < runs; i += 1) fn();
  return (performance.now() - t0) / runs;
}

// Fresh engines per round keep both positions where they are named; the
// rounds alternate so that load on the machine falls on both alike.
const ROUNDS = 7;
const STEPS = 5;
const earlyTimes = [];
const lateTimes = [];
const cloneTimes = [];
for (let warm = 0; warm < 2; warm += 1) { step(start('l5')); step(start(`l${LINES - 60}`)); structuredClone(projectData); }
for (let r = 0; r < ROUNDS; r += 1) {
  const early = start('l5');
  earlyTimes.push(time(() => step(early), STEPS));
  const late = start(`l${LINES - 60}`);
  lateTimes.push(time(() => step(late), STEPS));
  cloneTimes.push(time(() => structuredClone(projectData), 1));
}
const baseline = median(cloneTimes);
const early = median(earlyTimes);
const late = median(lateTimes);
const ratio = late / early;
console.log(`baseline structuredClone(projectData, ${LINES} lines): ${baseline.toFixed(3)} ms`);
console.log(`step near line 10:   ${early.toFixed(3)} ms, ${(early / baseline).toFixed(3)}x baseline`);
console.log(`step near line ${LINES - 50}: ${late.toFixed(3)} ms, ${(late / baseline).toFixed(3)}x baseline`);
console.log(`goal: step near line ${LINES - 50} <= 1.20x step near line 10 -> ${ratio <= 1.2 ? 'met' : 'not met'} (${ratio.toFixed(2)}x)`);
