import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  captureCanvasThumbnail, createThumbnailKeeper, fittedThumbnailSize, offersSave, prepareSaveSlotActions,
} from './saveSlots.js';
import { graphicsPluginsOf } from './plugins.js';
import { resolveEventPlaceholders } from '../project/model/preload.js';

test('thumbnail sizes fit 400 x 225, never enlarge and keep at least one pixel a side', () => {
  const cases = [
    [[1920, 1080], { width: 400, height: 225 }],
    [[1080, 1920], { width: 127, height: 225 }],
    [[800, 200], { width: 400, height: 100 }],
    [[320, 180], { width: 320, height: 180 }],
    [[10000, 1], { width: 400, height: 1 }],
    [[1, 10000], { width: 1, height: 225 }],
    [[401, 226], { width: 399, height: 225 }],
  ];
  for (const [[w, h], expected] of cases) assert.deepEqual(fittedThumbnailSize(w, h), expected, `${w}x${h}`);
  for (const [w, h] of [[0, 10], [10, -1], [Number.NaN, 5]]) assert.equal(fittedThumbnailSize(w, h), undefined);
});

const THUMB = 'data:image/jpeg;base64,/9j/AA==';

// A graphics service that remembers what it was asked to load.
function serviceStub({ loaded = [], failLoad = false } = {}) {
  const calls = [];
  return {
    calls,
    hasLoadedAsset: (key) => loaded.includes(key),
    async loadAssets(map) {
      calls.push(map);
      if (failLoad) throw new Error('decode failed');
    },
  };
}

test('slot binding: top-level and nested confirm payloads without a slot get the event slot; nothing else is touched', async () => {
  const actions = {
    saveSlot: {},
    loadSlot: { slot: 7 },
    showConfirmDialog: {
      confirmActions: {
        loadSlot: {},
        showConfirmDialog: { confirmActions: { saveSlot: { slotId: '${slot}' } }, cancelActions: { loadSlot: {} } },
      },
    },
    conditional: { branches: [{ actions: { saveSlot: {} } }] },
  };
  const before = structuredClone(actions);
  const gs = serviceStub();
  const r = await prepareSaveSlotActions({
    actions, eventContext: { _event: { id: 'slot-3', slotId: 3 } }, graphicsService: gs, captureFn: async () => THUMB,
  });
  assert.deepEqual(actions, before, 'the caller\'s actions stay as they were');
  const p = r.preparedActions;
  assert.equal(p.saveSlot.slotId, 3);
  assert.deepEqual(p.loadSlot, { slot: 7 });
  assert.deepEqual(p.showConfirmDialog.confirmActions.loadSlot, { slotId: 3 });
  assert.deepEqual(p.showConfirmDialog.confirmActions.showConfirmDialog.confirmActions.saveSlot, { slotId: '${slot}', thumbnailImage: THUMB });
  assert.deepEqual(p.showConfirmDialog.confirmActions.showConfirmDialog.cancelActions.loadSlot, { slotId: 3 });
  assert.deepEqual(p.conditional, before.conditional, 'only confirm dialogs are searched');
  assert.equal(p.saveSlot.thumbnailImage, THUMB);
  assert.deepEqual(r.eventData, { id: 'slot-3', slotId: 3 });
  assert.equal(r.resolvedActions, p);
  assert.deepEqual(gs.calls, [{ [THUMB]: { source: 'url', url: THUMB, type: 'image/jpeg' } }]);

  // Without a slot in the event nothing is bound.
  const none = await prepareSaveSlotActions({ actions: { loadSlot: {} }, eventContext: { _event: { id: 'x' } }, graphicsService: gs });
  assert.deepEqual(none.preparedActions, { loadSlot: {} });
});

test('capture modes, the preload of the thumbnail and its failure', async () => {
  const captured = [];
  const captureFn = async () => { captured.push(1); return THUMB; };
  const run = (actions, o = {}) => prepareSaveSlotActions({ actions, eventContext: { _event: { slotId: 1 } }, captureFn, ...o });
  const cases = [
    // [actions, mode, captures]
    [{ saveSlot: {} }, undefined, true],
    [{ loadSlot: {} }, undefined, false],
    [{ showConfirmDialog: { confirmActions: { loadSlot: {} } } }, 'save-only', false],
    [{ showConfirmDialog: { cancelActions: { saveSlot: {} } } }, 'save-only', true],
    [{ loadSlot: {} }, 'always', true],
    [{ saveSlot: {} }, 'never', false],
  ];
  for (const [actions, mode, captures] of cases) {
    captured.length = 0;
    const r = await run(actions, { graphicsService: serviceStub(), ...(mode ? { captureThumbnail: mode } : {}) });
    assert.equal(captured.length > 0, captures, `${JSON.stringify(actions)} ${mode}`);
    assert.equal(r.thumbnailImage, captures ? THUMB : undefined);
  }

  // A thumbnail already loaded is not loaded again; a saveSlot with its own image keeps it.
  const loaded = serviceStub({ loaded: [THUMB] });
  const own = await run({ saveSlot: { thumbnailImage: 'mine' } }, { graphicsService: loaded });
  assert.deepEqual(loaded.calls, []);
  assert.equal(own.preparedActions.saveSlot.thumbnailImage, 'mine');

  // A failed preload is thrown, or handed back when swallowed; a PNG keeps its own type.
  const failing = serviceStub({ failLoad: true });
  await assert.rejects(run({ saveSlot: {} }, { graphicsService: failing }), /decode failed/);
  const png = 'data:image/png;base64,iVBORw==';
  const swallowed = await run({ saveSlot: {} }, { graphicsService: failing, swallowThumbnailPreloadError: true, captureFn: async () => png });
  assert.equal(swallowed.thumbnailPreloadError.message, 'decode failed');
  assert.equal(failing.calls.at(-1)[png].type, 'image/png');

  // No thumbnail (nothing to capture): the save goes on without one.
  const blank = await run({ saveSlot: {} }, { graphicsService: failing, captureFn: async () => undefined });
  assert.deepEqual(blank.preparedActions.saveSlot, { slotId: 1 });
});

test('a renderer that draws thumbnails small is asked for the fitted width, story container first', async () => {
  const asked = [];
  const service = (answers) => ({
    extractThumbnail: async (label, options) => {
      asked.push([label, options]);
      const answer = answers[String(label)];
      if (answer instanceof Error) throw answer;
      return answer;
    },
    extractBase64: async () => { throw new Error('not this way'); },
  });
  const canvas = { width: 1280, height: 720, toDataURL: () => 'data:image/png;base64,full' };
  assert.equal(await captureCanvasThumbnail(service({ story: THUMB }), canvas), THUMB);
  assert.deepEqual(asked, [['story', { width: 400, quality: 0.75 }]]);
  asked.length = 0;
  assert.equal(await captureCanvasThumbnail(service({ story: new Error('no story'), undefined: THUMB }), canvas), THUMB);
  assert.deepEqual(asked.map(([label]) => label), ['story', undefined], 'the whole stage when there is no story container');

  // A save leaves the thumbnail's load to the host when told so.
  const gs = serviceStub();
  const r = await prepareSaveSlotActions({ actions: { saveSlot: {} }, graphicsService: gs, captureFn: async () => THUMB, preloadThumbnail: false });
  assert.equal(r.preparedActions.saveSlot.thumbnailImage, THUMB);
  assert.deepEqual(gs.calls, []);
});

test('resolved actions come from the event placeholders of the prepared ones', async () => {
  const r = await prepareSaveSlotActions({
    actions: { sectionTransition: { sectionId: '_event.target' }, loadSlot: {} },
    eventContext: { _event: { target: 'sec2', slotId: 4 } },
    resolveEventBindings: resolveEventPlaceholders,
  });
  assert.deepEqual(r.preparedActions, { sectionTransition: { sectionId: '_event.target' }, loadSlot: { slotId: 4 } });
  assert.deepEqual(r.resolvedActions, { sectionTransition: { sectionId: 'sec2' }, loadSlot: { slotId: 4 } });
});

test('the plug-in set: missing exports are left out and the text input never joins', () => {
  const mod = { textPlugin: 't', rectPlugin: 'r', inputPlugin: 'i', tweenPlugin: 'tw', soundPlugin: 's', containerPlugin: 'c' };
  assert.deepEqual(graphicsPluginsOf(mod), { elements: ['t', 'r', 'c'], animations: ['tw'], audio: ['s'] });
});

test('a screen offers a save when an event of one of its elements carries a save slot action', () => {
  const slot = (actions, event = 'click') => ({ id: 'slot', type: 'rect', [event]: { payload: { actions } } });
  const cases = [
    ['a slot clicked', [slot({ saveSlot: { slotId: 1 } })], true],
    ['inside a confirm dialog', [slot({ showConfirmDialog: { confirmActions: { saveSlot: {} } } })], true],
    ['a child deep down', [{ id: 'a', type: 'container', children: [{ id: 'b', type: 'container', children: [slot({ saveSlot: {} }, 'rightClick')] }] }], true],
    ['a load slot only', [slot({ loadSlot: { slotId: 1 } })], false],
    ['a branch is not searched', [slot({ conditional: { branches: [{ actions: { saveSlot: {} } }] } })], false],
    ['an element without events', [{ id: 'text', type: 'text', content: 'saveSlot' }], false],
    ['nothing', undefined, false],
  ];
  for (const [name, elements, expected] of cases) assert.equal(offersSave(elements), expected, name);
});

// A keeper whose captures count and whose scheduled capture runs when the test says.
function keeperStub({ images = [] } = {}) {
  const captured = [];
  const scheduled = [];
  const keeper = createThumbnailKeeper({
    graphicsService: {},
    canvasRoot: () => 'canvas',
    captureFn: async (service, root) => {
      captured.push(root);
      return images.length > 0 ? images.shift() : `data:image/jpeg;base64,${captured.length}`;
    },
    schedule: (run) => {
      const entry = { run, cancelled: false };
      scheduled.push(entry);
      return () => { entry.cancelled = true; };
    },
  });
  const runScheduled = () => { for (const e of scheduled.splice(0)) if (!e.cancelled) e.run(); };
  return { keeper, captured, scheduled, runScheduled };
}

const saveScreen = (line) => ({
  elements: [
    { id: 'story', type: 'container', children: [{ id: 'line', type: 'text', content: line }] },
    { id: 'overlayStack-0', type: 'container', children: [{ id: 'slot', type: 'rect', click: { payload: { actions: { saveSlot: {} } } } }] },
  ],
});
const storyOnly = (line) => ({ elements: [saveScreen(line).elements[0]] });

test('the thumbnail is taken once the save screen is drawn and handed to the click without a capture', async () => {
  const { keeper, captured, scheduled, runScheduled } = keeperStub();
  keeper.drawn(storyOnly('first'));
  assert.equal(scheduled.length, 0, 'a screen without saves takes nothing');
  keeper.drawn(saveScreen('first'));
  assert.equal(captured.length, 0, 'nothing is read back with the frame that opens the screen');
  runScheduled();
  assert.deepEqual(captured, ['canvas']);
  assert.equal(await keeper.take(), 'data:image/jpeg;base64,1');
  // the slot now shows its save: the same story, the same picture
  keeper.drawn(saveScreen('first'));
  assert.equal(scheduled.length, 0);
  assert.equal(await keeper.take(), 'data:image/jpeg;base64,1');
  assert.equal(captured.length, 1);
});

test('a changed story, a closed screen, an early click or an empty capture capture again at the click', async () => {
  const { keeper, captured, scheduled, runScheduled } = keeperStub({ images: [undefined] });
  keeper.drawn(saveScreen('first'));
  runScheduled();
  await Promise.resolve();
  assert.equal(captured.length, 1);
  assert.equal(await keeper.take(), 'data:image/jpeg;base64,2', 'a capture that gave nothing is not kept');
  keeper.drawn(saveScreen('second'));
  assert.equal(scheduled.length, 1, 'another story beneath: taken again');
  assert.equal(await keeper.take(), 'data:image/jpeg;base64,3', 'a click before the capture ran captures at once');
  runScheduled();
  assert.equal(captured.length, 3, 'the scheduled capture was dropped');
  keeper.drawn(saveScreen('third'));
  keeper.drawn(storyOnly('third'));
  runScheduled();
  assert.equal(captured.length, 3, 'a screen closed before its capture ran takes nothing');
  assert.equal(await keeper.take(), 'data:image/jpeg;base64,4', 'a save from a screen without slots (a key) captures at once');
});
