import { test, mock, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { bindStore } from '../framework/component/modules.js';
import {
  DRAFT_SAVE_TIMING, createDraftPersistenceState, createSceneEditorDraftScheduler, draftPersistenceStoreActions,
} from './draftScheduler.js';
import { registerSceneEditorWriter, waitForSceneEditorWrites } from '../project/session/writeQueue.js';
import {
  createDraftSection, reconcileDraftSection, refreshDraftFromCommitted, updateDraftSectionLines,
} from './draftSection.js';
import { areSceneLinesEqual, getContentPlainText } from './lineContent.js';

const T0 = 1_000_000;
const settle = async () => {
  for (let i = 0; i < 20; i += 1) await new Promise((resolve) => setImmediate(resolve));
};
const line = (id, text, dialogue = {}) => ({ id, actions: { dialogue: { ...dialogue, content: [{ text }] } } });
const textOf = (entry) => getContentPlainText(entry?.actions?.dialogue?.content);

// projectService as the draft sees it: it records each snapshot write and
// applies it the way the real one does (only `dialogue` of kept lines).
function createRecordingService(initialLines) {
  let stored = structuredClone(initialLines);
  let gate;
  let failure;
  const service = {
    writes: [],
    tasks: [],
    hold() {
      let release;
      gate = new Promise((resolve) => { release = resolve; });
      return () => { gate = undefined; release(); };
    },
    failWith(value) { failure = value; },
    async syncSectionLinesSnapshot({ sectionId, lines }) {
      service.writes.push({ at: Date.now() - T0, sectionId, lines: structuredClone(lines) });
      if (gate) await gate;
      if (failure instanceof Error) throw failure;
      if (failure) return failure;
      const byId = new Map(stored.map((entry) => [entry.id, entry]));
      stored = lines.map((entry) => (byId.has(entry.id)
        ? { ...byId.get(entry.id), actions: { ...byId.get(entry.id).actions, dialogue: structuredClone(entry.actions.dialogue) } }
        : structuredClone(entry)));
      return { valid: true };
    },
    async updateLineActions({ lineId, data }) {
      service.tasks.push(lineId);
      const found = stored.find((entry) => entry.id === lineId);
      if (!found) throw new Error('Could not resolve scene partition for line command');
      found.actions = { ...found.actions, ...structuredClone(data) };
      return { valid: true };
    },
    async setSpeaker(lineId, characterId) {
      const found = stored.find((entry) => entry.id === lineId);
      if (!found) throw new Error('Could not resolve scene partition for line command');
      // content is preserved, as updateLineDialogueAction with preserve does
      found.actions.dialogue = { ...found.actions.dialogue, characterId };
      return { valid: true };
    },
    getDomainState() {
      return { lines: Object.fromEntries(stored.map((entry) => [entry.id, { ...entry, sectionId: 'sec' }])) };
    },
    stored: () => structuredClone(stored),
  };
  return service;
}

// The page's side of the contract, over the real framework store.
function createPage(initialLines) {
  const service = createRecordingService(initialLines);
  const store = bindStore({ createInitialState: createDraftPersistenceState, ...draftPersistenceStoreActions });
  const alerts = [];
  let editorLines;
  let renders = 0;
  const deps = { store, projectService: service, appService: { showAlert: (alert) => alerts.push(alert) }, render: () => { renders += 1; } };
  const at = { sceneId: 'scene', sectionId: 'sec' };
  const section = () => ({ id: 'sec', lines: service.stored() });
  const draft = () => store.getState().draftSection;
  const setDraft = (draftSection) => store.setDraftPersistenceState({ draftSection });
  const fromLines = (d, lines) => {
    const current = draft();
    if (current && Array.isArray(lines) && lines.length > 0 && !areSceneLinesEqual(lines, current.lines)) {
      setDraft(updateDraftSectionLines(current, { lines, source: 'live-editor', dirty: true }));
    }
    return draft();
  };
  const scheduler = createSceneEditorDraftScheduler({
    syncDraftSectionFromLines: fromLines,
    syncDraftSectionFromLiveEditor: (d) => (editorLines ? fromLines(d, editorLines) : draft()),
    syncStoreProjectState: () => {},
    reconcileCurrentEditorSession: () => setDraft(reconcileDraftSection({ draftSection: draft(), ...at, section: section() })),
    nowMs: () => Date.now(),
  });
  setDraft(createDraftSection({ ...at, section: section() }));
  return {
    service, store, deps, alerts, scheduler, draft,
    renders: () => renders,
    edit(lines, reason = 'text') {
      editorLines = lines;
      setDraft(updateDraftSectionLines(draft(), { lines, source: reason }));
      scheduler.scheduleSceneEditorDraftFlush(deps, { reason });
    },
    refresh: () => setDraft(refreshDraftFromCommitted(draft(), { ...at, section: section() })),
  };
}

// timers fire with the clock at the end of a tick, so time moves in 100 ms steps
const advance = async (ms) => {
  for (let left = ms; left > 0; left -= 100) {
    mock.timers.tick(Math.min(100, left));
    await settle();
  }
};

const typeInto = async (page, id, word, { every = 100 } = {}) => {
  for (let i = 1; i <= word.length; i += 1) {
    page.edit([line(id, word.slice(0, i))]);
    await advance(every);
  }
};

beforeEach(() => mock.timers.enable({ apis: ['setTimeout', 'Date'], now: T0 }));
afterEach(() => mock.timers.reset());

test('typing "Hello" into an empty line writes nothing before 2000 ms of quiet, then once', async () => {
  const page = createPage([line('l1', '')]);
  await typeInto(page, 'l1', 'Hello', { every: 100 }); // last keystroke at 400 ms, clock now at 500 ms
  mock.timers.tick(1899);
  await settle();
  assert.equal(page.service.writes.length, 0);
  mock.timers.tick(1);
  await settle();
  assert.deepEqual(page.service.writes.map((write) => [write.at, textOf(write.lines[0])]), [[2400, 'Hello']]);
  assert.equal(page.draft().dirty, false);
  assert.equal(page.store.getState().draftSavePendingSinceAt, 0);
  mock.timers.tick(60_000);
  await settle();
  assert.equal(page.service.writes.length, 1);
  assert.ok(page.renders() > 0);
});

test('unbroken typing writes 10000 ms after the first keystroke; writes start at least 5000 ms apart', async () => {
  const page = createPage([line('l1', '')]);
  await typeInto(page, 'l1', 'x'.repeat(41), { every: 500 }); // keystrokes at 0 … 20000 ms
  assert.deepEqual(page.service.writes.map((write) => [write.at, textOf(write.lines[0]).length]), [[10_000, 20], [20_000, 40]]);
  // the keystroke made as the second write started waits for the minimum interval, not just the debounce
  await advance(4400);
  assert.equal(page.service.writes.length, 2);
  await advance(100);
  assert.deepEqual(page.service.writes.map((write) => write.at), [10_000, 20_000, 25_000]);
  assert.equal(textOf(page.service.stored()[0]).length, 41);
});

test('a split writes 900 ms after the last change, 1000 ms after the previous write, within 3000 ms', async () => {
  const page = createPage([line('l1', 'ab')]);
  page.edit([line('l1', 'a'), line('l2', 'b')], 'structure');
  await advance(800);
  assert.equal(page.service.writes.length, 0);
  await advance(100);
  assert.deepEqual(page.service.writes.map((write) => write.at), [900]);
  // a change right after the write waits for the minimum interval
  page.edit([line('l1', 'a'), line('l2', 'b'), line('n0', '')], 'structure');
  await advance(1000);
  assert.deepEqual(page.service.writes.map((write) => write.at), [900, 1900]);
  // splits every 800 ms: the maximum interval wins over the debounce
  for (let i = 1; i <= 5; i += 1) {
    page.edit([line('l1', 'a'), line('l2', 'b'), ...Array.from({ length: i + 1 }, (_, k) => line(`n${k}`, ''))], 'structure');
    await advance(800);
  }
  assert.deepEqual(page.service.writes.map((write) => write.at), [900, 1900, 1900 + 3000]);
  assert.equal(page.service.stored().length, 2 + 5);
});

test('edits made while a write is awaited re-arm the timer and nothing typed is lost', async () => {
  const page = createPage([line('l1', '')]);
  const release = page.service.hold();
  page.edit([line('l1', 'Hello')]);
  mock.timers.tick(2000);
  await settle();
  assert.equal(page.service.writes.length, 1);
  assert.equal(page.store.getState().draftFlushInFlight, true);
  page.edit([line('l1', 'Hello world')]);
  release();
  await settle();
  assert.equal(page.store.getState().draftFlushInFlight, false);
  assert.equal(page.draft().dirty, true);
  assert.notEqual(page.store.getState().draftSaveTimerId, undefined);
  mock.timers.tick(5000);
  await settle();
  assert.deepEqual(page.service.writes.map((write) => textOf(write.lines[0])), ['Hello', 'Hello world']);
  assert.equal(textOf(page.service.stored()[0]), 'Hello world');
  assert.equal(page.draft().dirty, false);
});

test('a failed write alerts once, stays dirty and waits for the next change', async () => {
  for (const failure of [new Error('disk full'), { valid: false, error: { message: 'section not found' } }]) {
    const page = createPage([line('l1', '')]);
    page.service.failWith(failure);
    page.edit([line('l1', 'Hello')]);
    mock.timers.tick(2000);
    await settle();
    assert.deepEqual(page.alerts, [{ title: 'Error', message: 'Failed to save scene changes' }]);
    assert.equal(page.draft().dirty, true);
    mock.timers.tick(60_000);
    await settle();
    assert.equal(page.service.writes.length, 1, 'no retry is armed');
    assert.equal(page.alerts.length, 1);
    // a forced write reports the failure to its caller
    await assert.rejects(page.scheduler.flushSceneEditorDrafts(page.deps, { force: true, showErrorAlert: false }));
    assert.equal(page.alerts.length, 1);
    page.service.failWith(undefined);
    page.edit([line('l1', 'Hello!')]);
    mock.timers.tick(5000);
    await settle();
    assert.equal(textOf(page.service.stored()[0]), 'Hello!');
    assert.equal(page.draft().dirty, false);
  }
});

test('forced writes: nothing dirty or no lines submits nothing; two during a write coalesce into one with the newest lines', async () => {
  const page = createPage([line('l1', 'a')]);
  await page.scheduler.flushSceneEditorDrafts(page.deps, { force: true });
  assert.equal(page.service.writes.length, 0);
  page.edit([]);
  await page.scheduler.flushSceneEditorDrafts(page.deps, { force: true });
  assert.equal(page.service.writes.length, 0, 'an empty line list is never written');

  const release = page.service.hold();
  page.edit([line('l1', 'b')]);
  const first = page.scheduler.flushSceneEditorDrafts(page.deps, { force: true });
  await settle();
  page.edit([line('l1', 'c')]);
  const second = page.scheduler.flushSceneEditorDrafts(page.deps, { force: true });
  page.edit([line('l1', 'd')]);
  const third = page.scheduler.flushSceneEditorDrafts(page.deps, { force: true });
  release();
  await Promise.all([first, second, third]);
  assert.deepEqual(page.service.writes.map((write) => textOf(write.lines[0])), ['b', 'd']);
  assert.equal(page.draft().dirty, false);
});

test('delay: debounce bounded by the maximum and raised to the minimum interval', () => {
  const scheduler = createSceneEditorDraftScheduler({ nowMs: () => 50_000 });
  const cases = [
    // reason, last write started, pending since, delay
    ['text', 0, 0, 2000],
    ['text', 0, 49_000, 2000],
    ['text', 0, 41_000, 1000],
    ['text', 0, 30_000, 0],
    ['text', 48_000, 0, 3000],
    ['text', 49_500, 45_000, 4500],
    ['structure', 0, 0, 900],
    ['structure', 49_800, 0, 900],
    ['structure', 49_950, 0, 950],
    ['structure', 0, 47_500, 500],
    ['unknown', 0, 0, 2000],
    ['__proto__', 0, 0, 2000],
  ];
  for (const [reason, last, pending, expected] of cases) {
    const store = { getState: () => ({ lastDraftFlushStartedAt: last, draftSavePendingSinceAt: pending }) };
    assert.equal(scheduler.getDraftSaveDelayMs(store, { reason }), expected, JSON.stringify([reason, last, pending]));
  }
  assert.equal(Object.isFrozen(DRAFT_SAVE_TIMING.text), true);
});

test('a task on an untouched line runs at once; the draft waits for its timer', async () => {
  const page = createPage([line('l1', ''), line('l2', 'two')]);
  page.edit([line('l1', 'first'), line('l2', 'two')]);
  mock.timers.tick(2000);
  await settle();
  page.edit([line('l1', 'first more'), line('l2', 'two')]);
  mock.timers.tick(100);
  const result = await page.scheduler.runSceneEditorPersistence(page.deps, () => page.service.updateLineActions({ lineId: 'l2', data: { bgm: { resourceId: 'm' } } }), { lineIds: ['l2'] });
  assert.deepEqual(result, { valid: true });
  assert.equal(page.service.writes.length, 1, 'inside the minimum interval the draft only reschedules');
  assert.equal(page.draft().dirty, true);
  mock.timers.tick(5000);
  await settle();
  assert.equal(page.service.writes.length, 2);
  assert.deepEqual(page.service.stored().map((entry) => [textOf(entry), entry.actions.bgm?.resourceId]), [['first more', undefined], ['two', 'm']]);
});

test('a task on a line that only the draft has, or that the draft changed, writes the draft first', async () => {
  const cases = [
    {
      name: 'action added to a freshly split line',
      change: [[line('l1', 'ab'), line('l2', 'c')], 'structure'],
      task: (service) => service.updateLineActions({ lineId: 'l2', data: { bgm: { resourceId: 'm' } } }),
      lineIds: ['l2'],
      // the plain rule would run the task before the new line exists
      unnamed: /Could not resolve scene partition for line command/,
      stored: (lines) => lines.map((entry) => [entry.id, textOf(entry), entry.actions.bgm?.resourceId]),
      expected: [['l1', 'final', undefined], ['l2', 'c', 'm']],
    },
    {
      name: 'speaker set on a line being typed',
      change: [[line('l1', 'abcd')], 'text'],
      task: (service) => service.setSpeaker('l1', 'hero'),
      lineIds: ['l1'],
      stored: (lines) => lines.map((entry) => [entry.id, textOf(entry), entry.actions.dialogue.characterId]),
      expected: [['l1', 'final', 'hero']],
    },
  ];
  for (const { name, change, task, lineIds, unnamed, stored, expected } of cases) {
    const page = createPage([line('l1', 'ab')]);
    page.edit([line('l1', 'abc')]);
    await advance(2000);
    assert.equal(page.service.writes.length, 1);
    // well inside the minimum interval of that write
    page.edit(...change);
    await advance(200);
    if (unnamed) await assert.rejects(page.scheduler.runSceneEditorPersistence(page.deps, () => task(page.service)), unnamed, name);
    await page.scheduler.runSceneEditorPersistence(page.deps, () => task(page.service), { lineIds });
    assert.equal(page.service.writes.length, 2, name);
    page.refresh();
    // the author keeps typing into l1; the later draft write keeps what the task set
    const [first, ...rest] = page.draft().lines;
    page.edit([{ ...first, actions: { ...first.actions, dialogue: { ...first.actions.dialogue, content: [{ text: 'final' }] } } }, ...rest]);
    await advance(5000);
    assert.equal(page.service.writes.length, 3, name);
    assert.deepEqual(stored(page.service.stored()), expected, name);
  }
});

test('a held-back draft write does not restore a speaker a task set on another line', async () => {
  for (const refresh of [true, false]) {
    const page = createPage([line('l1', ''), line('l2', 'two')]);
    page.edit([line('l1', 'typing'), line('l2', 'two')]);
    mock.timers.tick(2000);
    await settle();
    page.edit([line('l1', 'typing on'), line('l2', 'two')]);
    await page.scheduler.runSceneEditorPersistence(page.deps, () => page.service.setSpeaker('l2', 'hero'), { lineIds: ['l2'] });
    if (refresh) page.refresh();
    // the page's editor now shows the draft's lines
    page.edit(page.draft().lines.map((entry) => (entry.id === 'l1' ? line('l1', 'typing on and on') : entry)));
    mock.timers.tick(10_000);
    await settle();
    const stored = page.service.stored();
    assert.equal(textOf(stored[0]), 'typing on and on');
    // without the refresh the draft still holds l2 as it was loaded
    assert.equal(stored[1].actions.dialogue.characterId, refresh ? 'hero' : undefined, `refresh ${refresh}`);
  }
});

test('leaving: the wait forces a registered page\'s typing, waits for the write, and gives up after 10 s', async () => {
  const page = createPage([line('a', '')]);
  const unregister = registerSceneEditorWriter(page.service, () => page.scheduler.flushSceneEditorDrafts(page.deps, { force: true }));
  await typeInto(page, 'a', 'Hi');
  assert.equal(page.service.writes.length, 0, 'the debounce still holds the typing');
  const release = page.service.hold();
  let done;
  waitForSceneEditorWrites(page.service).then((value) => { done = value; });
  await settle();
  assert.equal(page.service.writes.length, 1, 'the wait forced the write');
  assert.equal(done, undefined, 'and waits while it runs');
  release();
  await settle();
  assert.equal(done, true);
  assert.equal(textOf(page.service.stored()[0]), 'Hi');
  unregister();

  // a write that never ends does not hold the runtime forever
  page.edit([line('a', 'Hi!')]);
  page.service.hold();
  page.scheduler.flushSceneEditorDrafts(page.deps, { force: true }).catch(() => {});
  let late;
  waitForSceneEditorWrites(page.service).then((value) => { late = value; });
  await advance(9900);
  assert.equal(late, undefined);
  await advance(200);
  assert.equal(late, false);
  assert.equal(await waitForSceneEditorWrites({}), true, 'an owner that never wrote is idle');
});
