// The frame scheduler: the stage is drawn on demand, never merely because a
// tick came. A change asks for one draw (`requestDraw`) and gets it on the
// next tick; whatever animates asks again on every tick until it ends (the
// animation bus, particles, a playing video's frames); and once per tick the
// scene graph's own change lists are read, so that a change made by a
// pointer handler or a timer (a hover look, a typed character, a typewriter's
// next letter, an animated sprite's next frame) is drawn without asking. A
// draw made at once (`drawNow`, as a render does outside automatic playback)
// answers every request made before it.
//
// Why: in headless Chromium (software compositing) every drawn frame is read
// back on the main thread, and a game that waits for a click drew the same
// picture sixty times a second. An idle stage now costs one look at each
// render group's lists per tick and draws nothing.
//
// What the scene graph does not report is asked for explicitly: pixels that
// change inside a texture source (video frames, canvases drawn by hand), shader
// uniforms (only the bus moves them), the canvas's size and visibility (watched
// here), and the stage root's own transform (the renderer never moves it). A
// finished load asks for nothing: it only fills the caches, and whatever then
// shows the texture or the font (a state, a plug-in setting a texture) changes
// the scene graph; a frame drawn for the load alone would be the same picture.

/** PixiJS's UPDATE_PRIORITY.LOW: after every ticker callback of normal priority, whose changes it draws. */
export const FRAME_PRIORITY = -25;

/**
 * Whether a render group, or one inside it, holds changes not drawn yet: its
 * structure, a transform or a view. Reads PixiJS 8's own bookkeeping (cleared
 * by each draw of the group); where that is missing (before the first draw, or
 * a PixiJS that keeps it elsewhere) the answer is yes, so that the stage is
 * drawn every tick rather than never.
 * @param {any} group  a container's `renderGroup`
 * @returns {boolean}
 */
export function renderGroupChanged(group) {
  const transforms = group?.childrenToUpdate;
  const views = group?.childrenRenderablesToUpdate;
  if (typeof group?.structureDidChange !== 'boolean' || !transforms || typeof views?.index !== 'number' || !Array.isArray(group.renderGroupChildren)) return true;
  if (group.structureDidChange || views.index > 0) return true;
  for (const depth in transforms) if (transforms[depth].index > 0) return true;
  return group.renderGroupChildren.some(renderGroupChanged);
}

/**
 * @param {{
 *   ticker: { add: Function, remove: Function },
 *   draw: () => void,
 *   stageChanged?: () => boolean,
 *   drawsOnTicks?: () => boolean,
 *   ResizeObserver?: typeof ResizeObserver,
 * }} options
 *   `stageChanged`: whether the scene graph holds undrawn changes;
 *   `drawsOnTicks`: whether ticks draw at all now (requests wait while not)
 */
export function createFrameScheduler({ ticker, draw, stageChanged = () => false, drawsOnTicks = () => true, ResizeObserver = globalThis.ResizeObserver }) {
  // the first tick draws whatever the stage holds by then
  let dirty = true;
  let observer = null;
  let unwatch = () => {};

  function drawNow() {
    dirty = false;
    draw();
  }

  /** Draws when a draw was asked for or the scene graph changed since the last one; else the canvas is current. */
  function drawIfChanged() {
    if (dirty || stageChanged()) drawNow();
  }

  const tick = () => {
    if (drawsOnTicks()) drawIfChanged();
  };
  ticker.add(tick, undefined, FRAME_PRIORITY);

  const requestDraw = () => { dirty = true; };

  return {
    requestDraw,
    drawNow,
    drawIfChanged,
    /** Whether a draw was asked for and not made yet. */
    get pending() {
      return dirty;
    },
    /**
     * Asks for a draw whenever the canvas changes size (a window resize, a
     * move to another parent, a hidden panel shown), the page becomes visible
     * again, or a lost context is restored.
     */
    watch(canvas) {
      unwatch();
      observer = typeof ResizeObserver === 'function' ? new ResizeObserver(requestDraw) : null;
      observer?.observe(canvas);
      const visible = () => { if (globalThis.document?.visibilityState !== 'hidden') requestDraw(); };
      globalThis.document?.addEventListener?.('visibilitychange', visible);
      canvas.addEventListener?.('webglcontextrestored', requestDraw);
      unwatch = () => {
        observer?.disconnect();
        observer = null;
        globalThis.document?.removeEventListener?.('visibilitychange', visible);
        canvas.removeEventListener?.('webglcontextrestored', requestDraw);
        unwatch = () => {};
      };
    },
    destroy() {
      ticker.remove(tick);
      unwatch();
    },
  };
}
