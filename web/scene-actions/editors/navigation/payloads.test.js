import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  buildConfirmDialogPayload, buildNextLineConfigPayload, buildResetStoryPayload, buildSectionTransitionPayload, buildSlotPayload,
  nextLineConfigValues, resetStoryScene, resetStorySectionOptions, rollbackOffsetOf, storedSlotText,
} from './payloads.js';

const scenes = { items: {
  f: { id: 'f', type: 'folder', name: 'Scenes' },
  s1: { id: 's1', type: 'scene', name: 'One', sections: { items: { a: { id: 'a', name: 'A' }, dir: { id: 'dir', type: 'folder', name: 'Dir' } } } },
  s2: { id: 's2', type: 'scene', name: 'Two', sections: { items: { z: { id: 'z', name: 'Z' } } } },
} };

test('section transition and reset story: the three checks, the optional screen, no scene id for reset', () => {
  const cases = [
    [{ sectionId: 'a' }, 'Please select a scene'],
    [{ sceneId: 's1' }, 'Please select a section'],
    [{ sceneId: 's2', sectionId: 'a' }, 'Please select a valid section for selected scene'],
    [{ sceneId: 'gone', sectionId: 'a' }, 'Please select a valid section for selected scene'],
    [{ sceneId: 's1', sectionId: 'toString' }, 'Please select a valid section for selected scene'],
    [{ sceneId: 's1', sectionId: 'a' }, { sceneId: 's1', sectionId: 'a' }],
    [{ sceneId: 's1', sectionId: 'a', transitionAnimationId: 'fade' }, { sceneId: 's1', sectionId: 'a', screen: { animations: { resourceId: 'fade' } } }],
  ];
  for (const [values, expected] of cases) {
    const transition = buildSectionTransitionPayload(values, scenes);
    const reset = buildResetStoryPayload(values, scenes);
    if (typeof expected === 'string') {
      assert.equal(transition.error, expected, JSON.stringify(values));
      assert.equal(reset.error, expected, JSON.stringify(values));
    } else {
      assert.deepEqual(transition.payload, { sectionTransition: expected });
      const { sceneId, ...withoutScene } = expected;
      assert.deepEqual(reset.payload, { resetStoryAtSection: withoutScene });
    }
  }
});

test('reset story opens on the scene holding its section and lists a missing section first', () => {
  assert.equal(resetStoryScene({ sectionId: 'z' }, scenes, 's1').id, 's2');
  assert.equal(resetStoryScene({ sectionId: 'gone' }, scenes, 's2').id, 's2');
  assert.equal(resetStoryScene({}, scenes, 'nope').id, 's1');
  assert.deepEqual(resetStorySectionOptions(scenes.items.s1, 'gone'), [{ value: 'gone', label: 'Missing section (gone)' }, { value: 'a', label: 'A' }]);
});

test('next line config: stored values, defaults and the delay rule', () => {
  const base = (auto) => ({ applyMode: 'singleLine', manualEnabled: true, autoEnabled: true, autoTrigger: 'fromStart', autoDelay: auto });
  const cases = [
    ['1500', 1500], [2500, 2500], ['250ms', 250], ['0', 1000], [0, 1000], ['', 1000], ['-5', 1000], [-300, 1000], ['abc', 1000], [undefined, 1000], ['12.9', 12],
  ];
  for (const [typed, delay] of cases) assert.equal(buildNextLineConfigPayload(base(typed)).setNextLineConfig.auto.delay, delay, String(typed));
  assert.deepEqual(buildNextLineConfigPayload(nextLineConfigValues(undefined)), {
    setNextLineConfig: { applyMode: 'singleLine', manual: { enabled: true }, auto: { enabled: false, trigger: 'fromComplete', delay: 1000 } },
  });
  const stored = { applyMode: 'persistent', manual: { enabled: false, requireLineCompleted: true }, auto: { enabled: true, trigger: 'fromStart', delay: 700 } };
  assert.deepEqual(buildNextLineConfigPayload(nextLineConfigValues(stored)), { setNextLineConfig: stored });
  assert.equal(nextLineConfigValues({ manual: {} }).requireLineCompleted, false);
});

test('rollback offset: whole numbers of -1 or less', () => {
  const cases = [[-3, -3], ['-2', -2], [-2.7, -2], [-0.5, -1], [-1, -1], [0, -1], [2, -1], ['abc', -1], ['', -1], [null, -1], [undefined, -1], [true, -1], [-Infinity, -1]];
  for (const [typed, offset] of cases) assert.equal(rollbackOffsetOf(typed), offset, String(typed));
});

test('slots: legacy keys shown, typed ids trimmed and kept as text, empty means automatic', () => {
  assert.deepEqual(['slotId', 'slot', 'slotKey'].map((k) => storedSlotText({ [k]: 4 })), ['4', '4', '4']);
  assert.equal(storedSlotText({ slotId: '', slot: 'b' }), 'b');
  const cases = [[' 3 ', { slotId: '3' }], ['${slot.slotId}', { slotId: '${slot.slotId}' }], ['_event.slotId', { slotId: '_event.slotId' }], ['   ', {}], ['', {}], [undefined, {}], [7, { slotId: '7' }]];
  for (const [typed, payload] of cases) {
    assert.deepEqual(buildSlotPayload('saveSlot', typed), { saveSlot: payload }, String(typed));
    assert.deepEqual(buildSlotPayload('loadSlot', typed), { loadSlot: payload }, String(typed));
  }
});

test('confirm dialog: confirm actions always written, cancel actions only when there are any', () => {
  const cases = [
    [{ resourceId: 'L', confirmActions: {}, cancelActions: {} }, { resourceId: 'L', confirmActions: {} }],
    [{ resourceId: 'L', confirmActions: { nextLine: {} } }, { resourceId: 'L', confirmActions: { nextLine: {} } }],
    [{ resourceId: 'L', confirmActions: null, cancelActions: { popOverlay: {} } }, { resourceId: 'L', confirmActions: {}, cancelActions: { popOverlay: {} } }],
  ];
  for (const [input, expected] of cases) assert.deepEqual(buildConfirmDialogPayload(input), { showConfirmDialog: expected });
});
