// A host that freezes its lines and restarts the engine on project data that
// shares them with the last start (the editor preview does, after each edit)
// must see exactly what a fresh start on an unshared copy shows: the engine
// keeps folds per frozen line, and those must never leak from one start to
// the next.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createEngine } from './engine.js';
import { createEffectsHandler } from './effects.js';
import { createEmptyPersistence } from './persistence.js';
import { ADV, PROLOGUE, PROLOGUE_SCENE, templateProjectData } from '../../tests/js/lib/engineStory.js';

const BG = 'F1cCfmybW15b';
const BG2 = 'e65Rh7aspsRF';

function freeze(value) {
  if (value === null || typeof value !== 'object' || Object.isFrozen(value)) return value;
  Object.freeze(value);
  for (const child of Object.values(value)) freeze(child);
  return value;
}

const say = (id, text, extra = {}) => ({ id, actions: { dialogue: { mode: 'adv', ui: { resourceId: ADV }, content: [{ text }], ...extra } } });
const withBg = (line, resourceId) => ({ ...line, actions: { ...line.actions, background: { resourceId } } });

const initial = [
  withBg(say('a', 'One'), BG),
  say('b', 'Two', { character: { name: 'Ann' } }),
  say('c', 'Three'),
  say('d', ' more', { append: true }),
  say('e', 'Five'),
  withBg(say('f', 'Six'), BG2),
  say('g', 'Seven'),
];

// each edit maps the lines before it to the lines after it (frozen lines kept where untouched)
const edits = [
  ['text of a middle line', (ls) => ls.map((l) => (l.id === 'c' ? say('c', 'Three!') : l))],
  ['the line an append continues', (ls) => ls.map((l) => (l.id === 'c' ? say('c', 'Tres') : l))],
  ['a background moves onto a later line', (ls) => ls.map((l) => (l.id === 'a' ? say('a', 'One') : l.id === 'e' ? withBg(l, BG) : l))],
  ['a speaker name', (ls) => ls.map((l) => (l.id === 'b' ? say('b', 'Two', { character: { name: 'Bea' } }) : l))],
  ['a line inserted', (ls) => [...ls.slice(0, 2), say('x', 'Inserted'), ...ls.slice(2)]],
  ['a line deleted', (ls) => ls.filter((l) => l.id !== 'x')],
  ['two lines swapped', (ls) => { const out = ls.slice(); [out[1], out[2]] = [out[2], out[1]]; return out; }],
  ['the screen cleared', (ls) => ls.map((l) => (l.id === 'e' ? { ...l, actions: { ...l.actions, cleanAll: true } } : l))],
  ['back to the start', () => initial],
];

function projectWith(lines, lineId) {
  const pd = templateProjectData();
  pd.story.initialSceneId = PROLOGUE_SCENE;
  const scene = pd.story.scenes[PROLOGUE_SCENE];
  scene.initialSectionId = PROLOGUE;
  scene.sections[PROLOGUE] = { ...scene.sections[PROLOGUE], lines, initialLineId: lineId };
  return pd;
}

function start(projectData) {
  let engine;
  const handler = createEffectsHandler({
    getEngine: () => engine, quillGraphics: { render() {} }, ticker: { add() {}, remove() {} }, persistence: createEmptyPersistence(),
  });
  engine = createEngine({ handlePendingEffects: handler, now: () => 0 });
  engine.init({ initialState: { global: {}, projectData } });
  return engine;
}

function view(engine) {
  const at = {
    render: engine.selectRenderState(),
    presentation: engine.selectPresentationState(),
    changes: engine.selectPresentationChanges(),
    lines: engine.selectSectionLineChanges({ sectionId: PROLOGUE, includePresentationState: true }),
  };
  engine.handleActions({ nextLine: {} });
  return { ...at, next: { render: engine.selectRenderState(), presentation: engine.selectPresentationState() } };
}

test('restarts on shared frozen lines show what a fresh start on a copy shows', () => {
  // one frozen template for every shared start, as the editor keeps its resources
  const shared = freeze(templateProjectData());
  let lines = freeze(initial.map((l) => ({ ...l })));
  for (const [name, edit] of edits) {
    lines = freeze(edit(lines));
    for (const { id: lineId } of lines) {
      const data = projectWith(lines, lineId);
      data.resources = shared.resources;
      const fresh = view(start(structuredClone(data)));
      const reused = view(start(data));
      assert.deepEqual(reused, fresh, `${name}, from ${lineId}`);
    }
  }
});

test('an unfrozen project is copied at the start: later changes by the host do not reach the engine', () => {
  const open = projectWith(structuredClone(initial), 'c');
  const engine = start(open);
  open.story.scenes[PROLOGUE_SCENE].sections[PROLOGUE].lines[2].actions.dialogue.content[0].text = 'changed after the start';
  assert.deepEqual(engine.selectPresentationState().dialogue.content, [{ text: 'Three' }]);
});
