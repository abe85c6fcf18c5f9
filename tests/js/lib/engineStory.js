// A small story on top of the default template, shared by the engine tests:
// the title scene, then a prologue with dialogue, a choice that changes a
// context variable, a device variable, a computed one and a few more lines.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import path from 'node:path';
import { normalizeRepositoryState, toEngineProjectData } from '../../../web/project/model/index.js';
import { createEngine } from '../../../web/engine/engine.js';
import { createEffectsHandler } from '../../../web/engine/effects.js';
import { createMemoryPersistence } from '../../../web/engine/persistence.js';

const here = path.dirname(fileURLToPath(import.meta.url));
let base;

export function templateProjectData() {
  if (!base) {
    const repo = normalizeRepositoryState(JSON.parse(readFileSync(path.join(here, '../../../templates/default/repository.json'), 'utf8')));
    repo.project = { ...repo.project, resolution: { width: 1920, height: 1080 } };
    base = toEngineProjectData(repo);
  }
  return structuredClone(base);
}

export const TITLE_SECTION = 'vYFSadbWE1wg';
export const PROLOGUE_SCENE = 's2ZCvYbVSVEH';
export const PROLOGUE = 'vVsBKgmCcNHX';
export const ADV = 'uZJXyWr52c8Q';
export const CHOICE_LAYOUT = '8tAUiA4JKC41';
export const CONFIRM_LAYOUT = 'w5dpfgGV4xv8';
export const MENU_LAYOUT = 'PRN8EzMybKuk';

const say = (text, extra = {}) => ({ dialogue: { mode: 'adv', ui: { resourceId: ADV }, content: [{ text }], ...extra } });

export function storyProjectData({ lines } = {}) {
  const pd = templateProjectData();
  pd.resources.variables = {
    score: { type: 'number', scope: 'context', default: 0 },
    volumeSeen: { type: 'boolean', scope: 'device' },
    name: { type: 'string', scope: 'account', default: 'Ann' },
    double: { type: 'number', scope: 'context', computed: { expr: { mul: [{ var: 'variables.score' }, 2] } } },
  };
  pd.story.scenes[PROLOGUE_SCENE].sections[PROLOGUE].lines = lines ?? [
    { id: 'l1', actions: { ...say('Hello'), control: { resourceId: 'U1EVdgKhbcoE', resourceType: 'control' } } },
    {
      id: 'l2',
      actions: {
        ...say('Score ${variables.score}'),
        choice: {
          resourceId: CHOICE_LAYOUT,
          items: [
            { content: 'Up', events: { click: { actions: { updateVariable: { id: 'up', operations: [{ variableId: 'score', op: 'increment' }] }, nextLine: {} } } } },
            { content: 'Stay', events: { click: { actions: { nextLine: {} } } } },
          ],
        },
      },
    },
    { id: 'l3', actions: say('After the choice') },
    { id: 'l4', actions: say('Fourth') },
    { id: 'l5', actions: say('Last') },
  ];
  return pd;
}

/** An engine wired to a recording renderer, a manual ticker and memory persistence. */
export function startStory({ projectData = storyProjectData(), global = {}, namespace = 'test', now } = {}) {
  const renders = [];
  const callbacks = new Set();
  const ticker = {
    add: (cb) => callbacks.add(cb),
    remove: (cb) => callbacks.delete(cb),
    tick(deltaMS, times = 1) { for (let i = 0; i < times; i += 1) for (const cb of [...callbacks]) cb({ deltaMS }); },
    get size() { return callbacks.size; },
  };
  const persistence = createMemoryPersistence({ namespace });
  const errors = [];
  let engine;
  const handler = createEffectsHandler({
    getEngine: () => engine,
    quillGraphics: { render: (state) => renders.push(state) },
    ticker,
    persistence,
    handlePersistenceError: (e) => errors.push(e),
  });
  engine = createEngine({ handlePendingEffects: handler, now });
  engine.init({ initialState: { global, projectData }, namespace });
  const last = () => renders[renders.length - 1];
  const pointer = () => engine.selectSystemState().contexts.at(-1).pointers.read;
  const complete = () => handler.handleQuillGraphicsEvent('renderComplete', { id: last().id, aborted: false });
  return { engine, handler, renders, ticker, persistence, errors, last, pointer, complete, projectData };
}

/** Depth-first search for an element by id in a render state. */
export function findElement(nodes, id) {
  for (const node of nodes || []) {
    if (node?.id === id) return node;
    const inner = findElement(node?.children, id);
    if (inner) return inner;
  }
  return null;
}

export function collect(nodes, test, out = []) {
  for (const node of nodes || []) {
    if (test(node)) out.push(node);
    collect(node?.children, test, out);
  }
  return out;
}
