import { test } from 'node:test';
import assert from 'node:assert/strict';
import { isPrimaryButton, isSecondaryButton, pivotPlacement, renderElements } from './renderElements.js';
import { createAnimationBus } from './animationBus.js';

// A parent holding plain children, and plug-ins that keep it in step and log.
function stage() {
  const parent = { children: [], sortChildren() { this.children.sort((a, b) => a.zIndex - b.zIndex); } };
  const log = [];
  const plugin = (type, extra = {}) => ({
    type,
    add: ({ element, zIndex }) => { log.push(`add ${element.id}@${zIndex}`); parent.children.push({ label: element.id, zIndex }); },
    update: ({ prevElement, nextElement, zIndex }) => log.push(`update ${prevElement.id}@${zIndex}`) && nextElement,
    delete: ({ element }) => { log.push(`delete ${element.id}`); parent.children = parent.children.filter((c) => c.label !== element.id); },
    ...extra,
  });
  const plugins = [plugin('rect'), plugin('sprite', { shouldUpdateUnchanged: ({ nextElement }) => nextElement.dirty === true })];
  const render = (prev, next, more = {}) => {
    log.length = 0;
    renderElements({ parent, prevComputedTree: prev, nextComputedTree: next, elementPlugins: plugins, ...more });
    return [...log];
  };
  return { parent, render };
}
const rect = (id, over = {}) => ({ id, type: 'rect', x: 0, ...over });

test('difference by id: additions, deletions, updates and z order', () => {
  const { parent, render } = stage();
  const a = rect('a');
  const b = rect('b');
  assert.deepEqual(render([], [a, b]), ['add a@0', 'add b@1']);
  // swapping two elements only changes their zIndex
  assert.deepEqual(render([a, b], [b, a]), []);
  assert.deepEqual(parent.children.map((c) => [c.label, c.zIndex]).sort(), [['a', 1], ['b', 0]]);
  assert.deepEqual(render([b, a], [b, rect('a', { x: 5 }), rect('c')]), ['add c@2', 'update a@1']);
  assert.deepEqual(render([b, rect('a', { x: 5 })], [rect('a', { x: 5 })]), ['delete b']);
  // deletions come first, then additions, then updates
  assert.deepEqual(render([rect('a'), rect('d')], [rect('e'), rect('a', { x: 1 })]), ['delete d', 'add e@0', 'update a@1']);
});

test('unchanged elements update when animated or when their plug-in asks', () => {
  const { render } = stage();
  const box = { id: 'box', type: 'rect', children: [rect('inner')] };
  render([], [box]);
  const animation = { id: 'm', targetId: 'inner', type: 'update', tween: {} };
  assert.deepEqual(render([box], [box], { animations: [animation] }), ['update box@0']);
  assert.deepEqual(render([box], [box], { animations: [{ ...animation, targetId: 'elsewhere' }] }), []);
  const s = { id: 's', type: 'sprite', dirty: true };
  render([], [s]);
  assert.deepEqual(render([s], [s]), ['update s@0']);
  assert.deepEqual(render([s], [{ ...s, dirty: false }]), ['update s@0']);
  assert.deepEqual(render([{ ...s, dirty: false }], [{ ...s, dirty: false }]), []);
});

test('missing plug-ins stop the render; objects already added stay', () => {
  const { parent, render } = stage();
  assert.throws(() => render([], [rect('a'), { id: 'v', type: 'video' }, rect('b')]), { message: 'No plugin found for element type: video' });
  assert.deepEqual(parent.children.map((c) => c.label), ['a']);
});

test('transitions: routed when the machinery is given, held ones only get their zIndex', () => {
  const { render } = stage();
  const runs = [];
  const transitions = { run: ({ animation, prevElement, nextElement, zIndex }) => runs.push([animation.id, prevElement?.id ?? null, nextElement?.id ?? null, zIndex]) };
  const bus = createAnimationBus();
  const updates = [];
  bus.registerPending({ id: 'held', onContinuationUpdate: (u) => updates.push(u) });
  const animations = [
    { id: 'fresh', targetId: 'n', type: 'transition' },
    { id: 'held', targetId: 'h', type: 'transition' },
    { id: 'gone', targetId: 'old', type: 'transition' },
  ];
  const log = render([rect('old'), rect('h')], [rect('n'), rect('h', { x: 2 })], { transitions, animationBus: bus, animations });
  assert.deepEqual(runs, [['gone', 'old', null, -1], ['fresh', null, 'n', 0]]);
  assert.deepEqual(updates, [{ zIndex: 1 }]);
  assert.deepEqual(log, ['update h@1']);
  // with animations suppressed, transitions are not routed
  runs.length = 0;
  assert.deepEqual(render([], [rect('n')], { transitions, animationBus: bus, animations, renderContext: { suppressAnimations: true, deferredMountOperations: [] } }), ['add n@0']);
  assert.deepEqual(runs, []);
});

test('placement and mouse buttons', () => {
  assert.deepEqual(pivotPlacement({ x: -50, y: 10.5, originX: 100, originY: 0, rotation: 90 }, { x: 2, y: 0 }), {
    pivot: { x: 50, y: 0 }, position: { x: 50, y: 11 }, rotation: Math.PI / 2,
  });
  const cases = [[{}, true, false], [{ button: 0 }, true, false], [{ button: 2 }, false, true], [{ data: { button: 2 } }, false, true], [{ nativeEvent: { button: 1 } }, false, false]];
  for (const [event, primary, secondary] of cases) {
    assert.deepEqual([isPrimaryButton(event), isSecondaryButton(event)], [primary, secondary], JSON.stringify(event));
  }
});
