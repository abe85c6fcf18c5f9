import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createEngine } from './engine.js';
import { startStory, findElement, collect, PROLOGUE, PROLOGUE_SCENE, CHOICE_LAYOUT, storyProjectData } from '../../tests/js/lib/engineStory.js';

function clickStart(story) {
  const start = collect(story.last().elements, (n) => n?.click?.payload?.actions?.sectionTransition)[0];
  return story.handler.createQuillGraphicsEventHandler()('click', { _event: { id: start.id }, ...start.click.payload });
}

test('the story runs from the title through a choice, a save, a load and a rollback', async () => {
  const story = startStory();
  const { engine } = story;
  assert.equal(story.renders.length, 1);
  assert.equal(story.renders[0].id, 'render-1');
  assert.ok(findElement(story.last().elements, 'bg-cg-background-container'), 'title layout drawn as background');

  await clickStart(story);
  assert.deepEqual(story.pointer(), { sectionId: PROLOGUE, lineId: 'l1' });
  const texts = collect(story.last().elements, (n) => n?.type === 'text-revealing');
  assert.ok(texts.some((t) => JSON.stringify(t.content).includes('Hello')), 'dialogue text is on screen');
  assert.ok(story.last().global.keyboard.enter, 'control keyboard bindings are given');

  // first click completes the line, the second moves on
  engine.handleActions({ nextLine: {} });
  assert.equal(story.pointer().lineId, 'l1');
  engine.handleActions({ nextLine: {} });
  assert.equal(story.pointer().lineId, 'l2');
  assert.equal(engine.selectIsChoiceVisible(), true);
  assert.deepEqual(engine.selectActiveInteraction(), { source: 'choice', resourceId: CHOICE_LAYOUT });

  // a plain click does nothing while the choice shows; the choice's own click goes through
  story.complete();
  engine.handleActions({ nextLine: {} });
  assert.equal(story.pointer().lineId, 'l2');
  const choiceClicks = collect(story.last().elements, (n) => n?.click?.payload?.bypassChoice === true);
  assert.equal(choiceClicks.length, 2);
  const up = choiceClicks.find((n) => JSON.stringify(n.click.payload).includes('increment'));
  assert.equal(up.click.payload.actions.nextLine.bypassChoice, true);
  await story.handler.createQuillGraphicsEventHandler()('click', { _event: { id: up.id }, ...up.click.payload });
  assert.equal(story.pointer().lineId, 'l3');
  assert.equal(engine.selectSystemState().contexts[0].variables.score, 1);

  engine.handleActions({ saveSlot: { slotId: '2', savedAt: 1000 } });
  const slot = engine.selectSaveSlot({ slotId: 2 });
  assert.equal(slot.slotId, 2);
  assert.equal(slot.savedAt, 1000);
  await Promise.resolve();
  await new Promise((r) => setImmediate(r));
  assert.deepEqual(Object.keys((await story.persistence.load()).saveSlots), ['2']);

  engine.handleActions({ nextLine: {} });
  engine.handleActions({ nextLine: {} });
  assert.equal(story.pointer().lineId, 'l4');

  engine.handleActions({ loadSlot: { slotId: 2 } });
  assert.deepEqual(story.pointer(), { sceneId: PROLOGUE_SCENE, sectionId: PROLOGUE, lineId: 'l3' });
  assert.equal(engine.selectRuntime().isLineCompleted, true);

  // back to the choice line: the recorded change of that line is replayed
  engine.handleActions({ rollbackByOffset: { offset: -1 } });
  assert.equal(story.pointer().lineId, 'l2');
  assert.equal(engine.selectSystemState().contexts[0].variables.score, 1);
  assert.equal(story.errors.length, 0);
});

test('binding renders templates in payloads but leaves deferred action objects as written', () => {
  const story = startStory();
  story.engine.handleActions({ updateVariable: { id: 'set', operations: [{ variableId: 'name', op: 'set', value: 'x${variables.score}' }] } });
  assert.equal(story.engine.selectSystemState().global.variables.name, 'x0');
  story.engine.handleActions({ showConfirmDialog: { resourceId: 'w5dpfgGV4xv8', confirmActions: { updateVariable: { id: 'a', operations: [{ variableId: 'name', op: 'set', value: '${variables.score}' }] } } } });
  const dialog = story.engine.selectSystemState().global.confirmDialog;
  assert.equal(dialog.confirmActions.updateVariable.operations[0].value, '${variables.score}');
  assert.deepEqual(dialog.cancelActions, { hideConfirmDialog: {} });
  assert.ok(findElement(story.last().elements, 'confirmDialog-blocker'));
});

test('event binding failures name the missing event data', () => {
  const story = startStory();
  const cases = [
    [{ pushOverlay: { resourceId: '_event' } }, undefined, 'Action template binding "_event" requires event context "_event".'],
    [{ pushOverlay: { resourceId: '_event.id' } }, undefined, 'Action template binding "_event.id" requires event context "_event".'],
    [{ pushOverlay: { resourceId: '_event.nope' } }, { _event: { id: 'a' } }, 'Action template binding "_event.nope" could not be resolved from "_event".'],
    [{ pushOverlay: {} }, { event: {} }, 'eventContext key "event" is no longer supported. Use "_event".'],
  ];
  for (const [actions, ctx, message] of cases) assert.throws(() => story.engine.handleActions(actions, ctx), { message });
  // a presentation key runs no action: what it holds is the author's text, never bound
  assert.doesNotThrow(() => story.engine.handleActions({ dialogue: { content: [{ text: '_event.value' }] }, choice: { items: [{ content: 'Use key #{1}' }] } }));
  story.engine.handleActions({ pushOverlay: { resourceId: '_event.id' } }, { _event: { id: 'menu' } });
  assert.deepEqual(story.engine.selectSystemState().global.overlayStack, [{ resourceId: 'menu' }]);

  assert.throws(() => story.engine.handleAction('clearPendingEffects'), { message: 'Unknown system action "clearPendingEffects"' });
});

test('a failing action keeps the snapshot and the keys already run', () => {
  const story = startStory();
  assert.throws(() => story.engine.handleActions({
    pushOverlay: { resourceId: 'a' },
    updateVariable: { id: 'x', operations: [{ variableId: 'score', op: 'increment' }, { variableId: 'double', op: 'set', value: 1 }] },
    popOverlay: {},
  }), { message: 'Cannot update computed variable: double' });
  const s = story.engine.selectSystemState();
  assert.equal(s.contexts[0].variables.score, 0);
  assert.equal(s.global.overlayStack.length, 1);
});

test('a throwing effects callback gets the same batch again on the next drain', () => {
  const seen = [];
  let fail = false;
  const engine = createEngine({ handlePendingEffects: (batch) => { seen.push(batch.map((e) => e.name)); if (fail) throw new Error('boom'); } });
  engine.init({ initialState: { global: {}, projectData: storyProjectData() } });
  fail = true;
  assert.throws(() => engine.handleActions({ pushOverlay: { resourceId: 'a' } }), { message: 'boom' });
  fail = false;
  engine.handleActions({ setSoundVolume: { value: 20 } });
  assert.deepEqual(seen.slice(1), [['render'], ['render', 'saveGlobalRuntime', 'render']]);
});

test('duplicate section ids stop start-up', () => {
  const projectData = storyProjectData();
  projectData.story.scenes.other = { initialSectionId: PROLOGUE, sections: { [PROLOGUE]: { lines: [{ id: 'z', actions: {} }] } } };
  assert.throws(() => startStory({ projectData }), { message: `Duplicate sectionId "${PROLOGUE}" found in scenes "${PROLOGUE_SCENE}" and "other". Section IDs must be globally unique.` });
});

test('a presentation key stored as null is read as absent; the rest of the line still applies', async () => {
  const keys = ['screen', 'background', 'sfx', 'bgm', 'visual', 'dialogue', 'character', 'animation', 'layout', 'choice', 'form', 'control', 'voice'];
  for (const key of keys) {
    for (const value of [null, 'text', 7, []]) {
      const pd = storyProjectData();
      const lines = pd.story.scenes[PROLOGUE_SCENE].sections[PROLOGUE].lines;
      lines[1].actions[key] = value;
      const story = startStory({ projectData: pd });
      await clickStart(story);
      const where = `${key}: ${JSON.stringify(value)}`;
      story.engine.handleActions({ nextLine: {} });
      story.engine.handleActions({ nextLine: {} });
      assert.equal(story.pointer().lineId, 'l2', where);
      assert.equal(story.engine.selectIsChoiceVisible(), key !== 'choice', where);
      const texts = collect(story.last().elements, (n) => n?.type === 'text-revealing').map((t) => JSON.stringify(t.content)).join('');
      assert.equal(texts.includes('Score'), key !== 'dialogue', where);
      story.complete();
      if (key === 'choice') {
        story.engine.handleActions({ nextLine: {} });
        story.engine.handleActions({ nextLine: {} });
        assert.equal(story.pointer().lineId, 'l3', where);
      }
    }
  }
});
