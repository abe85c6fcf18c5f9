// The frame scheduler on a stand-in ticker (ticked by hand, callbacks in
// priority order as PixiJS runs them), and the scene-graph probe on real
// PixiJS containers.
import { test } from 'node:test';
import assert from 'node:assert/strict';

// the display library reads the user agent when it loads
globalThis.navigator ??= { userAgent: 'node' };
const { Container, Sprite, Texture } = await import('pixi.js');
const { FRAME_PRIORITY, createFrameScheduler, renderGroupChanged } = await import('./frameScheduler.js');

function standInTicker() {
  const listeners = [];
  return {
    add(fn, context, priority = 0) {
      listeners.push({ fn, priority });
      listeners.sort((a, b) => b.priority - a.priority);
    },
    remove(fn) {
      const i = listeners.findIndex((l) => l.fn === fn);
      if (i >= 0) listeners.splice(i, 1);
    },
    tick(times = 1) {
      for (let i = 0; i < times; i += 1) for (const { fn } of [...listeners]) fn({ deltaMS: 16 });
    },
    get size() {
      return listeners.length;
    },
  };
}

/** A stand-in for ResizeObserver: `resize()` reports a size change of what it observes. */
function standInResizeObserver() {
  const observers = [];
  class Observer {
    constructor(callback) { this.callback = callback; this.targets = []; observers.push(this); }
    observe(target) { this.targets.push(target); }
    disconnect() { this.targets = []; }
  }
  return { Observer, resize: () => observers.forEach((o) => o.targets.length && o.callback([])) };
}

function harness(over = {}) {
  const ticker = standInTicker();
  const draws = [];
  const resize = standInResizeObserver();
  let changed = false;
  let ticksDraw = true;
  const frames = createFrameScheduler({
    ticker, draw: () => draws.push(draws.length), stageChanged: () => changed, drawsOnTicks: () => ticksDraw,
    ResizeObserver: resize.Observer, ...over,
  });
  ticker.tick();
  draws.length = 0;
  const drawn = (ticks) => {
    const before = draws.length;
    ticker.tick(ticks);
    return draws.length - before;
  };
  return {
    ticker, frames, resize, drawn, count: () => draws.length,
    setChanged: (v) => { changed = v; },
    setTicksDraw: (v) => { ticksDraw = v; },
  };
}

test('frame scheduler: draws follow changes, never ticks alone', async (t) => {
  const cases = [
    ['the first tick draws what the stage holds, then an idle stage draws nothing', () => {
      const ticker = standInTicker();
      let draws = 0;
      createFrameScheduler({ ticker, draw: () => { draws += 1; } });
      ticker.tick(30);
      assert.equal(draws, 1);
    }],
    ['one change, one draw on the next tick however many ticks follow', ({ frames, drawn }) => {
      assert.equal(drawn(20), 0, 'idle');
      frames.requestDraw();
      frames.requestDraw();
      assert.equal(frames.pending, true);
      assert.equal(drawn(1), 1);
      assert.equal(frames.pending, false);
      assert.equal(drawn(20), 0);
    }],
    ['a draw made at once answers the requests before it', ({ frames, drawn }) => {
      frames.requestDraw();
      frames.drawNow();
      assert.equal(drawn(5), 0);
    }],
    ['a draw if changed draws only with something to draw', ({ frames, count, drawn, setChanged }) => {
      frames.drawIfChanged();
      assert.equal(count(), 0, 'the canvas is current');
      frames.requestDraw();
      frames.drawIfChanged();
      assert.equal(count(), 1, 'a request');
      setChanged(true);
      frames.drawIfChanged();
      assert.equal(count(), 2, 'a change in the scene graph');
      setChanged(false);
      assert.equal(drawn(3), 0, 'nothing left for the ticks');
    }],
    ['something animating draws on every tick it asks, ahead of the draw, and not after it ends', ({ ticker, frames, drawn }) => {
      let left = 5;
      // an animation of normal priority: the draw of its tick comes after it
      ticker.add(() => { if (left > 0) { left -= 1; frames.requestDraw(); } }, undefined, 0);
      assert.equal(drawn(5), 5);
      assert.equal(drawn(10), 0);
    }],
    ['changes the scene graph reports are drawn without asking, once each', ({ drawn, setChanged, frames }) => {
      setChanged(true);
      assert.equal(drawn(3), 3, 'drawn while the graph reports undrawn changes');
      setChanged(false);
      assert.equal(drawn(3), 0);
      assert.equal(frames.pending, false);
    }],
    ['a resize of the watched canvas asks for a draw; none after the scheduler went', ({ frames, resize, drawn, ticker }) => {
      frames.watch({});
      resize.resize();
      assert.equal(drawn(3), 1);
      frames.destroy();
      assert.equal(ticker.size, 0);
      resize.resize();
      assert.equal(frames.pending, false, 'no longer watched');
      frames.requestDraw();
      assert.equal(drawn(3), 0, 'off the ticker');
    }],
    ['while ticks do not draw (manual playback) requests wait, and are drawn once ticks draw again', ({ frames, drawn, setTicksDraw }) => {
      setTicksDraw(false);
      frames.requestDraw();
      assert.equal(drawn(5), 0);
      setTicksDraw(true);
      assert.equal(drawn(5), 1);
    }],
  ];
  for (const [name, run] of cases) await t.test(name, () => run(harness()));
  assert.equal(FRAME_PRIORITY < 0, true, 'after normal-priority callbacks');
});

// What a draw leaves behind (RenderGroupSystem): every container's change
// flags lowered, the groups' lists emptied, their structures built.
function drawnGroup(group) {
  const settle = (container) => {
    container.didChange = false;
    container.didViewUpdate = false;
    container.children.forEach(settle);
  };
  const empty = (g) => {
    g.structureDidChange = false;
    g.childrenRenderablesToUpdate.index = 0;
    for (const depth in g.childrenToUpdate) g.childrenToUpdate[depth].index = 0;
    g.renderGroupChildren.forEach(empty);
  };
  settle(group.root);
  empty(group);
  return group;
}

test('scene graph probe: each kind of change shows until drawn', async (t) => {
  const stage = () => {
    const root = new Container();
    const sprite = new Sprite(Texture.WHITE);
    const inner = new Container();
    const nested = new Container({ isRenderGroup: true });
    const deep = new Sprite(Texture.WHITE);
    nested.addChild(deep);
    inner.addChild(nested);
    root.addChild(sprite, inner);
    root.enableRenderGroup();
    return { root, sprite, inner, nested, deep };
  };
  const cases = [
    ['a moved sprite', ({ sprite }) => { sprite.x = 10; }],
    ['a hidden sprite', ({ sprite }) => { sprite.visible = false; }],
    ['an alpha', ({ inner }) => { inner.alpha = 0.5; }],
    ['a new texture (a hover look, an animated sprite frame)', ({ sprite }) => { sprite.texture = Texture.EMPTY; }],
    ['an added child', ({ inner }) => { inner.addChild(new Container()); }],
    ['a removed child', ({ sprite }) => { sprite.removeFromParent(); }],
    ['a change inside a nested render group', ({ deep }) => { deep.y = 4; }],
  ];
  for (const [name, change] of cases) {
    await t.test(name, () => {
      const s = stage();
      assert.equal(renderGroupChanged(s.root.renderGroup), true, 'a new group is undrawn');
      drawnGroup(s.root.renderGroup);
      assert.equal(renderGroupChanged(s.root.renderGroup), false, 'drawn');
      change(s);
      assert.equal(renderGroupChanged(s.root.renderGroup), true);
      drawnGroup(s.root.renderGroup);
      assert.equal(renderGroupChanged(s.root.renderGroup), false);
    });
  }
  await t.test('writing the values already there is no change', () => {
    const s = drawnGroup(stage().root.renderGroup).root;
    const [sprite] = s.children;
    sprite.x = sprite.x;
    sprite.alpha = 1;
    sprite.visible = true;
    sprite.texture = Texture.WHITE;
    assert.equal(renderGroupChanged(s.renderGroup), false);
  });
  await t.test('without the bookkeeping (no group yet) the answer is yes', () => {
    assert.equal(renderGroupChanged(undefined), true);
    assert.equal(renderGroupChanged({}), true);
  });
});
