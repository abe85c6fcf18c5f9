// Story engine: one click-through step (complete + advance + render) at the
// start and near the end of a 400-line section, each as a ratio to a
// structuredClone of the engine's project data measured in the same run.
// The fold is recomputed per query, so late lines cost more than early ones.
import { performance } from 'node:perf_hooks';
import { createEngine } from '../web/engine/engine.js';
import { createEffectsHandler } from '../web/engine/effects.js';
import { createEmptyPersistence } from '../web/engine/persistence.js';
import { storyProjectData, PROLOGUE } from '../web/engine/fixture.testdata.js';

const LINES = 400;
const lines = Array.from({ length: LINES }, (_, i) => ({
  id: `l${i}`,
  actions: {
    dialogue: { mode: 'adv', ui: { resourceId: 'uZJXyWr52c8Q' }, content: [{ text: `Line ${i} says \${variables.score}` }] },
    ...(i % 10 === 0 ? { background: { resourceId: 'dTZmJFizSDGF' } } : {}),
    ...(i % 25 === 0 ? { updateVariable: { id: 'u', operations: [{ variableId: 'score', op: 'increment' }] } } : {}),
  },
}));
const projectData = storyProjectData({ lines });

function start() {
  let engine;
  const ticker = { add() {}, remove() {} };
  const handler = createEffectsHandler({ getEngine: () => engine, quillGraphics: { render() {} }, ticker, persistence: createEmptyPersistence() });
  engine = createEngine({ handlePendingEffects: handler });
  engine.init({ initialState: { global: {}, projectData } });
  engine.handleActions({ sectionTransition: { sectionId: PROLOGUE } });
  return engine;
}

function time(fn, runs) {
  const t0 = performance.now();
  for (let i = 0; i < runs; i += 1) fn();
  return (performance.now() - t0) / runs;
}

const step = (engine) => () => { engine.handleActions({ nextLine: {} }); engine.handleActions({ nextLine: {} }); };
const baseline = time(() => structuredClone(projectData), 20);
const early = start();
const earlyStep = time(step(early), 20);
const late = start();
late.handleActions({ jumpToLine: { lineId: `l${LINES - 60}` } });
const lateStep = time(step(late), 20);
console.log(`baseline structuredClone(projectData): ${baseline.toFixed(3)} ms`);
console.log(`step near line 10:  ${(earlyStep / baseline).toFixed(2)}x baseline`);
console.log(`step near line ${LINES - 50}: ${(lateStep / baseline).toFixed(2)}x baseline`);
