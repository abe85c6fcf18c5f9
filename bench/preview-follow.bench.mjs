// The scene editor preview's engine work for one pause in typing: the edited
// line's text changes, the preview data is made from the page's data (frozen
// lines shared between edits), the engine is brought to the line and its
// presentation, render state (twice, as the controller and the paint read it)
// and line changes are read. Measured in a section of 5,000 lines and in one
// of a single line, by the engine that goes on from its state and by a fresh
// engine for every pause (the baseline, same run, same caches).
//
// Goal: a pause in the long section costs at most 2x one in the short section.
import { performance } from 'node:perf_hooks';
import { createEngine } from '../web/engine/engine.js';
import { createEffectsHandler } from '../web/engine/effects.js';
import { createEmptyPersistence } from '../web/engine/persistence.js';
import { deepFreeze } from '../web/values/values.js';
import { buildPreviewProjectData } from '../web/scenes/preview/previewData.js';
import { storyProjectData, PROLOGUE, PROLOGUE_SCENE, ADV } from '../tests/js/lib/engineStory.js';

const PAUSES = 40;
const say = (text) => ({ dialogue: { mode: 'adv', ui: { resourceId: ADV }, content: [{ text }] } });

function page(count) {
  const data = storyProjectData({ lines: Array.from({ length: count }, (_, i) => ({ id: `l${i}`, actions: say(`Line ${i} of the scene.`) })) });
  deepFreeze(data.story.scenes[PROLOGUE_SCENE].sections[PROLOGUE].lines);
  const lineId = `l${Math.floor(count / 2)}`;
  // a key typed: the edited line is a new frozen object, every other line the same
  const type = (pd, text) => {
    const scene = pd.story.scenes[PROLOGUE_SCENE];
    const section = scene.sections[PROLOGUE];
    const lines = Object.freeze(section.lines.map((line) => (line.id === lineId ? deepFreeze({ id: lineId, actions: say(text) }) : line)));
    return { ...pd, story: { ...pd.story, scenes: { ...pd.story.scenes, [PROLOGUE_SCENE]: { ...scene, sections: { ...scene.sections, [PROLOGUE]: { ...section, lines } } } } } };
  };
  return { data, type, selection: { sceneId: PROLOGUE_SCENE, sectionId: PROLOGUE, lineId } };
}

function freshEngine(projectData) {
  let engine;
  const handler = createEffectsHandler({ getEngine: () => engine, quillGraphics: { render() {} }, ticker: { add() {}, remove() {} }, persistence: createEmptyPersistence() });
  engine = createEngine({ handlePendingEffects: handler });
  engine.init({ initialState: { global: {}, projectData } });
  return engine;
}

function run(count, follows) {
  const { data, type, selection } = page(count);
  let pd = data;
  let engine = freshEngine(buildPreviewProjectData(pd, selection));
  const times = [];
  for (let i = 0; i < PAUSES; i += 1) {
    pd = type(pd, `Typed ${'x'.repeat(i)}`);
    const t0 = performance.now();
    const preview = buildPreviewProjectData(pd, selection);
    if (follows) engine.follow(preview);
    else engine = freshEngine(preview);
    engine.selectPresentationState();
    engine.selectRenderState();
    engine.selectRenderState();
    engine.handleActions({ setNextLineConfig: { auto: { enabled: false } } });
    engine.selectSectionLineChanges({ sectionId: PROLOGUE, includePresentationState: true });
    times.push(performance.now() - t0);
  }
  const sorted = times.slice(5).sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

run(5000, true);
run(5000, false);
const f = (x) => `${x.toFixed(2)} ms`;
const short = { follow: run(1, true), fresh: run(1, false) };
const long = { follow: run(5000, true), fresh: run(5000, false) };
console.log(`1-line section:     a pause ${f(short.follow)} going on, ${f(short.fresh)} with a fresh engine`);
console.log(`5,000-line section: a pause ${f(long.follow)} going on, ${f(long.fresh)} with a fresh engine`);
console.log(`ratio 5000/1 going on ${(long.follow / short.follow).toFixed(2)} (target at most 2); fresh engine ${(long.fresh / short.fresh).toFixed(2)}; going on / fresh in the long section ${(long.follow / long.fresh).toFixed(2)}`);
