import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createAutosaveQueue } from './autosaveQueue.js';
import { buildAnimationSnapshot, serializeTweenProperties } from './serialization.js';
import { addProperty, availableProperties, canAddProperty, keyframeFromForm, moveKeyframe, setInitialValue, UPDATE_PROPERTIES } from './tweenProperties.js';

function deferred() {
  let resolve;
  const promise = new Promise((r) => { resolve = r; });
  return { promise, resolve };
}

// a page-like persist: creates until a create succeeds, then updates
function fakePage() {
  const page = { editMode: false, calls: [], gates: [], snapshots: [] };
  page.persist = async () => {
    const kind = page.editMode ? 'update' : 'create';
    page.calls.push(kind);
    const gate = deferred();
    page.gates.push(gate);
    const ok = await gate.promise;
    if (ok && kind === 'create') page.editMode = true;
    return ok;
  };
  page.release = async (ok = true) => {
    while (page.gates.length === 0) await new Promise((r) => setImmediate(r));
    page.gates.shift().resolve(ok);
  };
  return page;
}

test('a burst of edits during the first create gives one create, then one update with the latest version', async () => {
  const page = fakePage();
  const queue = createAutosaveQueue({ persist: page.persist });
  const first = queue.schedule();
  queue.schedule();
  queue.schedule();
  assert.deepEqual(queue.versions(), { version: 3, persisted: 0, inFlight: true });
  await page.release(true);
  await page.release(true);
  assert.equal(await first, true);
  assert.equal(await queue.flush(), true);
  assert.deepEqual(page.calls, ['create', 'update']);
  assert.deepEqual(queue.versions(), { version: 3, persisted: 3, inFlight: false });
});

test('a failed pass stays unwritten; the next edit writes again; a flush with nothing new writes nothing', async () => {
  const page = fakePage();
  const queue = createAutosaveQueue({ persist: page.persist });
  const failed = queue.schedule();
  await page.release(false);
  assert.equal(await failed, false);
  assert.deepEqual(queue.versions(), { version: 1, persisted: 0, inFlight: false });
  const again = queue.schedule();
  await page.release(true);
  assert.equal(await again, true);
  assert.deepEqual(page.calls, ['create', 'create']);
  assert.equal(await queue.flush(), true);
  assert.equal(page.calls.length, 2);
  // a throwing persist counts as a failure
  const throwing = createAutosaveQueue({ persist: async () => { throw new Error('refused'); } });
  assert.equal(await throwing.schedule(), false);
  assert.equal(await createAutosaveQueue({ persist: async () => true }).flush(), true);
});

const base = (over = {}) => ({
  editMode: false, editItemId: undefined, targetGroupId: undefined, dialogDefaultValues: { name: '  ', description: '' }, dialogType: 'transition',
  tweenBySection: { update: {}, prev: {}, next: {} }, transitionMask: undefined, transitionMaskRemoved: false, ...over,
});
const composite = { kind: 'composite', combine: 'max', items: [{ imageId: 'i1', channel: 'green', invert: false }], softness: 0.1, progressDuration: 700, progressEasing: 'linear' };
const single = { kind: 'single', imageId: 'i1', channel: 'red', invert: false, softness: 0.08, progressDuration: 900, progressEasing: 'linear' };

test('the snapshot: transitions with and without sides and masks', () => {
  const cases = [
    ['an empty transition is "transition" alone', base(), undefined, { type: 'transition' }],
    ['a stored composite mask is kept while tweens change', base({ editMode: true, tweenBySection: { update: {}, prev: { alpha: { keyframes: [] } }, next: {} } }),
      { animation: { type: 'transition', mask: composite } }, { type: 'transition', prev: { tween: { alpha: { keyframes: [] } } }, mask: composite }],
    ['an edited single mask without image keeps the stored one', base({ editMode: true, transitionMask: { ...single, imageId: undefined } }),
      { animation: { type: 'transition', mask: single } }, { type: 'transition', mask: single }],
    ['a removed mask is gone', base({ editMode: true, transitionMaskRemoved: true }), { animation: { type: 'transition', mask: composite } }, { type: 'transition' }],
    ['removed, then a new single mask replaces it', base({ editMode: true, transitionMaskRemoved: true, transitionMask: { ...single, imageId: 'i2' } }),
      { animation: { type: 'transition', mask: composite } }, { type: 'transition', mask: { ...single, imageId: 'i2' } }],
    ['create mode has no stored mask to keep', base({ transitionMask: { ...single, imageId: undefined } }), { animation: { type: 'transition', mask: composite } }, { type: 'transition' }],
  ];
  for (const [name, state, stored, want] of cases) {
    const snap = buildAnimationSnapshot(state, stored);
    assert.deepEqual(snap.animation, want, name);
    assert.equal(snap.name, 'New Animation', name);
  }
  const stored = { animation: { type: 'transition', mask: composite } };
  const snap = buildAnimationSnapshot(base({ editMode: true }), stored);
  snap.animation.mask.items[0].channel = 'red';
  assert.equal(composite.items[0].channel, 'green', 'the stored mask is copied');
});

test('serialised tweens: numbers, defaults, initial values; an update keeps its tween', () => {
  const tween = {
    x: { auto: { duration: 0 } },
    alpha: { initialValue: '0.5', keyframes: [{ duration: '300', value: 'abc' }, { duration: 'x', value: 2, easing: 'easeInQuad', relative: true }] },
    rotation: { initialValue: '', keyframes: [] },
  };
  assert.deepEqual(serializeTweenProperties(tween), {
    x: { auto: { duration: 1000, easing: 'linear' } },
    alpha: { keyframes: [{ duration: 300, value: 0, easing: 'linear', relative: false }, { duration: 0, value: 2, easing: 'easeInQuad', relative: true }], initialValue: 0.5 },
    rotation: { keyframes: [] },
  });
  const snap = buildAnimationSnapshot(base({ dialogType: 'update', dialogDefaultValues: { name: ' Pop ', description: 'd' }, tweenBySection: { update: { alpha: { keyframes: [] } } } }));
  assert.deepEqual([snap.name, snap.description, snap.animation], ['Pop', 'd', { type: 'update', tween: { alpha: { keyframes: [] } } }]);
});

test('property availability: x/translateX and y/translateY exclude each other; "Add" goes when a side is full', () => {
  assert.deepEqual(UPDATE_PROPERTIES, ['alpha', 'x', 'y', 'translateX', 'translateY', 'scaleX', 'scaleY', 'rotation', 'blurX', 'blurY']);
  const cases = [
    ['update', { x: {} }, ['alpha', 'y', 'translateY', 'scaleX', 'scaleY', 'rotation', 'blurX', 'blurY']],
    ['update', { translateY: {} }, ['alpha', 'x', 'translateX', 'scaleX', 'scaleY', 'rotation', 'blurX', 'blurY']],
    ['prev', { translateX: {}, y: {} }, ['alpha', 'scaleX', 'scaleY', 'rotation']],
    ['next', {}, ['x', 'y', 'translateX', 'translateY', 'alpha', 'scaleX', 'scaleY', 'rotation']],
  ];
  for (const [side, tween, want] of cases) assert.deepEqual(availableProperties(side, tween), want, `${side} ${Object.keys(tween)}`);
  assert.deepEqual(addProperty({ x: { keyframes: [] } }, 'update', { property: 'translateX' }), { x: { keyframes: [] } });
  const full = { alpha: {}, x: {}, y: {}, scaleX: {}, scaleY: {}, rotation: {} };
  assert.equal(canAddProperty('transition', { prev: full, next: full }), false);
  assert.equal(canAddProperty('transition', { prev: full, next: {} }), true);
  assert.equal(canAddProperty('update', { update: { ...full, blurX: {}, blurY: {} } }), false);
});

test('tween edits: auto and initial values from the form, keyframe durations at least 1, moves at the ends', () => {
  const res = { width: 1280, height: 720 };
  assert.deepEqual(addProperty({}, 'update', { property: 'x', mode: 'auto', duration: 'x', easing: 'nope' }, res), { x: { auto: { duration: 1000, easing: 'linear' } } });
  assert.deepEqual(addProperty({}, 'prev', { property: 'x', mode: 'auto', useInitialValue: 'yes', initialValue: '' }, res), { x: { keyframes: [], initialValue: 640 } });
  assert.deepEqual(keyframeFromForm({ duration: '0', value: '0.4', easing: 'easeOutBack', relative: true }), { duration: 1, value: 0.4, easing: 'easeOutBack', relative: true });
  assert.deepEqual(keyframeFromForm({ duration: '12.9' }), { duration: 12, value: 0, easing: 'linear', relative: false });
  const t = { alpha: { keyframes: [{ value: 1 }, { value: 2 }] } };
  assert.deepEqual(moveKeyframe(t, 'alpha', 1, 1), t);
  assert.deepEqual(moveKeyframe(t, 'alpha', 1, -1).alpha.keyframes, [{ value: 2 }, { value: 1 }]);
  assert.deepEqual(setInitialValue({ y: { keyframes: [], initialValue: 3 } }, 'y', { source: 'default' }, res), { y: { keyframes: [] } });
  assert.deepEqual(setInitialValue({ y: { keyframes: [] } }, 'y', { source: 'custom', value: '' }, res), { y: { keyframes: [], initialValue: 360 } });
});
