// The renderer's work follows the change: with states whose unchanged parts
// keep their identity, unchanged elements are neither parsed again nor
// written to, and a moved sprite writes only its position.
import { test } from 'node:test';
import assert from 'node:assert/strict';

// the display library reads the user agent when it loads
globalThis.navigator ??= { userAgent: 'node' };
const { parseRenderState } = await import('../state/parseState.js');
const { renderElements } = await import('../core/renderElements.js');
const { deepEqual } = await import('../core/deepEqual.js');
const { spritePlugin } = await import('./spritePlugin.js');
const { containerPlugin } = await import('./containerPlugin.js');
const { rectPlugin } = await import('./rectPlugin.js');
const { keepUnchangedParts } = await import('../../engine/handOver.js');
const { forgetPatchChecks, patchRenderState } = await import('../core/patchFrame.js');
const { Assets, Texture } = await import('pixi.js');

Assets.cache.set('tex', Texture.WHITE);
Assets.cache.set('other', Texture.WHITE);

const sprite = (i, x) => ({ type: 'sprite', id: `s${i}`, src: 'tex', width: 32, height: 32, x, y: i * 40 });

/** A stage holding stand-ins: every child is counted for the property writes made on it. */
function standInStage() {
  const writes = new Map();
  const parent = {
    children: [],
    sortableChildren: true,
    sortChildren() {},
    addChild(child) {
      const counted = new Proxy(child, {
        set(target, key, value) {
          // the display object's own properties (the renderer's bookkeeping hides under symbols)
          if (typeof key !== 'string') return Reflect.set(target, key, value);
          const label = target.label;
          if (!writes.has(label)) writes.set(label, []);
          writes.get(label).push(key);
          return Reflect.set(target, key, value);
        },
      });
      parent.children.push(counted);
      return counted;
    },
  };
  return { parent, writes };
}

function renderer(plugins) {
  const parsers = plugins.map((p) => ({ type: p.type, parse: p.parse }));
  let last;
  let previous = { elements: [] };
  return (parent, state) => {
    const next = parseRenderState(state, parsers, last);
    last = { input: state, parsed: next };
    renderElements({ parent, prevComputedTree: previous.elements, nextComputedTree: next.elements, elementPlugins: plugins });
    previous = next;
    return next;
  };
}

test('unchanged sprites that keep their identity get no write at all; a moved one writes its position only', () => {
  const { parent, writes } = standInStage();
  const render = renderer([spritePlugin]);
  const first = { elements: [sprite(0, 0), sprite(1, 0), sprite(2, 0)] };
  render(parent, first);
  writes.clear();
  const second = keepUnchangedParts(first, { elements: [sprite(0, 0), sprite(1, 50), sprite(2, 0)] });
  render(parent, second);
  assert.deepEqual([...writes.keys()], ['s1']);
  assert.deepEqual(writes.get('s1').filter((key) => key !== 'zIndex'), []);
  const moved = parent.children.find((c) => c.label === 's1');
  assert.deepEqual([moved.x, moved.y, moved.width, moved.height], [50, 40, 32, 32]);
  writes.clear();
  // the same state again: nothing at all
  render(parent, keepUnchangedParts(second, { elements: [sprite(0, 0), sprite(1, 50), sprite(2, 0)] }));
  assert.deepEqual([...writes.keys()], []);
});

test('a rectangle that only moves is not drawn again; one that changes its size is', () => {
  const { parent, writes } = standInStage();
  const render = renderer([rectPlugin]);
  const box = (x, width = 10) => ({ id: 'r', type: 'rect', x, y: 5, width, height: 10, fill: 'red', click: { payload: {} } });
  const first = { elements: [box(0)] };
  render(parent, first);
  writes.clear();
  const moved = keepUnchangedParts(first, { elements: [box(30)] });
  render(parent, moved);
  assert.deepEqual((writes.get('r') ?? []).filter((key) => key !== 'zIndex'), []);
  assert.deepEqual([parent.children[0].x, parent.children[0].y], [30, 5]);
  render(parent, keepUnchangedParts(moved, { elements: [box(30, 20)] }));
  assert.ok(writes.get('r').includes('alpha'));
  assert.equal(parent.children[0].width, 20);
});

test('a sprite whose other fields change, or that takes pointer input, is applied in full', () => {
  const { parent, writes } = standInStage();
  const render = renderer([spritePlugin]);
  const first = { elements: [sprite(0, 0), { ...sprite(1, 0), hover: { src: 'other' } }] };
  render(parent, first);
  writes.clear();
  render(parent, keepUnchangedParts(first, { elements: [{ ...sprite(0, 0), alpha: 0.5 }, { ...sprite(1, 10), hover: { src: 'other' } }] }));
  assert.ok(writes.get('s0').includes('alpha'));
  assert.ok(!writes.get('s0').includes('texture'));
  // pointer input: the wiring is renewed with the picture
  assert.ok(writes.get('s1').includes('eventMode'));
  assert.equal(parent.children.find((c) => c.label === 's0').alpha, 0.5);
});

test('in a container, only the changed child is parsed and updated; the parse equals a fresh one', () => {
  const updated = [];
  const counting = { ...spritePlugin, update: (args) => { updated.push(args.nextElement.id); return spritePlugin.update(args); } };
  let parsedSprites = 0;
  const plugins = [{ ...counting, parse: (args) => { parsedSprites += 1; return spritePlugin.parse(args); } }, containerPlugin];
  const { parent, writes } = standInStage();
  const render = renderer(plugins);
  const story = (xs) => ({ elements: [{ id: 'story', type: 'container', x: 0, y: 0, children: xs.map((x, i) => sprite(i, x)) }] });
  // the last child sets the content size, which the moves stay within; the
  // first move also sets up the container's child index and sorts its new children once
  let state = story([0, 0, 0, 50]);
  render(parent, state);
  state = keepUnchangedParts(state, story([0, 0, 0, 49]));
  render(parent, state);
  for (const [i, xs] of [[1, [0, 9, 0, 49]], [2, [0, 9, 4, 49]], [3, [0, 9, 4, 49]]]) {
    parsedSprites = 0;
    updated.length = 0;
    writes.clear();
    state = keepUnchangedParts(state, story(xs));
    const parsed = render(parent, state);
    const parsedNow = parsedSprites;
    assert.ok(deepEqual(parsed, parseRenderState(state, plugins.map((p) => ({ type: p.type, parse: p.parse })))), `frame ${i}`);
    const expected = i === 3 ? [] : [i === 1 ? 's1' : 's2'];
    assert.deepEqual(updated, expected, `frame ${i}`);
    assert.equal(parsedNow, expected.length, `frame ${i}`);
    // the container itself: no write beyond its place in the order
    assert.deepEqual((writes.get('story') ?? []).filter((key) => key !== 'zIndex'), [], `frame ${i}`);
  }
  const holder = parent.children[0];
  assert.deepEqual(holder.children.map((c) => [c.label, c.x]), [['s0', 0], ['s1', 9], ['s2', 4], ['s3', 49]]);
});

test('states handed over with their change notes draw as the same states built afresh (property)', async () => {
  const { default: fc } = await import('fast-check');
  const plugins = [spritePlugin, containerPlugin, rectPlugin];
  const item = fc.record({
    n: fc.integer({ min: 0, max: 5 }),
    rect: fc.boolean(),
    x: fc.integer({ min: 0, max: 3 }),
    y: fc.integer({ min: 0, max: 3 }),
    width: fc.constantFrom(32, 40),
    anchorX: fc.constantFrom(0, 0.5),
    alpha: fc.constantFrom(1, 0.5),
  });
  const element = ({ n, rect, x, y, width, anchorX, alpha }) => (rect
    ? { type: 'rect', id: `r${n}`, x: x * 10, y: y * 10, width, height: 20, fill: 'red', anchorX, alpha }
    : { type: 'sprite', id: `s${n}`, src: n % 2 ? 'tex' : 'other', x: x * 10, y: y * 10, width, height: 20, anchorX, alpha });
  const unique = (items) => items.filter((it, i) => items.findIndex((o) => o.n === it.n && o.rect === it.rect) === i);
  const frame = fc.record({ top: fc.array(item, { maxLength: 4 }), inner: fc.array(item, { maxLength: 6 }), cx: fc.integer({ min: 0, max: 2 }) });
  const build = ({ top, inner, cx }) => ({
    elements: [
      { id: 'story', type: 'container', x: cx * 5, y: 0, children: unique(inner).map(element) },
      ...unique(top).map((it) => ({ ...element(it), id: `t${element(it).id}` })),
    ],
  });
  // the stand-in stage keeps what the renderer destroys
  const shown = (object) => (object.children ?? []).filter((c) => !c.destroyed && c.label !== undefined).sort((a, b) => a.zIndex - b.zIndex);
  const look = (object) => [object.label, object.x, object.y, object.width, object.height, object.alpha, object.zIndex, object.texture === Texture.WHITE,
    ...shown(object).map(look)];
  // frames that mostly move what is there, now and then change the lists
  const frames = fc.array(fc.tuple(frame, fc.array(fc.tuple(fc.nat(5), fc.nat(3)), { maxLength: 4 })), { minLength: 1, maxLength: 6 });
  fc.assert(fc.property(frame, frames, (first, rest) => {
    const handed = standInStage();
    const fresh = standInStage();
    const [renderHanded, renderFresh] = [renderer(plugins), renderer(plugins)];
    let last = build(first);
    renderHanded(handed.parent, last);
    renderFresh(fresh.parent, build(first));
    let spec = first;
    for (const [next, moves] of rest) {
      // a move shifts an item already there; otherwise the frame's own lists
      spec = moves.length > 0
        ? { ...spec, inner: spec.inner.map((it, i) => { const m = moves.find(([k]) => k === i); return m ? { ...it, x: m[1] } : it; }) }
        : next;
      last = keepUnchangedParts(last, build(spec));
      renderHanded(handed.parent, last);
      renderFresh(fresh.parent, build(spec));
      assert.deepEqual(shown(handed.parent).map(look), shown(fresh.parent).map(look));
    }
  }), { numRuns: 60 });
});

test('an id that changes kind is drawn as its new kind, in both directions', async () => {
  const { Container, Graphics, Sprite } = await import('pixi.js');
  const plugins = [spritePlugin, rectPlugin];
  const parsers = plugins.map((p) => ({ type: p.type, parse: p.parse }));
  const parent = new Container();
  const rect = { id: 'x', type: 'rect', x: 0, y: 0, width: 10, height: 10, fill: 'red' };
  const pic = { id: 'x', type: 'sprite', src: 'tex', x: 5, y: 0, width: 10, height: 10 };
  let prev = [];
  for (const [element, kind] of [[rect, Graphics], [pic, Sprite], [rect, Graphics]]) {
    const next = parseRenderState({ elements: [element] }, parsers).elements;
    renderElements({ parent, prevComputedTree: prev, nextComputedTree: next, elementPlugins: plugins });
    prev = next;
    assert.equal(parent.children.length, 1);
    assert.ok(parent.children[0] instanceof kind, `${element.type} drawn as ${parent.children[0].constructor.name}`);
    assert.equal(parent.children[0].label, 'x');
  }
});

/**
 * The renderer's own order per frame: the patch when the frame allows it
 * (`core/patchFrame.js`), else the parse and the diff; `patches` counts the patched frames.
 */
function patchingRenderer(plugins) {
  const parsers = plugins.map((p) => ({ type: p.type, parse: p.parse }));
  let last = null;
  let previous = { elements: [], animations: [] };
  const render = (parent, state) => {
    const patched = last === null ? undefined : patchRenderState({ parent, last, previous, state, elementPlugins: plugins });
    if (patched !== undefined) {
      render.patches += 1;
      last = { input: state, parsed: patched };
      return patched;
    }
    forgetPatchChecks();
    const next = parseRenderState(state, parsers, last ?? undefined);
    last = { input: state, parsed: next };
    renderElements({ parent, prevComputedTree: previous.elements, nextComputedTree: next.elements, elementPlugins: plugins });
    previous = next;
    return next;
  };
  render.patches = 0;
  return render;
}

/**
 * A real display container whose descendants are counted: every property
 * written on them and every `set` of their position, pivot or scale, by label.
 */
async function countedStage() {
  const { Container } = await import('pixi.js');
  const writes = new Map();
  const log = (label, key) => {
    if (!writes.has(label)) writes.set(label, []);
    writes.get(label).push(key);
  };
  // children are added through the counting proxy of their holder, so that their parent is the proxy
  const count = (holder, self = holder) => {
    holder.addChild = (...children) => {
      for (const child of children) {
        for (const point of ['position', 'pivot', 'scale']) {
          const set = child[point].set.bind(child[point]);
          child[point].set = (x, y) => { log(child.label, point); return set(x, y); };
        }
        const counted = new Proxy(child, {
          set(object, key, value) {
            if (typeof key === 'string') log(object.label, key);
            return Reflect.set(object, key, value);
          },
        });
        if (typeof child.addChild === 'function') count(child, counted);
        Container.prototype.addChild.call(self, counted);
      }
      return children[0];
    };
  };
  const stage = new Container();
  count(stage);
  return { stage, writes };
}

test('a patched frame writes only the moved properties of the changed elements and nothing else', async () => {
  const { stage, writes } = await countedStage();
  const render = patchingRenderer([spritePlugin, containerPlugin, rectPlugin]);
  const box = (x, alpha = 1) => ({ id: 'r', type: 'rect', x, y: 5, width: 10, height: 10, fill: 'red', alpha });
  const story = (xs, rotation = 0) => ({
    elements: [{ id: 'story', type: 'container', x: 0, y: 0, children: xs.map((x, i) => ({ ...sprite(i, x), rotation: i === 1 ? rotation : 0 })) }, box(0)],
  });
  let state = story([0, 0, 0, 50]);
  render(stage, state);
  writes.clear();
  // one sprite moves within the content: its position and nothing else, the container untouched
  state = keepUnchangedParts(state, story([0, 7, 0, 50]));
  render(stage, state);
  assert.equal(render.patches, 1);
  assert.deepEqual([...writes.entries()], [['s1', ['position']]]);
  const holder = stage.children.find((c) => c.label === 'story');
  const s1 = holder.children.find((c) => c.label === 's1');
  assert.deepEqual([s1.x, s1.y], [7, 40]);
  // a turn and a fade: those two alone
  writes.clear();
  state = keepUnchangedParts(state, { elements: [story([0, 7, 0, 50], 90).elements[0], box(0, 0.5)] });
  render(stage, state);
  assert.equal(render.patches, 2);
  assert.deepEqual([...writes.entries()], [['s1', ['rotation']], ['r', ['alpha']]]);
  assert.equal(s1.rotation, Math.PI / 2);
  // the same state handed over again: nothing at all
  writes.clear();
  state = keepUnchangedParts(state, { elements: [story([0, 7, 0, 50], 90).elements[0], box(0, 0.5)] });
  render(stage, state);
  assert.equal(render.patches, 3);
  assert.deepEqual([...writes.keys()], []);
  // a part built afresh that says the same (the service's keyboard bindings) still lets a move be patched
  state = { ...keepUnchangedParts(state, { elements: [story([0, 8, 0, 50], 90).elements[0], box(0, 0.5)] }), global: { keyboard: { a: {} } } };
  render(stage, state);
  state = { ...keepUnchangedParts(state, { elements: [story([0, 9, 0, 50], 90).elements[0], box(0, 0.5)] }), global: { keyboard: { a: {} } } };
  writes.clear();
  render(stage, state);
  assert.equal(render.patches, 4);
  assert.deepEqual([...writes.entries()], [['s1', ['position']]]);
  // a change beyond a move takes the full path
  state = keepUnchangedParts(state, { elements: [story([0, 9, 0, 50], 90).elements[0], { ...box(0, 0.5), width: 20 }] });
  render(stage, state);
  assert.equal(render.patches, 4);
  assert.equal(stage.children.find((c) => c.label === 'r').width, 20);
});

test('a moved element is checked on its first patched frame only, until a full render', async () => {
  const { Container } = await import('pixi.js');
  const looks = [];
  const counted = (plugin) => ({ ...plugin, patch: { ...plugin.patch, accepts: (object, ...rest) => { looks.push(object.label); return plugin.patch.accepts(object, ...rest); } } });
  const render = patchingRenderer([counted(spritePlugin), counted(containerPlugin)]);
  const stage = new Container();
  const story = (x) => ({ id: 'story', type: 'container', x: 0, y: 0, children: [0, 1, 2].map((i) => sprite(i, x + i)) });
  let state = { elements: [story(0)], global: {} };
  render(stage, state);
  const shown = () => stage.children[0].children.map((s) => s.x);
  const move = (x) => {
    looks.length = 0;
    state = keepUnchangedParts(state, { elements: [story(x)], global: state.global });
    render(stage, state);
    return [...looks];
  };
  assert.deepEqual(move(10), ['story', 's0', 's1', 's2']);
  assert.deepEqual(move(20), []);
  assert.deepEqual(shown(), [20, 21, 22]);
  assert.equal(render.patches, 2);
  // a full render (here for a change outside the elements) may have changed any display object
  looks.length = 0;
  state = keepUnchangedParts(state, { elements: [story(20)], global: { cursorStyles: { default: 'wait' } } });
  render(stage, state);
  assert.equal(render.patches, 2);
  assert.deepEqual(move(30), ['story', 's0', 's1', 's2']);
  assert.deepEqual(move(40), []);
  assert.deepEqual(shown(), [40, 41, 42]);
});

test('a frame refused after some of its moves were written leaves nothing written: the state before draws as before', async () => {
  const { Container } = await import('pixi.js');
  const plugins = [spritePlugin, containerPlugin, rectPlugin];
  const box = (id, x, width = 10) => ({ id, type: 'rect', x, y: 5, width, height: 10, fill: 'red' });
  const build = (xs, last) => ({
    elements: [{ id: 'story', type: 'container', x: 0, y: 0, children: xs.map((x, i) => sprite(i, x)) }, box('a', xs[0]), last],
  });
  const look = (o) => [o.label, o.x, o.y, o.width, o.alpha, ...(o.children ?? []).map(look)];
  // refused at the last place of the story's children, then at the top list's last place after the story and a box moved
  for (const refused of [(xs) => ({ ...build(xs, box('b', 0)).elements[0], children: [...xs.slice(0, -1).map((x, i) => sprite(i, x)), { ...sprite(xs.length - 1, 0), x: 'left' }] }), null]) {
    const stage = new Container();
    const render = patchingRenderer(plugins);
    const before = build([0, 10, 20, 30], box('b', 0));
    render(stage, before);
    const shownBefore = stage.children.map(look);
    const moved = build([5, 15, 25, 35], box('b', 0, 'wide'));
    if (refused !== null) moved.elements[0] = refused([5, 15, 25, 35]);
    // not patched, and the full path finds the state invalid
    assert.throws(() => render(stage, keepUnchangedParts(before, moved)));
    assert.equal(render.patches, 0);
    // the state before, handed over again: as it was drawn
    render(stage, before);
    assert.deepEqual(stage.children.map(look), shownBefore);
  }
});

test('for random streams of moves, turns, fades and other changes, patched frames draw and parse what full renders of fresh states do (property)', async () => {
  const { default: fc } = await import('fast-check');
  const { Container } = await import('pixi.js');
  const plugins = [spritePlugin, containerPlugin, rectPlugin];
  const item = fc.record({
    n: fc.integer({ min: 0, max: 5 }),
    rect: fc.boolean(),
    x: fc.integer({ min: -2, max: 6 }),
    y: fc.integer({ min: 0, max: 3 }),
    anchorX: fc.constantFrom(undefined, 0.5),
    alpha: fc.constantFrom(1, 0.5),
    rotation: fc.constantFrom(0, 45),
  });
  const element = ({ n, rect, x, y, anchorX, alpha, rotation, width = 30 }) => {
    const base = { id: `${rect ? 'r' : 's'}${n}`, x: x * 10, y: y * 10, width, height: 20, alpha, rotation };
    if (anchorX !== undefined) base.anchorX = anchorX;
    return rect ? { type: 'rect', ...base, fill: 'red' } : { type: 'sprite', ...base, src: 'tex' };
  };
  const unique = (items) => items.filter((it, i) => items.findIndex((o) => o.n === it.n && o.rect === it.rect) === i);
  const frame = fc.record({
    top: fc.array(item, { maxLength: 3 }), inner: fc.array(item, { maxLength: 6 }), cx: fc.integer({ min: 0, max: 2 }), sized: fc.boolean(),
  });
  const build = ({ top, inner, cx, sized }) => ({
    elements: [
      { id: 'story', type: 'container', x: cx * 5, y: 0, ...(sized ? { width: 40, height: 30 } : {}), children: unique(inner).map(element) },
      ...unique(top).map((it) => ({ ...element(it), id: `t${element(it).id}` })),
    ],
    animations: [],
  });
  // a change: a key of one inner or top item (a width: not a move, so a frame with moves before it
  // is undone and takes the full path) or of the container, or a whole new frame now and then
  const key = fc.constantFrom('x', 'y', 'alpha', 'rotation', 'width');
  const change = fc.oneof(
    fc.record({ at: fc.nat(5), key, value: fc.integer({ min: -2, max: 6 }) }),
    fc.record({ atTop: fc.nat(2), key, value: fc.integer({ min: -2, max: 6 }) }),
    fc.record({ container: fc.integer({ min: 0, max: 3 }) }),
    fc.record({ frame }),
  );
  const valueOf = (key, value) => (key === 'alpha' ? (value % 2 ? 0.5 : 1) : key === 'rotation' ? value * 15 : key === 'width' ? 30 + value * 5 : value);
  const changed = (items, at, step) => items.map((it, i) => (i === at ? { ...it, [step.key]: valueOf(step.key, step.value) } : it));
  const apply = (spec, step) => {
    if (step.frame) return step.frame;
    if (step.container !== undefined) return { ...spec, cx: step.container };
    if (step.atTop !== undefined) return { ...spec, top: changed(spec.top, step.atTop, step) };
    return { ...spec, inner: changed(spec.inner, step.at, step) };
  };
  const shown = (object) => (object.children ?? []).filter((c) => !c.destroyed).sort((a, b) => a.zIndex - b.zIndex);
  const look = (object) => [object.label, object.x, object.y, object.pivot.x, object.width, object.height, object.alpha, object.rotation,
    object.zIndex, ...shown(object).map(look)];
  let patches = 0;
  fc.assert(fc.property(frame, fc.array(fc.array(change, { minLength: 1, maxLength: 3 }), { minLength: 1, maxLength: 8 }), (first, steps) => {
    const [patchedStage, freshStage] = [new Container(), new Container()];
    const renderPatched = patchingRenderer(plugins);
    const renderFresh = renderer(plugins);
    let spec = first;
    let last = build(spec);
    renderPatched(patchedStage, last);
    renderFresh(freshStage, build(spec));
    for (const changes of steps) {
      spec = changes.reduce(apply, spec);
      last = keepUnchangedParts(last, build(spec));
      const parsed = renderPatched(patchedStage, last);
      const fresh = renderFresh(freshStage, build(spec));
      assert.deepEqual(shown(patchedStage).map(look), shown(freshStage).map(look));
      // and the moves written in place leave the parsed forms as parsed afresh
      assert.deepEqual(parsed.elements, fresh.elements);
    }
    patches += renderPatched.patches;
  }), { numRuns: 80 });
  assert.ok(patches > 0, 'some frames were patched');
});
