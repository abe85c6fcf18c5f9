// The animation bus: one per renderer, it runs every time-based effect of a
// render. Contexts are kept by id; `tick` advances them by elapsed time
// (automatic playback), `setTime` moves them to an absolute time (manual
// playback and seeking). Starts and cancels arrive as queued actions and are
// processed by `flush` (or the next tick/setTime), so that everything a render
// dispatches while it is laid out starts together.
//
// Property contexts animate a display object through property paths (plain
// objects work as well as PixiJS ones); custom contexts bring their own frame
// function (transitions, text reveals). Listener and callback failures are
// swallowed: one broken animation must not stall the others.

import { UPDATE_TWEEN_PROPERTIES } from '../state/animations.js';
import { fail } from '../state/shape.js';
import { createTimeline, sampleTimeline, timelinesDuration } from '../state/timeline.js';

/** Tween property → path on the display object. */
export const DEFAULT_PROPERTY_PATHS = Object.freeze({
  scaleX: 'scale.x',
  scaleY: 'scale.y',
  x: 'x',
  y: 'y',
  alpha: 'alpha',
  rotation: 'rotation',
  blurX: '_quillGraphicsBlur.x',
  blurY: '_quillGraphicsBlur.y',
  uProgress: 'uProgress',
});

const DEG = Math.PI / 180;
const TRANSLATE = { translateX: ['x', 'width'], translateY: ['y', 'height'] };

function readPath(object, path) {
  let value = object;
  for (const part of path.split('.')) {
    if (value === null || value === undefined) return undefined;
    value = value[part];
  }
  return value;
}

function writePath(object, path, value) {
  const parts = path.split('.');
  const last = parts.pop();
  const holder = parts.length ? readPath(object, parts.join('.')) : object;
  if (holder !== null && typeof holder === 'object') holder[last] = value;
}

/**
 * {x, y, width, height} of a display object; the size falls back to its local
 * bounds times its scale when the object reports none.
 */
export function baseStateOf(element) {
  const size = (key, scaleKey) => {
    const own = element[key];
    if (Number.isFinite(own) && own > 0) return own;
    try {
      const bounds = element.getLocalBounds?.();
      const fromBounds = bounds ? bounds[key] * Math.abs(element.scale?.[scaleKey] ?? 1) : NaN;
      return Number.isFinite(fromBounds) ? fromBounds : 0;
    } catch {
      return 0;
    }
  };
  return { x: element.x ?? 0, y: element.y ?? 0, width: size('width', 'x'), height: size('height', 'y') };
}

function safely(fn, ...args) {
  try {
    fn?.(...args);
  } catch {
    // callbacks belong to plug-ins; their failures are theirs
  }
}

const metadataOf = (p) => ({
  animationType: p.animationType,
  targetId: p.targetId,
  signature: p.signature,
  continuity: p.continuity ?? 'render',
  onContinuationUpdate: p.onContinuationUpdate,
});

function buildPropertyContext(p) {
  const element = p.element;
  const paths = p.propertyPathMap ?? DEFAULT_PROPERTY_PATHS;
  const properties = p.properties ?? {};
  const usesTranslate = Object.hasOwn(properties, 'translateX') || Object.hasOwn(properties, 'translateY');
  let base = p.animationBaseState ?? (usesTranslate ? baseStateOf(element) : null);
  const baseState = () => (base ??= baseStateOf(element));

  const read = (property) => {
    if (TRANSLATE[property]) return 0;
    const path = paths[property];
    const value = path === undefined ? undefined : readPath(element, path);
    if (typeof value !== 'number') return 0;
    return property === 'rotation' ? value / DEG : value;
  };
  const write = (property, value) => {
    try {
      if (TRANSLATE[property]) {
        const [axis, size] = TRANSLATE[property];
        const b = baseState();
        element[axis] = b[axis] + value * b[size];
        return;
      }
      const path = paths[property];
      if (path !== undefined) writePath(element, path, property === 'rotation' ? value * DEG : value);
    } catch {
      // a single failed write (say, a filter already gone) leaves the rest
    }
  };

  const tracks = [];
  for (const property of Object.keys(properties)) {
    if (!UPDATE_TWEEN_PROPERTIES.includes(property)) fail(`${property} is not a supported property for animation.`);
    const animation = properties[property];
    const current = read(property);
    if (animation.auto) {
      const target = p.targetState;
      if (!target || !Object.hasOwn(target, property)) {
        fail(`Animation "${p.id}" cannot auto-resolve property "${property}" from targetState.`);
      }
      if (current === target[property]) continue;
      const { duration, easing = 'linear' } = animation.auto;
      tracks.push({ property, points: createTimeline({ keyframes: [{ value: target[property], duration, easing }] }, current) });
    } else {
      tracks.push({ property, points: createTimeline(animation, animation.initialValue ?? current) });
    }
  }

  return {
    id: p.id,
    kind: 'property',
    empty: tracks.length === 0,
    duration: timelinesDuration(tracks.map((t) => t.points)),
    applyFrame(t) {
      for (const { property, points } of tracks) write(property, sampleTimeline(points, t));
    },
    applyTargetState() {
      if (p.targetState === null) {
        element.destroy?.();
        return;
      }
      for (const key of Object.keys(p.targetState ?? {})) {
        if (TRANSLATE[key] || Object.hasOwn(paths, key)) write(key, p.targetState[key]);
      }
    },
    isValid: () => !element?.destroyed,
    onComplete: p.onComplete,
    onCancel: p.onCancel,
    ...metadataOf(p),
  };
}

function buildCustomContext(p) {
  return {
    id: p.id,
    kind: 'custom',
    empty: false,
    duration: Math.max(0, Number(p.duration) || 0),
    applyFrame: p.applyFrame ?? (() => {}),
    applyTargetState: p.applyTargetState,
    isValid: p.isValid ?? (() => true),
    deferCompletionUntilNextFrame: p.deferCompletionUntilNextFrame === true,
    pendingCompletion: false,
    onComplete: p.onComplete,
    onCancel: p.onCancel,
    ...metadataOf(p),
  };
}

export function createAnimationBus() {
  let queue = [];
  const active = new Map();
  const pending = new Map();
  const listeners = new Map();
  let stateVersion = 0;
  let fixedTime = null;
  let flushScheduled = false;

  function emit(name, detail) {
    for (const listener of [...(listeners.get(name) ?? [])]) safely(listener, detail);
  }

  function complete(context) {
    active.delete(context.id);
    emit('completed', { id: context.id });
    safely(context.onComplete);
  }

  function cancel(context) {
    active.delete(context.id);
    pending.delete(context.id);
    safely(context.applyTargetState);
    safely(context.onCancel);
    emit('cancelled', { id: context.id });
  }

  function apply(context, t) {
    try {
      context.applyFrame(t);
    } catch {
      // a frame that cannot be shown is skipped, not fatal
    }
  }

  function activate(context) {
    context.currentTime = 0;
    context.stateVersion = stateVersion;
    pending.delete(context.id);
    if (context.empty) {
      // nothing to move: done at once, never "started"
      emit('completed', { id: context.id });
      safely(context.onComplete);
      return;
    }
    // a second start under a running id replaces it; the old one ends as cancelled
    const running = active.get(context.id);
    if (running) cancel(running);
    apply(context, 0);
    active.set(context.id, context);
    if (fixedTime !== null) {
      context.currentTime = Math.min(Math.max(fixedTime, 0), context.duration);
      apply(context, context.currentTime);
    }
    emit('started', { id: context.id });
    if (context.currentTime >= context.duration && active.get(context.id) === context) complete(context);
  }

  const build = (payload) => (payload.driver === 'custom' ? buildCustomContext(payload) : buildPropertyContext(payload));

  function process(action) {
    if (action?.type === 'START') activate(build(action.payload));
    else if (action?.type === 'CANCEL') {
      const context = active.get(action.id) ?? pending.get(action.id);
      if (context) cancel(context);
    }
  }

  function flush() {
    while (queue.length > 0) {
      const batch = queue;
      queue = [];
      for (let i = 0; i < batch.length; i += 1) {
        try {
          process(batch[i]);
        } catch (error) {
          queue = [...batch.slice(i + 1), ...queue];
          throw error;
        }
      }
    }
  }

  /** Active contexts still worth running; stale and invalid ones leave silently. */
  function live() {
    const out = [];
    for (const context of [...active.values()]) {
      let valid = false;
      try {
        valid = context.stateVersion === stateVersion && context.isValid() !== false;
      } catch {
        valid = false;
      }
      if (valid) out.push(context);
      else active.delete(context.id);
    }
    return out;
  }

  function cancelAll() {
    cancelWhere(() => true);
    active.clear();
    pending.clear();
    stateVersion += 1;
  }

  function cancelWhere(predicate) {
    for (const context of [...active.values(), ...pending.values()]) {
      if (predicate(context.id) && (active.get(context.id) === context || pending.get(context.id) === context)) cancel(context);
    }
  }

  return {
    dispatch(action) {
      queue.push(action);
      if (fixedTime !== null && !flushScheduled) {
        flushScheduled = true;
        queueMicrotask(() => {
          flushScheduled = false;
          try {
            flush();
          } catch {
            // nobody awaits a scheduled flush; the action that failed is dropped
          }
        });
      }
    },
    flush,
    tick(ms) {
      flush();
      for (const context of live()) {
        if (active.get(context.id) !== context) continue;
        if (context.pendingCompletion) {
          complete(context);
          continue;
        }
        context.currentTime = Math.min(Math.max(context.currentTime + ms, 0), context.duration);
        if (context.currentTime >= context.duration) {
          apply(context, context.duration);
          if (context.kind === 'custom' && context.deferCompletionUntilNextFrame && context.duration > 0) {
            context.pendingCompletion = true;
          } else {
            complete(context);
          }
        } else {
          apply(context, context.currentTime);
        }
      }
    },
    setTime(ms) {
      fixedTime = ms;
      flush();
      for (const context of live()) {
        if (active.get(context.id) !== context) continue;
        context.currentTime = Math.min(Math.max(ms, 0), context.duration);
        apply(context, context.currentTime);
        if (context.currentTime >= context.duration) complete(context);
      }
    },
    clearTime() {
      fixedTime = null;
    },
    cancelAll,
    cancelAllExcept(ids) {
      const keep = ids instanceof Set ? ids : new Set(ids ?? []);
      cancelWhere((id) => !keep.has(id));
    },
    on(name, listener) {
      if (!listeners.has(name)) listeners.set(name, new Set());
      listeners.get(name).add(listener);
      return () => listeners.get(name)?.delete(listener);
    },
    off(name, listener) {
      listeners.get(name)?.delete(listener);
    },
    registerPending(payload) {
      pending.set(payload.id, {
        id: payload.id,
        kind: 'pending',
        applyTargetState: payload.applyTargetState,
        onCancel: payload.onCancel,
        ...metadataOf(payload),
      });
    },
    activatePending(id, payload) {
      const waiting = pending.get(id);
      if (!waiting) return false;
      const context = build({ ...payload, id });
      Object.assign(context, {
        animationType: waiting.animationType,
        targetId: waiting.targetId,
        signature: waiting.signature,
        continuity: waiting.continuity,
        onContinuationUpdate: payload.onContinuationUpdate ?? waiting.onContinuationUpdate,
      });
      activate(context);
      return true;
    },
    removePending(id) {
      pending.delete(id);
    },
    getContinuableAnimations() {
      const out = new Map();
      for (const [contexts, isPending] of [[active, false], [pending, true]]) {
        for (const context of contexts.values()) {
          if (context.continuity !== 'persistent') continue;
          out.set(context.id, {
            id: context.id, type: context.animationType, targetId: context.targetId,
            signature: context.signature, continuity: context.continuity, pending: isPending,
          });
        }
      }
      return out;
    },
    getState() {
      return {
        stateVersion,
        activeCount: active.size,
        pendingCount: pending.size,
        animations: [...active.values()].map((c) => ({
          id: c.id, currentTime: c.currentTime, duration: c.duration, progress: c.duration > 0 ? c.currentTime / c.duration : 1,
        })),
      };
    },
    /** Whether a tick would move anything: starts or cancels queued, or contexts running. */
    hasWork: () => queue.length > 0 || active.size > 0,
    isAnimating: (id) => active.has(id),
    hasContext: (id) => active.has(id) || pending.has(id),
    updateContinuation(id, update) {
      const context = active.get(id) ?? pending.get(id);
      if (context) safely(context.onContinuationUpdate, update);
    },
    destroy() {
      cancelAll();
      queue = [];
      listeners.clear();
    },
  };
}
