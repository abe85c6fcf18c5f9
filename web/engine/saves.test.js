import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startStory, storyProjectData, PROLOGUE, PROLOGUE_SCENE } from '../../tests/js/lib/engineStory.js';

const lines = (n) => Array.from({ length: n }, (_, i) => ({ id: `l${i + 1}`, actions: {} }));
const enter = (s) => s.engine.handleActions({ sectionTransition: { sectionId: PROLOGUE } });
const forward = (s) => { s.engine.handleActions({ nextLine: {} }); s.engine.handleActions({ nextLine: {} }); };

test('slot ids, slot pages and pagination', () => {
  const s = startStory();
  s.engine.handleActions({ saveSlot: { slotId: '3' } });
  s.engine.handleActions({ saveSlot: { slotId: 'a' } });
  s.engine.handleActions({ saveSlot: { slotId: 8, thumbnailImage: 'data:image/png;base64,AA' } });
  assert.equal(s.engine.selectSaveSlot({ slotId: 3 }).slotId, 3);
  assert.equal(s.engine.selectSaveSlot({ slotId: 'a' }).slotId, 'a');
  assert.throws(() => s.engine.handleActions({ saveSlot: { slotId: '' } }), { message: 'saveSlot requires slotId' });
  s.engine.handleActions({ setSaveLoadPagination: { value: 2.7 } });
  assert.equal(s.engine.selectRuntime().saveLoadPagination, 2);
  const page = s.engine.selectSaveSlotPage().saveSlots;
  assert.deepEqual(page.map((x) => x.slotId), [7, 8, 9, 10, 11, 12]);
  assert.deepEqual(page[0], { slotId: 7 });
  assert.equal(page[1].image, 'data:image/png;base64,AA');
  s.engine.handleActions({ setSaveLoadPagination: { value: 1 } });
  s.engine.handleActions({ decrementSaveLoadPagination: {} });
  assert.equal(s.engine.selectRuntime().saveLoadPagination, 1);
});

test('stored slots are hydrated at start-up and checked on load', () => {
  const good = { formatVersion: 1, slotKey: '4', date: 5, state: { contexts: [{ pointers: { read: { sectionId: PROLOGUE, lineId: 'l3' } } }] } };
  const s = startStory({ global: { saveSlots: { 4: good, 5: { ...good, state: { contexts: [{ pointers: { read: { sectionId: PROLOGUE, lineId: 'gone' } } }] } } } } });
  assert.deepEqual([s.engine.selectSaveSlot({ slotId: 4 }).slotId, s.engine.selectSaveSlot({ slotId: 4 }).savedAt], [4, 5]);
  const before = s.pointer();
  assert.throws(() => s.engine.handleActions({ loadSlot: { slotId: 5 } }), { message: `Malformed save slot contexts[0].pointers.read: line "gone" does not exist in section "${PROLOGUE}".` });
  assert.deepEqual(s.pointer(), before, 'a failing load leaves the story where it was');
  s.engine.handleActions({ loadSlot: { slotId: 4 } });
  assert.deepEqual(s.pointer(), { sceneId: PROLOGUE_SCENE, sectionId: PROLOGUE, lineId: 'l3' });
  s.engine.handleActions({ loadSlot: { slotId: 99 } });
  assert.equal(s.pointer().lineId, 'l3', 'a missing slot loads nothing');
  assert.throws(() => startStory({ global: { saveSlots: { 1: { formatVersion: 2 } } } }), { message: 'Hydrated save slot "1" failed validation: Unsupported save slot formatVersion "2".' });
  assert.throws(() => startStory({ global: { saveSlots: { 1: { formatVersion: 0 } } } }), { message: 'Hydrated save slot "1" failed validation: Malformed save slot formatVersion.' });
});

test('rollback replays recorded choices and context variable updates only', () => {
  const pd = storyProjectData();
  const prologue = pd.story.scenes[PROLOGUE_SCENE].sections[PROLOGUE].lines;
  prologue[0].actions.updateVariable = { id: 'both', operations: [{ variableId: 'score', op: 'increment', value: 10 }, { variableId: 'name', op: 'set', value: 'Line' }] };
  prologue[0].actions.pushOverlay = { resourceId: 'PRN8EzMybKuk' };
  const s = startStory({ projectData: pd });
  enter(s);
  const vars = () => s.engine.selectSystemState();
  assert.equal(vars().contexts[0].variables.score, 10);
  assert.equal(vars().global.overlayStack.length, 1);
  s.engine.handleActions({ clearOverlays: {} });
  forward(s);
  // the choice: increment, then move on, in one click
  s.engine.handleActions({ updateVariable: { id: 'up', operations: [{ variableId: 'score', op: 'increment' }] }, nextLine: {} }, undefined, { bypassChoice: true });
  s.engine.handleActions({ nextLine: {} }, undefined, { bypassChoice: true });
  assert.equal(s.pointer().lineId, 'l3');
  assert.equal(vars().contexts[0].variables.score, 11);
  s.engine.handleActions({ updateVariable: { id: 'dev', operations: [{ variableId: 'name', op: 'set', value: 'Later' }] } });
  s.engine.handleActions({ rollbackByOffset: { offset: -1 } });
  assert.equal(s.pointer().lineId, 'l2');
  assert.equal(vars().contexts[0].variables.score, 11, 'the line update and the recorded click are replayed');
  assert.equal(vars().global.variables.name, 'Later', 'account values are not rolled back');
  assert.equal(vars().global.overlayStack.length, 0, 'render-only actions are not replayed');
  assert.equal(s.engine.selectRuntime().isLineCompleted, true);
  // picking again records a second change on the same entry
  s.engine.handleActions({ updateVariable: { id: 'up', operations: [{ variableId: 'score', op: 'increment' }] } });
  const entry = vars().contexts[0].rollback.timeline[vars().contexts[0].rollback.currentIndex];
  assert.equal(entry.executedActions.length, 2);
  assert.throws(() => s.engine.handleActions({ rollbackByOffset: { offset: 1 } }), { message: 'rollbackByOffset requires a negative offset' });
  s.engine.handleActions({ rollbackByOffset: { offset: -5 } });
  assert.equal(s.pointer().lineId, 'l2');
  assert.throws(() => s.engine.handleActions({ rollbackToLine: { sectionId: PROLOGUE, lineId: 'l5' } }), { message: `Line l5 not found in section ${PROLOGUE} rollback timeline` });
});

test('the viewed registry: normalisation, marking and account updates', async () => {
  const s = startStory({ projectData: storyProjectData({ lines: lines(9) }), global: { accountViewedRegistry: { sections: [12, { sectionId: PROLOGUE, lastLineId: 'l8' }], resources: ['r', 'r'] } } });
  const registry = () => s.engine.selectSystemState().global.accountViewedRegistry;
  assert.deepEqual(registry(), { sections: [{ sectionId: '12' }, { sectionId: PROLOGUE, lastLineId: 'l8' }], resources: [{ resourceId: 'r' }] });
  s.engine.handleActions({ addViewedLine: { sectionId: PROLOGUE, lineId: 'l5' } });
  assert.equal(registry().sections[1].lastLineId, 'l8');
  s.engine.handleActions({ addViewedLine: { sectionId: PROLOGUE, lineId: 'l9' } });
  assert.equal(registry().sections[1].lastLineId, 'l9');
  await new Promise((r) => setImmediate(r));
  assert.deepEqual((await s.persistence.load()).accountViewedRegistry.sections, [{ sectionId: PROLOGUE, lastLineId: 'l9' }]);
  const bad = [
    ['x', 'Malformed accountViewedRegistry.'],
    [{ sections: {} }, 'Malformed accountViewedRegistry.sections.'],
    [{ sections: [true] }, 'Malformed accountViewedRegistry.sections[0] entry.'],
    [{ resources: [{}] }, 'Malformed accountViewedRegistry.resources[0] entry: missing resourceId.'],
    [{ sections: [{ sectionId: 's', lastLineId: 3 }] }, 'Malformed accountViewedRegistry.sections[0] entry: invalid lastLineId.'],
  ];
  for (const [accountViewedRegistry, message] of bad) assert.throws(() => startStory({ global: { accountViewedRegistry } }), { message });
});

test('moving between lines and sections', () => {
  const s = startStory({ projectData: storyProjectData({ lines: lines(3) }) });
  enter(s);
  s.engine.handleActions({ setNextLineConfig: { manual: { enabled: false } } });
  forward(s);
  assert.equal(s.pointer().lineId, 'l1', 'clicks do nothing with manual advance off');
  s.engine.handleActions({ setNextLineConfig: { manual: { enabled: true, requireComplete: true } } });
  assert.deepEqual(s.engine.selectSystemState().global.nextLineConfig.manual, { enabled: true, requireLineCompleted: true });
  s.engine.handleActions({ jumpToLine: { lineId: 'l3' } });
  assert.equal(s.pointer().lineId, 'l3');
  assert.equal(s.engine.selectSystemState().contexts[0].rollback.timeline.at(-1).lineId, 'l1', 'a jump records no timeline entry');
  forward(s);
  assert.equal(s.pointer().lineId, 'l3', 'the story does not leave a section by itself');
  s.engine.handleActions({ sectionTransition: { sectionId: 'nowhere' } });
  assert.equal(s.pointer().lineId, 'l3');
  s.engine.handleActions({ resetStoryAtSection: { sectionId: PROLOGUE, screen: { animations: { resourceId: 'fadeIn' } } } });
  const state = s.engine.selectSystemState();
  assert.deepEqual(state.contexts[0].rollback.timeline.map((e) => e.lineId), ['l1']);
  assert.deepEqual(state.global.pendingScreenTransition, { animations: { resourceId: 'fadeIn' } });
});
