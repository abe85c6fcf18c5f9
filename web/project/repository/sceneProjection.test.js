// Scene projection and overviews over the real model adapter, with the
// project store's checkpoint operations held in a Map.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  commandToRepositoryEvent, createEmptyRepositoryState, createProjectCreateEvent, reduceEventToState, reduceEventsToState,
} from './modelAdapter.js';
import { SCENE_VIEW_NAME, scenePartition, storyScenePartition, stripSceneLines } from './partitions.js';
import { loadSceneProjection, loadSceneProjections } from './sceneProjection.js';
import { buildSceneOverview } from './sceneOverviews.js';
import { TITLE_SCENE, TITLE_SECTION, projectTemplate } from '../../../tests/js/lib/projectFixtures.js';

const template = projectTemplate();
const TITLE = TITLE_SCENE;
const SECTION = TITLE_SECTION;
const actor = { userId: 'u', clientId: 'c' };

function checkpointStore() {
  const rows = new Map();
  return {
    rows,
    loadMaterializedViewCheckpoint: async ({ viewName, partition }) => structuredClone(rows.get(`${viewName}|${partition}`)),
    saveMaterializedViewCheckpoint: async (cp) => rows.set(`${cp.viewName}|${cp.partition}`, structuredClone({ viewVersion: cp.viewVersion, lastCommittedId: cp.lastCommittedId, value: cp.value, updatedAt: cp.updatedAt })),
    deleteMaterializedViewCheckpoint: async ({ viewName, partition }) => rows.delete(`${viewName}|${partition}`),
  };
}
let n = 0;
const ev = (type, partition, payload, id) => ({
  ...commandToRepositoryEvent({ command: { id: id ?? `e${++n}`, projectId: 'p', partition, type, payload, actor, clientTs: n, schemaVersion: 1 } }),
});
const number = (events) => events.map((e, i) => ({ ...e, committedId: i + 1 }));
const lines = (value) => Object.keys(value.scenes.items[TITLE]?.sections.items[SECTION].lines.items ?? {});
const templateLines = Object.keys(template.scenes.items[TITLE].sections.items[SECTION].lines.items);

function logger() {
  const warnings = [];
  const errors = [];
  return { warnings, errors, warn: (...a) => warnings.push(a), error: (...a) => errors.push(a) };
}

async function project(events, store = checkpointStore(), log = logger()) {
  const numbered = number(events);
  let main = createEmptyRepositoryState();
  for (const e of numbered) {
    if (e.partition === 'm' || e.partition.startsWith('m:s:')) {
      try {
        main = reduceEventToState({ repositoryState: main, event: e });
      } catch {
        // obsolete structure events are skipped here as well
      }
    }
  }
  main = stripSceneLines(main);
  const value = await loadSceneProjection({
    store, mainState: main, events: numbered, createInitialState: createEmptyRepositoryState, reduceEventToState, reduceEventsToState, sceneId: TITLE, logger: log,
  });
  return { value, store, log, main };
}

const boot = () => createProjectCreateEvent({ projectId: 'p', state: template });
const lineCreate = (lineId) => ev('line.create', scenePartition(TITLE), { sectionId: SECTION, lines: [{ lineId, data: { actions: {} } }], position: 'last' }, `c-${lineId}`);
const lineDelete = (lineId) => ev('line.delete', scenePartition(TITLE), { lineIds: [lineId] });

test('a scene seeded by the bootstrap event projects from it alone, checkpointed at 0', async () => {
  const { value, store } = await project([boot()]);
  assert.deepEqual(lines(value), templateLines);
  const cp = store.rows.get(`${SCENE_VIEW_NAME}|${scenePartition(TITLE)}`);
  assert.equal(cp.lastCommittedId, 0);
  assert.equal(cp.viewVersion, '2');
});

test('obsolete events are skipped with a warning; other failures are logged and thrown', async () => {
  const { value, log } = await project([boot(), lineCreate('A'), lineDelete('A'), lineDelete('A'), lineCreate('B')]);
  assert.deepEqual(lines(value), [...templateLines, 'B']);
  assert.equal(log.warnings.length, 1);
  assert.equal(log.warnings[0][0], '[sceneProjection] skipped obsolete replay event');
  assert.equal(log.warnings[0][1].sceneId, TITLE);

  const dupSection = ev('section.create', storyScenePartition(TITLE), { sceneId: TITLE, sectionId: SECTION, data: { name: 'again' }, position: 'last' });
  const skipped = await project([boot(), dupSection, lineCreate('C')]);
  assert.deepEqual(lines(skipped.value), [...templateLines, 'C']);

  // A missing section makes "section.update" obsolete; a bad payload is not obsolete.
  const gone = await project([boot(), ev('section.update', storyScenePartition(TITLE), { sectionId: 'missingSect1', data: { name: 'x' } })]);
  assert.deepEqual(lines(gone.value), templateLines);
  const failing = logger();
  const store = checkpointStore();
  const bad = ev('line.update_actions', scenePartition(TITLE), { lineId: templateLines[0], data: 'nope' });
  await assert.rejects(project([boot(), lineCreate('D'), bad], store, failing), /payload.data must be an object/);
  assert.equal(failing.errors[0][0], '[sceneProjection] replay failed');
  const record = failing.errors[0][1];
  assert.deepEqual([record.sceneId, record.index, record.failedEvent.commandType, record.failedEvent.linePresent], [TITLE, 2, 'line.update_actions', true]);
  assert.ok(record.relevantHistory.some((h) => h.eventId === 'c-D'));
  assert.equal(store.rows.size, 0, 'no checkpoint after a failed replay');
});

test('a replay batch refused at obsolete events ends as the replay one event at a time does', async () => {
  const dupSection = () => ev('section.create', storyScenePartition(TITLE), { sceneId: TITLE, sectionId: SECTION, data: { name: 'again' }, position: 'last' });
  const update = (lineId, text) => ev('line.update_actions', scenePartition(TITLE), { lineId, data: { dialogue: { content: [{ text }] } } });
  const missing = () => ev('section.update', storyScenePartition(TITLE), { sectionId: 'missingSect1', data: { name: 'x' } });
  const histories = [
    [boot(), dupSection(), lineCreate('A'), update('A', 'a'), lineCreate('B')],
    [boot(), lineCreate('A'), lineDelete('A'), lineDelete('A'), lineCreate('B'), update('B', 'b'), missing(), lineCreate('C'), dupSection()],
    [boot(), dupSection(), dupSection(), missing(), lineCreate('A')],
    [boot(), lineCreate('A'), ...Array.from({ length: 300 }, (_, i) => (i % 97 === 5 ? missing() : update('A', `t${i}`))), lineCreate('B')],
  ];
  for (const events of histories) {
    const batched = await project(events);
    const numbered = number(events);
    const single = logger();
    const value = await loadSceneProjection({
      store: checkpointStore(), mainState: batched.main, events: numbered, createInitialState: createEmptyRepositoryState, reduceEventToState, sceneId: TITLE, logger: single,
    });
    assert.deepEqual(batched.value, value);
    assert.deepEqual(batched.log.warnings.map((w) => w[1].eventId), single.warnings.map((w) => w[1].eventId));
  }
});

test('checkpoints: a current one is reused, a two-scene value is rebuilt, a removed scene loses it', async () => {
  const events = [boot(), lineCreate('A')];
  const first = await project(events);
  const key = `${SCENE_VIEW_NAME}|${scenePartition(TITLE)}`;
  const cp = first.store.rows.get(key);
  cp.value.scenes.items[TITLE].sections.items[SECTION].name = 'from checkpoint';
  first.store.rows.set(key, cp);
  const reused = await project(events, first.store);
  assert.equal(reused.value.scenes.items[TITLE].sections.items[SECTION].name, 'from checkpoint');

  const twoScenes = structuredClone(cp);
  twoScenes.value.scenes.items.other = { type: 'scene' };
  first.store.rows.set(key, twoScenes);
  const rebuilt = await project(events, first.store);
  assert.notEqual(rebuilt.value.scenes.items[TITLE].sections.items[SECTION].name, 'from checkpoint');
  assert.deepEqual(Object.keys(first.store.rows.get(key).value.scenes.items), [TITLE]);

  const removed = await project([...events, ev('scene.delete', 'm', { sceneIds: [TITLE] })], first.store);
  assert.deepEqual(removed.value, { scenes: { items: {} } });
  assert.equal(first.store.rows.has(key), false);
});

test('several scenes at once give the values and checkpoints of each projected alone', async () => {
  const PROLOGUE = 's2ZCvYbVSVEH';
  const FOLDER = 'PhJJHvCyDo2W';
  const prologueLine = ev('line.create', scenePartition(PROLOGUE), { sectionId: 'vVsBKgmCcNHX', lines: [{ lineId: 'P1', data: { actions: {} } }], position: 'last' });
  const rename = ev('section.update', storyScenePartition(TITLE), { sectionId: SECTION, data: { name: 'Renamed' } });
  const events = number([boot(), lineCreate('A'), prologueLine, rename, lineCreate('B')]);
  const { main } = await project(events);
  const ids = [TITLE, PROLOGUE, FOLDER, 'missing'];
  // The title scene starts from an older checkpoint of its own, the prologue from none.
  const seededStore = async () => {
    const store = checkpointStore();
    await loadSceneProjection({ store, mainState: main, events: events.slice(0, 2), createInitialState: createEmptyRepositoryState, reduceEventToState, reduceEventsToState, sceneId: TITLE, logger: logger() });
    store.rows.set(`${SCENE_VIEW_NAME}|${scenePartition('missing')}`, { viewVersion: '2', lastCommittedId: 0, value: { scenes: { items: {} } } });
    return store;
  };
  const args = { mainState: main, events, createInitialState: createEmptyRepositoryState, reduceEventToState, reduceEventsToState, logger: logger(), now: () => 7 };
  const alone = await seededStore();
  const expected = new Map();
  for (const id of ids) expected.set(id, await loadSceneProjection({ ...args, store: alone, sceneId: id }));
  const together = await seededStore();
  together.loadMaterializedViewCheckpoints = async ({ viewName, partitions }) =>
    partitions.map((p) => together.rows.get(`${viewName}|${p}`) && { ...together.rows.get(`${viewName}|${p}`), partition: p }).filter(Boolean);
  const values = await loadSceneProjections({ ...args, store: together, sceneIds: ids });
  assert.deepEqual(values, expected);
  assert.deepEqual(lines(values.get(TITLE)), [...templateLines, 'A', 'B']);
  assert.equal(values.get(TITLE).scenes.items[TITLE].sections.items[SECTION].name, 'Renamed');
  assert.deepEqual(Object.keys(values.get(PROLOGUE).scenes.items[PROLOGUE].sections.items.vVsBKgmCcNHX.lines.items).at(-1), 'P1');
  assert.deepEqual(new Map(together.rows), new Map(alone.rows));
  assert.equal(together.rows.get(`${SCENE_VIEW_NAME}|${scenePartition(TITLE)}`).lastCommittedId, 5);
  assert.equal(together.rows.has(`${SCENE_VIEW_NAME}|${scenePartition('missing')}`), false);
});

test('overviews: targets, dead ends, names and layout buttons', () => {
  const state = structuredClone(template);
  const scene = state.scenes.items[TITLE];
  const section = (id, name, actionsList) => ({
    id, name, lines: { items: Object.fromEntries(actionsList.map((a, i) => [`${id}l${i}`, { id: `${id}l${i}`, actions: a }])), tree: actionsList.map((_, i) => ({ id: `${id}l${i}` })) },
  });
  state.layouts.items.menuLayout = {
    id: 'menuLayout', type: 'layout', name: 'm', layoutType: 'general',
    elements: { items: { btn: { id: 'btn', type: 'rect', click: { payload: { actions: { sectionTransition: { sceneId: 'sceneC' } } } } } }, tree: [{ id: 'btn' }] },
  };
  scene.sections = {
    items: {
      s1: section('s1', '', []),
      s2: section('s2', 'Overlay', [{ pushOverlay: { resourceId: 'x' } }]),
      s3: section('s3', '', [{ choice: { items: [{ events: { click: { actions: { sectionTransition: { sceneId: 'sceneB' } } } } }] } }]),
      s4: section('s4', 'Hidden', [{ visual: { when: { sectionTransition: { sceneId: 'sceneX' } } } }]),
      s5: section('s5', 'Layout', [{ background: { resourceId: 'menuLayout', resourceType: 'layout' } }]),
      f: { id: 'f', type: 'folder', name: 'folder' },
    },
    tree: [{ id: 's1' }, { id: 'f', children: [{ id: 's2' }] }, { id: 's3' }, { id: 's4' }, { id: 's5' }],
  };
  delete scene.name;
  const o = buildSceneOverview(state, TITLE);
  assert.equal(o.name, `Scene ${TITLE}`);
  assert.deepEqual(o.sections.map((s) => [s.name, s.outgoingSceneIds, s.isDeadEnd]), [
    ['Section 1', [], true],
    ['Overlay', [], false],
    ['Section 3', ['sceneB'], false],
    ['Hidden', [], true],
    ['Layout', ['sceneC'], false],
  ]);
  assert.deepEqual(o.outgoingSceneIds, ['sceneB', 'sceneC']);
  assert.equal(buildSceneOverview(state, 'nope'), undefined);
  assert.equal(buildSceneOverview(state, ''), undefined);
});

test('overview runtime: main changes stale every other scene, a scene event only its own', async (t) => {
  const { createSceneOverviewRuntime } = await import('./sceneOverviews.js');
  const { OVERVIEW_VIEW_NAME } = await import('./partitions.js');
  const store = checkpointStore();
  store.loadMaterializedViewCheckpoints = async ({ viewName, partitions }) =>
    partitions.map((p) => store.rows.get(`${viewName}|${p}`) && { ...store.rows.get(`${viewName}|${p}`), partition: p }).filter(Boolean);
  const main = stripSceneLines(structuredClone(template));
  main.scenes.items.other1 = { id: 'other1', type: 'scene', name: 'O1', sections: { items: {}, tree: [] } };
  main.scenes.items.other2 = { id: 'other2', type: 'scene', name: 'O2', sections: { items: {}, tree: [] } };
  const history = [];
  let projections = 0;
  const runtime = createSceneOverviewRuntime({
    store,
    logger: logger(),
    listCommittedAfter: async ({ sinceCommittedId, limit }) => history.slice(sinceCommittedId, sinceCommittedId + limit),
    getMainState: () => main,
    getActiveSceneId: () => TITLE,
    getActiveSceneValue: () => ({ scenes: { items: { [TITLE]: structuredClone(template.scenes.items[TITLE]) } } }),
    loadSceneProjection: async (id) => {
      projections += 1;
      return { scenes: { items: { [id]: structuredClone(main.scenes.items[id]) } } };
    },
  });
  const all = await runtime.loadSceneOverviews({ sceneIds: [TITLE, 'other1', 'other2', 'missing', ''] });
  assert.deepEqual(Object.keys(all), [TITLE, 'other1', 'other2']);
  await runtime.flushSceneOverviews();
  const has = (id) => store.rows.has(`${OVERVIEW_VIEW_NAME}|${scenePartition(id)}`);
  assert.deepEqual([has(TITLE), has('other1'), has('other2')], [true, true, true]);
  // Current checkpoints are reused without projecting again.
  projections = 0;
  await runtime.loadSceneOverviews({ sceneIds: ['other1', 'other2'] });
  assert.equal(projections, 0);

  t.mock.timers.enable({ apis: ['setTimeout'] });
  const push = (e) => history.push({ ...e, committedId: history.length + 1 });
  push({ partition: scenePartition('other1'), type: 'line.create' });
  await runtime.handleCommittedEvents([history.at(-1)]);
  t.mock.timers.tick(1000);
  await new Promise(setImmediate);
  await runtime.flushSceneOverviews();
  assert.deepEqual([has(TITLE), has('other1'), has('other2')], [true, false, true], 'only that scene');

  push({ partition: 'm', type: 'scene.update' });
  await runtime.handleCommittedEvents([history.at(-1)]);
  t.mock.timers.tick(1000);
  await runtime.flushSceneOverviews();
  assert.deepEqual([has(TITLE), has('other1'), has('other2')], [true, false, false], 'the active scene is rebuilt, others dropped');
  assert.equal(store.rows.get(`${OVERVIEW_VIEW_NAME}|${scenePartition(TITLE)}`).lastCommittedId, 2);
});
