// The patch of a frame that only moves, turns or fades elements: when the
// hand-over's change notes (`web/values/changes.js`) say that every element
// that changed since the last state differs in x, y, alpha or rotation alone
// (or, for a container, in its children), those values go straight into the
// parsed forms and the display objects, without parsing, comparing or walking
// anything else. One element moved among thousands costs about as much as one.
//
// Invariant kept: the display objects show the last parsed state in full.
// The parsed forms are the renderer's own, so a patch writes the new values
// into them in place, and the next frame, patched or not, starts from them
// as if they had been parsed from the new state; their lists keep their
// identity (and so their change notes, unique-id and asker answers, which a
// move does not change).
//
// The patch is all or nothing: one walk over the notes checks each place (the
// notes name exact keys, each value a finite number, the display object found
// and showing its element, the element and container of a kind whose plug-in
// has a `patch` record and that nothing else reads a moved value from) and
// writes it before going on. A place that does not pass undoes the places
// written before it, from their old values saved in order in a reused scratch
// list, so that nothing stays written and the frame takes the full path. One
// walk, not a checking walk then a writing one: every fresh input is read once.
// Lists with elements that may ask for an update while unchanged, containers
// that lay their children out or scale them, viewports, and nested containers
// whose size follows their content always take the full path.
//
// A plug-in's `patch` record: `keys` (the own keys it can take), `accepts(object,
// element, input)` (the object shows `element` in full and the keys alone are
// enough), `write(object, element, keys)`; a container's also `children: true`,
// `followsContent(input, 'width' | 'height')`, `contentSize(children)` and
// `setContentSize(children, width, height)`.
//
// What a place's check finds of its display object (shown in full, of a kind
// the patch can move) holds until something but a patch changes the scene:
// a full render, or an animation that ends or stops. So a place that passed
// once is checked again only after that (`forgetPatchChecks`); until then a
// frame only makes sure that its object is still in its place, and reads its
// input's values. The check reads parts of the display object that the move
// itself never touches, which in a frame of thousands of moves cost more than
// the moves.
//
// Cost: the noted places only (a keys array shared by a run of places is
// checked once), and for each list the display objects by place, found once per
// parsed list and kept on it while it lives; per frame, one key list of the state.

import { changeOf } from '../../values/changes.js';
import { cornerAlong } from '../state/commonAttributes.js';
import { roundHalfUp } from '../state/round.js';
import { deepEqual, forgetLongComparison } from './deepEqual.js';
import { askersOf } from './renderElements.js';

// on a parsed list: its record for the patch under one holder (the display
// objects by place), found once and kept while the list lives; a property of
// the renderer's own list, not a side table, so a frame looks it up in one load
const RECORD = Symbol('patchFrame.record');

const finite = (value) => typeof value === 'number' && Number.isFinite(value);

// the keys a patch writes into a parsed form, as bits: their values are read
// by name (a read by a key that changes from place to place is a slow lookup)
const X = 1;
const Y = 2;
const ALPHA = 4;
const ROTATION = 8;
const MOVE_BITS = Object.freeze({ __proto__: null, x: X, y: Y, alpha: ALPHA, rotation: ROTATION });

/** Whether the values of the moved keys are all finite numbers. */
const finiteMoves = (input, moves) => ((moves & X) === 0 || finite(input.x)) && ((moves & Y) === 0 || finite(input.y))
  && ((moves & ALPHA) === 0 || finite(input.alpha)) && ((moves & ROTATION) === 0 || finite(input.rotation));

// bumped whenever the scene may have changed other than by a patch: a place
// checked in an earlier round is checked again
let checks = 1;

/** Every place's check is made afresh on its next patch (after a full render, or an animation's end). */
export function forgetPatchChecks() {
  checks += 1;
}

/**
 * The patch's record of a parsed list under `holder`: the display objects of
 * its elements by place. Null where the list cannot be patched: an element
 * may ask for an update while unchanged, or an id is not one child's label.
 */
function recordOf(holder, parsed, context) {
  const known = parsed[RECORD];
  if (known !== undefined && known.holder === holder) return known;
  // a list's askers never change: asked once, when the record is made
  if (askersOf(parsed, context.elementPlugins).length > 0) return null;
  const byLabel = new Map();
  for (const child of holder.children ?? []) byLabel.set(child.label, byLabel.has(child.label) ? null : child);
  const objects = new Array(parsed.length);
  for (let i = 0; i < parsed.length; i += 1) {
    const object = byLabel.get(parsed[i].id);
    if (object === undefined || object === null) return null;
    objects[i] = object;
  }
  if (!Object.isExtensible(parsed)) return null;
  // per place, the round of checks in which it last passed
  const record = { holder, objects, passed: new Uint32Array(parsed.length) };
  Object.defineProperty(parsed, RECORD, { value: record, writable: true, configurable: true });
  return record;
}

// The values a walk wrote over, in the order written, for an undo: numbers in
// a scratch list that every frame reuses (a plan of fresh objects per frame
// would cost more than the walk itself).
const saved = [];
let top = 0;
let at = 0;

/** Edge sums of a parsed child (its place and size are always numbers). */
const right = (child) => child.x + child.width;
const bottom = (child) => child.y + child.height;

/**
 * One walk over the changed places of one list that checks each place and
 * writes it at once. A place that does not pass undoes what the walk wrote
 * before it (from the values saved) and answers false; a nested list that
 * does not pass has undone itself. The hand-over gives equal keys of changed
 * places in a row as one array: a keys array is checked against the plug-in
 * once per run, its values at every place.
 * @param {object} holder  the display object holding the list's objects
 * @param {unknown[]} lastInputs  the list handed over last time
 * @param {unknown[]} inputs  the list handed over now
 * @param {object[]} parsed  the parsed forms the display objects show
 * @param {{patchOf: (type: string) => object | undefined, elementPlugins: object[]}} context
 * @param {boolean} nested  inside a container
 * @param {{last: {width: number, height: number} | undefined, carried: boolean, width: number, height: number, count: number} | null} edges
 *   for a container's children: the content size before, whether it carries over, the moved children's new edges and their number
 */
function patchList(holder, lastInputs, inputs, parsed, context, nested, edges) {
  if (!Array.isArray(inputs) || !Array.isArray(lastInputs) || parsed.length !== inputs.length) return false;
  if (inputs === lastInputs) return true;
  const note = changeOf(inputs, lastInputs);
  if (note === undefined || note.keys === null) return false;
  const { places, keys: keysAt } = note;
  if (places.length === 0) return true;
  const record = recordOf(holder, parsed, context);
  if (record === null) return false;
  const objects = record.objects;
  const start = top;
  let type;
  let patch;
  let checked = null;
  let children = false;
  let moves = 0;
  for (let n = 0; n < places.length; n += 1) {
    const i = places[n];
    const input = inputs[i];
    const was = lastInputs[i];
    if (input === was) continue;
    const keys = keysAt[n];
    const element = parsed[i];
    if (keys === null || keys === undefined || element === undefined) return undo(lastInputs, inputs, parsed, context, n, start);
    if (element.type !== type) {
      type = element.type;
      patch = context.patchOf(type);
      if (patch === undefined) return undo(lastInputs, inputs, parsed, context, n, start);
      checked = null;
    }
    if (keys !== checked) {
      children = false;
      moves = 0;
      for (let k = 0; k < keys.length; k += 1) {
        const key = keys[k];
        if (key === 'children' && patch.children === true) children = true;
        else if (patch.keys.has(key) && MOVE_BITS[key] !== undefined) moves |= MOVE_BITS[key];
        else return undo(lastInputs, inputs, parsed, context, n, start);
      }
      checked = keys;
    }
    if (!finiteMoves(input, moves)) return undo(lastInputs, inputs, parsed, context, n, start);
    const object = objects[i];
    const known = record.passed[i] === checks;
    if (object.parent !== holder || (!known && (object.destroyed || object.label !== element.id))) {
      undo(lastInputs, inputs, parsed, context, n, start);
      // the list's objects were replaced since they were found: found afresh next time
      parsed[RECORD] = undefined;
      return false;
    }
    if (!known) {
      if (!patch.accepts(object, element, input)) return undo(lastInputs, inputs, parsed, context, n, start);
      record.passed[i] = checks;
    }
    if (edges !== null && edges.carried && (right(element) >= edges.last.width || bottom(element) >= edges.last.height)) edges.carried = false;
    if (children) {
      // a nested container whose size follows its content would move its siblings' layout
      if (nested && (patch.followsContent(input, 'width') || patch.followsContent(input, 'height'))) return undo(lastInputs, inputs, parsed, context, n, start);
      saved[top++] = element.width;
      saved[top++] = element.height;
      if (!patchChildren(patch, object, element, was, input, context)) return undo(lastInputs, inputs, parsed, context, n, start);
    }
    top = applyMoves(element, input, moves, top);
    patch.write(object, element, keys);
    if (edges !== null) {
      edges.width = Math.max(edges.width, right(element));
      edges.height = Math.max(edges.height, bottom(element));
      edges.count += 1;
    }
  }
  return true;
}

/**
 * A container's children patched in place (see `patchList`), and its content
 * size after: carried over from the last one, with the moved children's new
 * edges, while none of them could have set it; worked out afresh otherwise.
 */
function patchChildren(patch, object, element, was, input, context) {
  const children = element.children;
  const last = patch.contentSize(children);
  const edges = { last, carried: last !== undefined, width: 0, height: 0, count: 0 };
  if (!patchList(object, was.children, input.children, children, context, true, edges)) return false;
  settleContentSize(patch, element, input, edges);
  return true;
}

/**
 * The content size of a container's children after a patch (or an undo,
 * without `edges`): the last one with the moved edges when it carries over,
 * the moved edges alone when every child moved, else worked out afresh.
 */
function settleContentSize(patch, element, input, edges) {
  const children = element.children;
  const known = edges !== null && (edges.carried || edges.count === children.length);
  let width = known ? (edges.carried ? Math.max(edges.last.width, edges.width) : edges.width) : 0;
  let height = known ? (edges.carried ? Math.max(edges.last.height, edges.height) : edges.height) : 0;
  if (!known) {
    for (let i = 0; i < children.length; i += 1) {
      width = Math.max(width, right(children[i]));
      height = Math.max(height, bottom(children[i]));
    }
  }
  patch.setContentSize(children, width, height);
  if (patch.followsContent(input, 'width')) element.width = roundHalfUp(width);
  if (patch.followsContent(input, 'height')) element.height = roundHalfUp(height);
}

/** Undoes the first `count` places a walk over the list wrote (their values saved from `start`), and answers false. */
function undo(lastInputs, inputs, parsed, context, count, start) {
  at = start;
  restore(lastInputs, inputs, parsed, context, count);
  top = start;
  return false;
}

/** Writes back the saved values of the list's first `count` changed places, in the order they were saved. */
function restore(lastInputs, inputs, parsed, context, count) {
  if (inputs === lastInputs) return;
  const { places, keys: keysAt } = changeOf(inputs, lastInputs);
  if (places.length === 0) return;
  const objects = parsed[RECORD].objects;
  for (let n = 0; n < count && n < places.length; n += 1) {
    const i = places[n];
    const input = inputs[i];
    const was = lastInputs[i];
    if (input === was) continue;
    const keys = keysAt[n];
    const element = parsed[i];
    const object = objects[i];
    const patch = context.patchOf(element.type);
    if (patch.children === true && keys.includes('children')) {
      const width = saved[at++];
      const height = saved[at++];
      restore(was.children, input.children, element.children, context, Infinity);
      // the children are as they were: their content size is worked out afresh
      settleContentSize(patch, element, was, null);
      element.width = width;
      element.height = height;
    }
    at = restoreMoves(element, movesOf(keys), at);
    patch.write(object, element, keys);
  }
}

/** The bits of the move keys among `keys`. */
function movesOf(keys) {
  let moves = 0;
  for (let k = 0; k < keys.length; k += 1) moves |= MOVE_BITS[keys[k]] ?? 0;
  return moves;
}

/** Writes the moves into the parsed form, their old values saved from `slot` on; the next free slot. */
function applyMoves(element, input, moves, slot) {
  if ((moves & X) !== 0) {
    saved[slot++] = element.x;
    element.x = cornerAlong(input, 'x', finite(input.width) ? input.width : element.width, element.type);
  }
  if ((moves & Y) !== 0) {
    saved[slot++] = element.y;
    element.y = cornerAlong(input, 'y', finite(input.height) ? input.height : element.height, element.type);
  }
  if ((moves & ALPHA) !== 0) {
    saved[slot++] = element.alpha;
    element.alpha = input.alpha;
  }
  if ((moves & ROTATION) !== 0) {
    saved[slot++] = element.rotation;
    element.rotation = input.rotation;
  }
  return slot;
}

/** The moves `applyMoves` wrote, back to their values saved from `slot` on; the slot after them. */
function restoreMoves(element, moves, slot) {
  if ((moves & X) !== 0) element.x = saved[slot++];
  if ((moves & Y) !== 0) element.y = saved[slot++];
  if ((moves & ALPHA) !== 0) element.alpha = saved[slot++];
  if ((moves & ROTATION) !== 0) element.rotation = saved[slot++];
  return slot;
}

/**
 * Patches the frame from `lastInputs` to `inputs` into `parsed` and the
 * display objects under `parent`, or writes nothing and answers false.
 * @param {{parent: object, lastInputs: unknown[], inputs: unknown[], parsed: object[], elementPlugins: object[]}} args
 * @returns {boolean}
 */
export function patchElements({ parent, lastInputs, inputs, parsed, elementPlugins }) {
  // one context per plug-in list, not one per frame; the last one at hand without a lookup
  let context = elementPlugins === lastContext.elementPlugins ? lastContext : contexts.get(elementPlugins);
  if (context === undefined) {
    context = {
      elementPlugins,
      lastType: undefined,
      lastPatch: undefined,
      // elements come in runs of one type: the last answer first
      patchOf(type) {
        if (type === context.lastType) return context.lastPatch;
        let patch;
        for (let i = 0; i < elementPlugins.length && patch === undefined; i += 1) if (elementPlugins[i].type === type) patch = elementPlugins[i].patch;
        context.lastType = type;
        context.lastPatch = patch;
        return patch;
      },
    };
    contexts.set(elementPlugins, context);
  }
  lastContext = context;
  top = 0;
  return patchList(parent, lastInputs, inputs, parsed, context, false, null);
}

const contexts = new WeakMap();
let lastContext = { elementPlugins: null };

// the own keys of the state last looked at
const keysOf = { state: null, keys: null };

/**
 * A whole render state as a patch: when it has the keys of the state handed
 * over last, in the same order, and every key but `elements` and `id` says
 * what was handed over last (the same object, or an equal one: the full path
 * would do nothing with it) and the elements patch (see above), the parsed
 * state the display objects show now (`previous`, written in place);
 * otherwise undefined, with nothing written. The caller makes sure that
 * nothing animates.
 * @param {{parent: object, last: {input: object, parsed: object}, previous: object, state: unknown, elementPlugins: object[]}} args
 * @returns {object | undefined}
 */
export function patchRenderState({ parent, last, previous, state, elementPlugins }) {
  const before = last.input;
  if (last.parsed !== previous || state === null || typeof state !== 'object' || before === null || typeof before !== 'object') return undefined;
  if (Object.getPrototypeOf(state) !== Object.getPrototypeOf(before)) return undefined;
  // the same own keys in the same order (states are built by one piece of code): a keyed look per
  // key, not an own-key test per key and object; the last state's keys are kept from its frame
  const keys = Object.keys(state);
  const was = before === keysOf.state ? keysOf.keys : Object.keys(before);
  keysOf.state = state;
  keysOf.keys = keys;
  if (keys.length !== was.length) return undefined;
  let elements = false;
  for (let k = 0; k < keys.length; k += 1) {
    const key = keys[k];
    if (key !== was[k]) return undefined;
    if (key === 'elements') elements = true;
    // the graphics service may build a part afresh that says the same (keyboard bindings): equal will do
    else if (key !== 'id' && state[key] !== before[key] && !deepEqual(state[key], before[key])) return undefined;
  }
  if (!elements) return undefined;
  if (!patchElements({ parent, lastInputs: before.elements, inputs: state.elements, parsed: previous.elements, elementPlugins })) return undefined;
  // the parsed lists were written in place: no comparison of an earlier frame's lists may stand
  forgetLongComparison();
  if (Object.hasOwn(state, 'id')) previous.id = state.id;
  return previous;
}
