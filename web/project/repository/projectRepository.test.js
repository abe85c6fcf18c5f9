// The project repository over a real project store: "project.db" in a
// granted temporary folder, through the real host's SQL bridge.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { startBridgeStdio, tempDir } from '../../../tests/e2e/lib/host.js';
import { openProjectStore } from '../store/projectStore.js';
import {
  adoptRepositoryState, assertRepositoryState, commandToRepositoryEvent, createEmptyRepositoryState, createProjectCreateEvent,
  isCheckedDocument, reduceEventToState, reduceEventsToState,
} from './modelAdapter.js';
import { createProjectRepository } from './projectRepository.js';
import { readProjectEvents } from './projectEvents.js';
import { SCENE_VIEW_NAME, MAIN_VIEW_NAME, OVERVIEW_VIEW_NAME, scenePartition, storyScenePartition, stripSceneLines } from './partitions.js';
import { normalizeRepositoryState } from '../model/index.js';
import { TITLE_SCENE, TITLE_SECTION, projectTemplate } from '../../../tests/js/lib/projectFixtures.js';

const template = projectTemplate();
const TITLE = TITLE_SCENE;
const SECTION = TITLE_SECTION;
const actor = { userId: 'u', clientId: 'c' };

let host;
let folder;
let n = 0;
before(() => {
  folder = tempDir('qz-repo-');
  host = startBridgeStdio({ grant: [folder.dir] });
});
after(async () => {
  await host.close();
  folder.remove();
});

async function freshStore() {
  n += 1;
  const projectPath = path.join(folder.dir, `project-${n}`);
  mkdirSync(projectPath);
  return openProjectStore({ invoke: host.invoke, projectPath, projectId: 'p1', logger: quiet });
}
const quiet = { warn() {}, error() {}, log() {} };

let clock = 1000;
const event = (type, partition, payload, id) =>
  commandToRepositoryEvent({ command: { id: id ?? `${type}-${++clock}`, projectId: 'p1', partition, type, payload, actor, clientTs: ++clock, schemaVersion: 1 } });
const lineCreate = (lineId, text = lineId) =>
  event('line.create', scenePartition(TITLE), { sectionId: SECTION, lines: [{ lineId, data: { actions: { dialogue: { content: [{ text }] } } } }], position: 'last' }, `create-${lineId}`);

function adapter(store, extra = {}) {
  return {
    projectId: 'p1',
    store,
    createInitialState: createEmptyRepositoryState,
    reduceEventToState,
    reduceEventsToState,
    normalizeState: normalizeRepositoryState,
    assertState: assertRepositoryState,
    logger: quiet,
    ...extra,
  };
}

async function storeWith(events) {
  const store = await freshStore();
  await store.insertDrafts(events);
  return store;
}

test('lines live only in the active scene; line events update it, its checkpoint and subscribers', async () => {
  const boot = createProjectCreateEvent({ projectId: 'p1', state: template });
  const store = await storeWith([boot, lineCreate('L1'), lineCreate('L2')]);
  const drafts = await store.listDraftsOrdered();
  const repo = await createProjectRepository(adapter(store, { events: drafts, historyStats: await store.getRepositoryHistoryStats() }));
  assert.equal(repo.getRevision(), 3);
  const main = repo.getState();
  assert.deepEqual(main.scenes.items[TITLE].sections.items[SECTION].lines, { items: {}, tree: [] }, 'no scene active: no lines');

  const seen = [];
  repo.subscribe(({ repositoryState, revision }) => seen.push([revision, Object.keys(repositoryState.scenes.items[TITLE].sections.items[SECTION].lines.items)]), { emitCurrent: false });
  await repo.setActiveSceneId(TITLE);
  const templateLines = Object.keys(template.scenes.items[TITLE].sections.items[SECTION].lines.items);
  assert.deepEqual(seen.at(-1), [3, [...templateLines, 'L1', 'L2']]);
  const cp = await store.loadMaterializedViewCheckpoint({ viewName: SCENE_VIEW_NAME, partition: scenePartition(TITLE) });
  assert.equal(cp.lastCommittedId, 3);
  assert.equal(cp.viewVersion, '2');

  const l3 = lineCreate('L3');
  await store.insertDraft(l3);
  await repo.addEvent(l3);
  assert.equal(seen.length, 2, 'one notification per addEvent');
  assert.deepEqual(seen.at(-1), [4, [...templateLines, 'L1', 'L2', 'L3']]);
  const cp2 = await store.loadMaterializedViewCheckpoint({ viewName: SCENE_VIEW_NAME, partition: scenePartition(TITLE) });
  assert.equal(cp2.lastCommittedId, 4);
  assert.deepEqual(Object.keys(cp2.value.scenes.items[TITLE].sections.items[SECTION].lines.items), [...templateLines, 'L1', 'L2', 'L3']);

  // Past states come from the loaded history.
  assert.deepEqual(Object.keys(repo.getState(2).scenes.items[TITLE].sections.items[SECTION].lines.items), [...templateLines, 'L1']);
  // The context state of a line outside the active scene projects that scene.
  await repo.clearActiveSceneId();
  const ctx = await repo.getContextState({ lineIds: ['L2'] });
  assert.ok(ctx.scenes.items[TITLE].sections.items[SECTION].lines.items.L2);
  await repo.flushMaterializedViews();
  await repo.dispose();
  await store.close();
});

test('a current main checkpoint opens without history; a stale one reports hydration progress', async () => {
  const boot = createProjectCreateEvent({ projectId: 'p1', state: template });
  const rename = (name) => event('scene.update', 'm', { sceneId: TITLE, data: { name } });
  const events = [boot, ...Array.from({ length: 9 }, (_, i) => rename(`T${i}`))];
  const store = await storeWith(events);
  const drafts = await store.listDraftsOrdered();
  const first = await createProjectRepository(adapter(store, { events: drafts.slice(0, 4) }));
  await first.flushMainCheckpoint();
  await first.dispose();

  const progress = [];
  const second = await createProjectRepository(adapter(store, { events: drafts, onHydrationProgress: (p) => progress.push(p) }));
  assert.deepEqual(progress[0], { current: 4, total: 10 });
  assert.deepEqual(progress.at(-1), { current: 10, total: 10 });
  assert.equal(second.getState().scenes.items[TITLE].name, 'T8');
  await second.flushMainCheckpoint();
  await second.dispose();

  let loads = 0;
  const counted = { ...store, listCommittedAfter: (q) => { loads += 1; return store.listCommittedAfter(q); } };
  const third = await createProjectRepository(adapter(counted, {
    initialRevision: 10,
    historyLoaded: false,
    loadEvents: () => { loads += 1; return store.listDraftsOrdered(); },
    onHydrationProgress: (p) => progress.push(['third', p]),
  }));
  assert.equal(third.getRevision(), 10);
  assert.equal(third.getState().scenes.items[TITLE].name, 'T8');
  assert.equal(loads, 0, 'no history read');
  assert.equal(progress.filter((p) => p[0] === 'third').length, 0);
  assert.throws(() => third.getState(3), { message: 'Historical repository snapshots require loaded event history' });
  await third.dispose();
  await store.close();
});

test('deleting the active scene clears it and its checkpoints; duplicate creates replay as one', async () => {
  const boot = createProjectCreateEvent({ projectId: 'p1', state: template });
  const sceneB = 'sceneBBBBBBB';
  const createB = event('scene.create', 'm', { sceneId: sceneB, data: { name: 'B' }, position: 'last' });
  const store = await storeWith([boot, createB]);
  const drafts = await store.listDraftsOrdered();
  const repo = await createProjectRepository(adapter(store, { events: drafts }));
  await repo.setActiveSceneId(sceneB);
  await repo.getSceneOverview(sceneB);
  await repo.flushMaterializedViews();
  assert.ok(await store.loadMaterializedViewCheckpoint({ viewName: OVERVIEW_VIEW_NAME, partition: scenePartition(sceneB) }));
  let notified = 0;
  repo.subscribe(() => { notified += 1; }, { emitCurrent: false });
  await repo.addEvent(event('scene.delete', 'm', { sceneIds: [sceneB] }));
  assert.equal(notified, 1);
  assert.equal(repo.getActiveSceneId(), undefined);
  await repo.flushMaterializedViews();
  for (const view of [SCENE_VIEW_NAME, OVERVIEW_VIEW_NAME]) {
    assert.equal(await store.loadMaterializedViewCheckpoint({ viewName: view, partition: scenePartition(sceneB) }), undefined, view);
  }
  assert.ok(await store.loadMaterializedViewCheckpoint({ viewName: MAIN_VIEW_NAME, partition: 'm' }));
  await repo.dispose();

  const color = (hex) => event('color.create', 'm', { colorId: 'colorAAAAAAA', data: { type: 'color', name: 'Red', hex }, position: 'last' }, `color-${hex}`);
  const same = [boot, color('#ff0000'), { ...color('#ff0000'), id: 'again' }];
  const r2 = await createProjectRepository(adapter(store, { events: same }));
  assert.equal(r2.getState(3).colors.items.colorAAAAAAA.hex, '#ff0000');
  const differs = [boot, color('#ff0000'), { ...color('#00ff00'), id: 'again' }];
  const r3 = await createProjectRepository(adapter(store, { events: differs }));
  assert.throws(() => r3.getState(3), (err) => {
    assert.equal(err.name, 'ProjectRepositoryReplayError');
    assert.equal(err.details.replay.failedEventArrayIndex, 2);
    assert.equal(err.details.replay.failedEventOffset, 3);
    return true;
  });
  await r2.dispose();
  await r3.dispose();
  await store.close();
});

test('store mode reads committed pages: past states by loadState, not by getState', async () => {
  const boot = createProjectCreateEvent({ projectId: 'p1', state: template });
  const renames = Array.from({ length: 4 }, (_, i) => event('scene.update', 'm', { sceneId: TITLE, data: { name: `N${i}` } }));
  const store = await freshStore();
  const committed = [boot, ...renames].map((e, i) => ({ ...e, committedId: i + 1, serverTs: 100 + i }));
  await store.applyCommittedBatch({ events: committed, nextCursor: committed.length });
  const repo = await createProjectRepository(adapter(store, { initialRevision: 5, historyLoaded: false, historyStats: await store.getRepositoryHistoryStats(), loadEvents: () => store.listCommitted() }));
  assert.equal(repo.getState().scenes.items[TITLE].name, 'N3');
  assert.throws(() => repo.getState(3), { message: 'Historical repository snapshots require loaded event history' });
  assert.equal((await repo.loadState(3)).scenes.items[TITLE].name, 'N1');
  assert.equal((await repo.loadState(99)).scenes.items[TITLE].name, 'N3', 'clamped to the current revision');
  await repo.dispose();
  await store.close();
});

test('a repository opened from a current checkpoint applies a just-written draft once', async () => {
  const boot = createProjectCreateEvent({ projectId: 'p1', state: template });
  const store = await storeWith([boot, lineCreate('L1')]);
  const first = await createProjectRepository(adapter(store, { events: await store.listDraftsOrdered(), historyStats: await store.getRepositoryHistoryStats() }));
  await first.flushMainCheckpoint();
  await first.dispose();

  // Opened as from a current main checkpoint: history not loaded yet.
  const loadEvents = async () => [...(await store.listCommitted()), ...(await store.listDraftsOrdered())];
  const repo = await createProjectRepository(adapter(store, { initialRevision: 2, historyLoaded: false, historyStats: await store.getRepositoryHistoryStats(), loadEvents }));
  await repo.setActiveSceneId(TITLE);
  const seen = [];
  repo.subscribe(({ revision }) => seen.push(revision), { emitCurrent: false });
  const l2 = lineCreate('L2');
  await store.insertDraft(l2);
  await repo.addEvent(l2);
  assert.equal(repo.getRevision(), 3);
  assert.deepEqual((await repo.loadEvents()).map((e) => e.id), [boot.id, 'create-L1', 'create-L2']);
  assert.deepEqual(seen, [3]);
  const lines = Object.keys(repo.getState().scenes.items[TITLE].sections.items[SECTION].lines.items);
  assert.deepEqual(lines.slice(-2), ['L1', 'L2']);
  // The same event handed in again is not applied again.
  await repo.addEvent(l2);
  assert.equal(repo.getRevision(), 3);
  const l3 = lineCreate('L3');
  await store.insertDraft(l3);
  await repo.addEvents([l3]);
  assert.equal(repo.getRevision(), 4);
  assert.deepEqual((await repo.loadEvents()).map((e) => e.id).slice(-2), ['create-L2', 'create-L3']);
  await repo.dispose();
  await store.close();
});

test('with the history loaded, an overview is stamped with the revision of the last event that shapes it', async () => {
  const boot = createProjectCreateEvent({ projectId: 'p1', state: template });
  const color = event('color.create', 'm', { colorId: 'colorBBBBBBB', data: { type: 'color', name: 'Blue', hex: '#0000ff' }, position: 'last' });
  // Revisions: 1 boot (main, shapes every overview), 2 a line of the title scene, 3 a colour (main, shapes none).
  for (const [name, events, expected] of [
    ['a scene event last', [boot, lineCreate('lineOV1'), color], 2],
    ['only the bootstrap', [boot, color], 1],
  ]) {
    const store = await storeWith(events);
    const repo = await createProjectRepository(adapter(store, { events: await store.listDraftsOrdered() }));
    await repo.getSceneOverview(TITLE);
    await repo.flushMaterializedViews();
    const saved = await store.loadMaterializedViewCheckpoint({ viewName: OVERVIEW_VIEW_NAME, partition: scenePartition(TITLE) });
    assert.equal(saved?.lastCommittedId, expected, name);
    await repo.dispose();
    await store.close();
  }
});

test('opened from a checked main checkpoint, commands read only their scenes and agree with a loaded history', async () => {
  const boot = createProjectCreateEvent({ projectId: 'p1', state: template });
  const B = 'sceneCCCCCCC';
  const BS = 'sectCCCCCCCC';
  const lineOf = (scene, section, lineId, text = lineId) =>
    event('line.create', scenePartition(scene), { sectionId: section, lines: [{ lineId, data: { actions: { dialogue: { content: [{ text }] } } } }], position: 'last' }, `create-${lineId}`);
  const say = (scene, lineId, text, id) => event('line.update_actions', scenePartition(scene), { lineId, data: { dialogue: { content: [{ text }] } } }, id);
  const stored = [
    boot,
    event('scene.create', storyScenePartition(B), { sceneId: B, parentId: null, position: 'last', data: { name: 'B' } }, 'createB'),
    event('section.create', storyScenePartition(B), { sceneId: B, sectionId: BS, parentId: null, position: 'last', data: { name: 'Start' } }, 'sectionB'),
    lineOf(TITLE, SECTION, 'T1'), lineOf(B, BS, 'B1'), say(B, 'B1', 'one', 'sayB1'), lineOf(TITLE, SECTION, 'T2'),
    event('scene.update', 'm', { sceneId: TITLE, data: { name: 'Title one' } }, 'renameTitle1'),
    event('color.create', 'm', { colorId: 'colorDDDDDDD', data: { type: 'color', name: 'Red', hex: '#ff0000' }, position: 'last' }, 'color'),
    event('section.create', storyScenePartition(B), { sceneId: B, sectionId: 'sectDDDDDDDD', parentId: null, position: 'last', data: { name: 'Two' } }, 'section2B'),
    // B's last stored event shapes its overview but not its lines.
    event('scene.update', storyScenePartition(B), { sceneId: B, data: { name: 'B one' } }, 'renameB1'),
  ];
  // After the open: B (active) is renamed first, so its last line or section event is a stored one;
  // B and the title scene move on; a rename in the main partition shapes every overview.
  const later = [
    event('scene.update', storyScenePartition(B), { sceneId: B, data: { name: 'B renamed' } }, 'renameB'),
    say(B, 'B1', 'two', 'sayB2'), lineOf(B, BS, 'B2'), say(TITLE, 'T1', 'title', 'sayT1'),
    event('scene.update', 'm', { sceneId: TITLE, data: { name: 'Title two' } }, 'renameTitle2'),
    event('line.delete', scenePartition(TITLE), { lineIds: ['T2'] }, 'deleteT2'),
  ];
  const checkpoints = async (store) => {
    const out = {};
    for (const view of [SCENE_VIEW_NAME, OVERVIEW_VIEW_NAME]) {
      for (const id of [TITLE, B]) {
        const cp = await store.loadMaterializedViewCheckpoint({ viewName: view, partition: scenePartition(id) });
        out[`${view} ${id}`] = cp && [cp.lastCommittedId, cp.value];
      }
    }
    return out;
  };
  const seen = {};
  for (const mode of ['partitions', 'history']) {
    const store = await storeWith(stored);
    const historyStats = await store.getRepositoryHistoryStats();
    // Built by the load that checks every draft, so its checkpoint says so.
    const first = await createProjectRepository(adapter(store, {
      initialRevision: stored.length, historyLoaded: false, historyStats, loadChecksEvents: true,
      loadEvents: () => readProjectEvents(store, 'p1', undefined, { logger: quiet }),
    }));
    // The title scene is seeded by the bootstrap, B is not: both paths of a stale scene checkpoint.
    await first.getContextState({ sceneIds: [TITLE, B] });
    await first.flushMaterializedViews();
    await first.dispose();
    const mainCheckpoint = await store.loadMaterializedViewCheckpoint({ viewName: MAIN_VIEW_NAME, partition: 'm' });
    assert.deepEqual([mainCheckpoint.lastCommittedId, mainCheckpoint.meta.checkedThrough], [stored.length, stored.length]);
    let loads = 0;
    const loadEvents = async () => {
      loads += 1;
      return [...(await store.listCommitted()), ...(await store.listDraftsOrdered())];
    };
    const opened = mode === 'partitions'
      ? { initialRevision: stored.length, historyLoaded: false, historyStats, mainCheckpoint, loadEvents }
      : { events: await store.listDraftsOrdered(), historyStats, loadEvents };
    const repo = await createProjectRepository(adapter(store, opened));
    const steps = [];
    const look = async (label) => {
      await repo.flushMaterializedViews();
      steps.push([label, repo.getRevision(), await repo.getContextState({ sceneIds: [TITLE, B] }), await repo.loadSceneOverviews({ sceneIds: [TITLE, B] }), await checkpoints(store)]);
    };
    await repo.setActiveSceneId(B);
    await look('opened');
    for (const e of later) {
      await store.insertDraft(e);
      await repo.addEvent(e);
      await look(e.id);
    }
    if (mode === 'partitions') assert.equal(loads, 0, 'no command loads the whole log');
    // Whatever needs the whole log loads it, and the repository goes on from there.
    assert.deepEqual((await repo.loadEvents()).map((e) => e.id), [...stored, ...later].map((e) => e.id));
    const after = say(B, 'B2', 'after the load', 'sayAfter');
    await store.insertDraft(after);
    await repo.addEvent(after);
    await look('after the load');
    seen[mode] = steps;
    await repo.dispose();
    await store.close();
  }
  assert.deepEqual(seen.partitions, seen.history);
  const last = seen.partitions.at(-1);
  assert.equal(last[1], stored.length + later.length + 1);
  assert.equal(last[2].scenes.items[B].name, 'B renamed');
  assert.deepEqual(Object.keys(last[2].scenes.items[TITLE].sections.items[SECTION].lines.items).slice(-1), ['T1']);
});

test('an edit costs what it changes: the state is shared and checked, and a loaded scene is not read again', async () => {
  const PROLOGUE = 's2ZCvYbVSVEH';
  const PROLOGUE_SECTION = 'vVsBKgmCcNHX';
  const prologueLine = (lineId, text = lineId) =>
    event('line.create', scenePartition(PROLOGUE), { sectionId: PROLOGUE_SECTION, lines: [{ lineId, data: { actions: { dialogue: { content: [{ text }] } } } }], position: 'last' }, `create-${lineId}`);
  const boot = createProjectCreateEvent({ projectId: 'p1', state: template });
  const store = await storeWith([boot, lineCreate('S1'), prologueLine('P1')]);
  let sceneReads = 0;
  const mainWrites = { whole: 0, moved: 0 };
  const counted = {
    ...store,
    loadMaterializedViewCheckpoint: (q) => {
      if (q?.viewName === SCENE_VIEW_NAME) sceneReads += 1;
      return store.loadMaterializedViewCheckpoint(q);
    },
    saveMaterializedViewCheckpoint: (cp) => {
      if (cp?.viewName === MAIN_VIEW_NAME) mainWrites.whole += 1;
      return store.saveMaterializedViewCheckpoint(cp);
    },
    moveMaterializedViewCheckpoint: async (cp) => {
      const moved = await store.moveMaterializedViewCheckpoint(cp);
      if (moved && cp?.viewName === MAIN_VIEW_NAME) mainWrites.moved += 1;
      return moved;
    },
  };
  const drafts = await store.listDraftsOrdered();
  const repo = await createProjectRepository(adapter(counted, { events: drafts, historyStats: await store.getRepositoryHistoryStats(), adoptState: adoptRepositoryState }));
  await repo.setActiveSceneId(TITLE);
  const shown = [];
  repo.subscribe(({ repositoryState }) => shown.push(repositoryState), { emitCurrent: false });

  const before = repo.getState();
  const add = async (e) => {
    await store.insertDraft(e);
    await repo.addEvent(e);
  };
  await add(lineCreate('S2'));
  const after = repo.getState();
  assert.ok(after.scenes.items[TITLE].sections.items[SECTION].lines.items.S2);
  assert.equal(shown.at(-1), after, 'subscribers get the state itself, not a copy each');
  assert.equal(repo.getState(), after, 'the state is kept while nothing changes');
  assert.ok(isCheckedDocument(after) && Object.isFrozen(after), 'the next command runs on a checked document');
  for (const key of ['images', 'characters', 'layouts', 'tags', 'story']) assert.equal(after[key], before[key], `${key} shared`);
  assert.equal(after.scenes.items[PROLOGUE], before.scenes.items[PROLOGUE], 'another scene shared');
  assert.doesNotThrow(() => assertRepositoryState(after));

  // the main state did not change: its checkpoint moves, it is not written again
  await repo.flushMainCheckpoint();
  const written = { ...mainWrites };
  await add(lineCreate('S3'));
  await repo.flushMainCheckpoint();
  assert.deepEqual(mainWrites, { whole: written.whole, moved: written.moved + 1 }, 'a line edit moves the main checkpoint');
  const main = await store.loadMaterializedViewCheckpoint({ viewName: MAIN_VIEW_NAME, partition: 'm' });
  assert.equal(main.lastCommittedId, repo.getRevision());
  assert.deepEqual(main.value, JSON.parse(JSON.stringify(stripSceneLines(repo.getState()))));

  // a scene other than the active one: projected once, then kept up to date
  const first = await repo.getContextState({ lineIds: ['P1'] });
  assert.ok(first.scenes.items[PROLOGUE].sections.items[PROLOGUE_SECTION].lines.items.P1);
  assert.ok(isCheckedDocument(first));
  const reads = sceneReads;
  for (const [id, expected] of [['P2', ['P1', 'P2']], ['P3', ['P1', 'P2', 'P3']]]) {
    await add(prologueLine(id));
    const context = await repo.getContextState({ lineIds: [id] });
    assert.deepEqual(Object.keys(context.scenes.items[PROLOGUE].sections.items[PROLOGUE_SECTION].lines.items).slice(-expected.length), expected);
    assert.ok(isCheckedDocument(context));
  }
  assert.equal(sceneReads, reads, 'no scene checkpoint read for a loaded scene');
  const cp = await store.loadMaterializedViewCheckpoint({ viewName: SCENE_VIEW_NAME, partition: scenePartition(PROLOGUE) });
  assert.equal(cp.lastCommittedId, repo.getRevision(), "the loaded scene's checkpoint follows its edits");
  assert.ok(cp.value.scenes.items[PROLOGUE].sections.items[PROLOGUE_SECTION].lines.items.P3);
  assert.equal(repo.getState().scenes.items[PROLOGUE].sections.items[PROLOGUE_SECTION].lines.items.P3, undefined, 'lines live only in the active scene');
  await repo.flushMaterializedViews();
  const revision = repo.getRevision();
  await repo.dispose();

  // opened again from the checkpoints alone, the main one stored as a new
  // project stores it (its value not yet normalised): the main state read from
  // it is not made, checked and written again for each line edit
  const stored = await store.loadMaterializedViewCheckpoint({ viewName: MAIN_VIEW_NAME, partition: 'm' });
  const { tags, ...unnormalised } = stored.value;
  assert.ok(tags);
  await store.saveMaterializedViewCheckpoint({ viewName: MAIN_VIEW_NAME, partition: 'm', viewVersion: stored.viewVersion, lastCommittedId: stored.lastCommittedId, value: unnormalised, meta: stored.meta });
  let wholeChecks = 0;
  const reopened = await createProjectRepository(adapter(counted, {
    initialRevision: revision, historyLoaded: false, historyStats: await store.getRepositoryHistoryStats(), adoptState: adoptRepositoryState,
    loadEvents: () => store.listDraftsOrdered(),
    assertState: (state) => { wholeChecks += 1; assertRepositoryState(state); },
  }));
  await reopened.setActiveSceneId(TITLE);
  const opened = reopened.getState();
  await store.insertDraft(lineCreate('S4'));
  await reopened.addEvent(lineCreate('S4'));
  await reopened.flushMainCheckpoint();
  const [checks, writes] = [wholeChecks, { ...mainWrites }];
  for (const id of ['S5', 'S6']) {
    await store.insertDraft(lineCreate(id));
    await reopened.addEvent(lineCreate(id));
  }
  await reopened.flushMainCheckpoint();
  assert.equal(wholeChecks, checks, 'no whole-state check per line edit');
  assert.deepEqual(mainWrites, { whole: writes.whole, moved: writes.moved + 1 }, 'the main checkpoint moves');
  for (const key of ['images', 'story', 'scenes']) assert.equal(reopened.getState()[key] === opened[key], key !== 'scenes', `${key} shared`);
  assert.deepEqual(Object.keys(reopened.getState().scenes.items[TITLE].sections.items[SECTION].lines.items).slice(-3), ['S4', 'S5', 'S6']);
  const moved = await store.loadMaterializedViewCheckpoint({ viewName: MAIN_VIEW_NAME, partition: 'm' });
  assert.equal(moved.lastCommittedId, reopened.getRevision());
  await reopened.dispose();
  await store.close();
});

test('overviews built in an open are kept: a move of one scene rebuilds only its own, line events and resets follow', async () => {
  const PROLOGUE = 's2ZCvYbVSVEH';
  const PROLOGUE_SECTION = 'vVsBKgmCcNHX';
  const boot = createProjectCreateEvent({ projectId: 'p1', state: template });
  const store = await storeWith([boot]);
  const repo = await createProjectRepository(adapter(store, { events: await store.listDraftsOrdered() }));
  // the title scene is the active one (rebuilt on every call); the prologue is kept
  await repo.setActiveSceneId(TITLE);
  const add = async (e) => {
    await store.insertDraft(e);
    await repo.addEvent(e);
  };
  const ids = [TITLE, PROLOGUE];
  const first = await repo.loadSceneOverviews({ sceneIds: ids });
  assert.ok(Object.isFrozen(first[PROLOGUE]), 'kept overviews are frozen, not copied');

  // a move of the title scene: the prologue's overview is the same object
  await add(event('scene.update', storyScenePartition(TITLE), { sceneId: TITLE, data: { position: { x: 7, y: 9 } } }, 'moveTitle'));
  const moved = await repo.loadSceneOverviews({ sceneIds: ids });
  assert.equal(moved[PROLOGUE], first[PROLOGUE]);
  assert.deepEqual(moved[TITLE].position, { x: 7, y: 9 });

  // a move of the prologue: its own is rebuilt
  await add(event('scene.update', storyScenePartition(PROLOGUE), { sceneId: PROLOGUE, data: { position: { x: 1, y: 2 } } }, 'movePrologue'));
  const own = await repo.loadSceneOverviews({ sceneIds: ids });
  assert.deepEqual(own[PROLOGUE].position, { x: 1, y: 2 });

  // a line of the prologue leading to the title, and a reset to the title's section: both show at once
  await add(event('line.create', scenePartition(PROLOGUE), {
    sectionId: PROLOGUE_SECTION,
    lines: [
      { lineId: 'leadOn', data: { actions: { sectionTransition: { sceneId: TITLE, sectionId: SECTION } } } },
      { lineId: 'reset1', data: { actions: { resetStoryAtSection: { sectionId: SECTION } } } },
    ],
    position: 'last',
  }, 'leadOn'));
  const led = await repo.loadSceneOverviews({ sceneIds: ids });
  assert.deepEqual(led[PROLOGUE].outgoingSceneIds, [TITLE]);

  // the reset read the title's sections: a change of the title's structure rebuilds the prologue's overview too
  await add(event('scene.update', storyScenePartition(TITLE), { sceneId: TITLE, data: { position: { x: 8, y: 9 } } }, 'moveTitle2'));
  const after = await repo.loadSceneOverviews({ sceneIds: ids });
  assert.notEqual(after[PROLOGUE], led[PROLOGUE]);
  assert.deepEqual(after[PROLOGUE], led[PROLOGUE]);
  await repo.flushMaterializedViews();
  await repo.dispose();
  await store.close();
});

test('a main checkpoint written behind a move: the caller does not wait for it, a flush does and stores the last move', async () => {
  const boot = createProjectCreateEvent({ projectId: 'p1', state: template });
  const store = await storeWith([boot]);
  const done = [];
  const watched = {
    ...store,
    saveMaterializedViewCheckpoint: async (cp) => {
      const saved = await store.saveMaterializedViewCheckpoint(cp);
      if (cp?.viewName === MAIN_VIEW_NAME) done.push(cp.value.scenes.items[TITLE].position?.x);
      return saved;
    },
  };
  const repo = await createProjectRepository(adapter(watched, { events: await store.listDraftsOrdered() }));
  await repo.flushMainCheckpoint();
  const before = done.length;
  const move = async (x, id) => {
    const e = event('scene.update', storyScenePartition(TITLE), { sceneId: TITLE, data: { position: { x, y: 1 } } }, id);
    await store.insertDraft(e);
    await repo.addEvent(e);
    await repo.followMainCheckpoint();
  };
  // the write goes through the host: it cannot have ended when the call returns
  await move(11, 'move11');
  assert.equal(done.length, before, 'the move did not wait for the write');
  await move(12, 'move12');
  await move(13, 'move13');
  assert.equal(repo.getState().scenes.items[TITLE].position.x, 13);
  await repo.flushMainCheckpoint();
  assert.equal(done.at(-1), 13, 'the last write holds the last move');
  const main = await store.loadMaterializedViewCheckpoint({ viewName: MAIN_VIEW_NAME, partition: 'm' });
  assert.equal(main.lastCommittedId, repo.getRevision());
  assert.deepEqual(main.value.scenes.items[TITLE].position, { x: 13, y: 1 });
  await repo.dispose();
  await store.close();
});
