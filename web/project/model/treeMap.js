// Iterative rebuild of JSON-like values, for the walkers that must survive
// any nesting the document accepts (the call stack would not) and must stop
// on in-memory values that contain themselves (they would never end).
//
// mapTree visits every node once, depth first; a frame per open object or
// array is kept on an explicit stack, and the set of open nodes is the path
// from the root, so meeting an open node again is a cycle. A value reached
// twice through different paths is no cycle and is simply visited twice.
import { circularValueError, defineOwn } from './copy.js';

export { circularValueError };

const isContainer = (value) => typeof value === 'object' && value !== null;

function shallowCopy(node) {
  if (Array.isArray(node)) return node.slice();
  const out = {};
  for (const key of Object.keys(node)) defineOwn(out, key, node[key]);
  return out;
}

function put(frame, key, value) {
  if (frame.out === null) {
    if (value === frame.node[key]) return;
    frame.out = shallowCopy(frame.node);
  }
  if (Array.isArray(frame.out)) frame.out[key] = value;
  else defineOwn(frame.out, key, value);
}

/**
 * Rebuilds `root` bottom-up: `leaf(value, key)` maps every non-object value,
 * `exit(built, key)` maps every object or array once its entries are built
 * (key is its key in the parent, undefined at the root). With `share`, a node
 * whose entries all come back unchanged is returned itself; otherwise every
 * object and array is fresh. Own enumerable keys only.
 * @throws {Error} code "circular_value" when a node contains itself
 */
export function mapTree(root, { leaf = (value) => value, exit = (value) => value, share = false } = {}) {
  if (!isContainer(root)) return leaf(root, undefined);
  const onPath = new Set();
  const frames = [];
  const open = (node, key) => {
    if (onPath.has(node)) throw circularValueError();
    onPath.add(node);
    const isArray = Array.isArray(node);
    frames.push({ node, key, keys: isArray ? null : Object.keys(node), i: 0, out: share ? null : (isArray ? new Array(node.length) : {}) });
  };
  open(root, undefined);
  for (;;) {
    const frame = frames[frames.length - 1];
    const count = frame.keys === null ? frame.node.length : frame.keys.length;
    if (frame.i < count) {
      const key = frame.keys === null ? frame.i : frame.keys[frame.i];
      const child = frame.node[key];
      if (isContainer(child)) {
        open(child, key);
        continue;
      }
      frame.i += 1;
      put(frame, key, leaf(child, key));
      continue;
    }
    frames.pop();
    onPath.delete(frame.node);
    const built = exit(frame.out ?? frame.node, frame.key);
    if (frames.length === 0) return built;
    const parent = frames[frames.length - 1];
    parent.i += 1;
    put(parent, frame.key, built);
  }
}

/**
 * Calls visit(key, value, holder) for every entry of every object at every
 * depth, in the order of a recursive walk (an entry, then everything under
 * it, then the next entry); each object or array is entered once, so shared
 * and circular values end. `descend(node)`, when given, is asked as each
 * object is met: false leaves what is under it unvisited. `take(node)`, when
 * given, is asked first, every time an object is met: true takes it whole
 * (nothing under it is visited) without remembering it, which spares a long
 * list of such objects a set entry each.
 */
export function visitEntries(root, visit, descend = undefined, take = undefined) {
  const seen = new Set();
  // (key, value, holder) triples, flat: a long list costs no array per entry
  const stack = [];
  const enter = (node) => {
    if (!isContainer(node) || (take && take(node)) || seen.has(node)) return;
    seen.add(node);
    if (descend && !descend(node)) return;
    if (Array.isArray(node)) {
      for (let i = node.length - 1; i >= 0; i -= 1) stack.push(null, node[i], node);
      return;
    }
    const keys = Object.keys(node);
    for (let i = keys.length - 1; i >= 0; i -= 1) stack.push(keys[i], node[keys[i]], node);
  };
  enter(root);
  while (stack.length > 0) {
    const holder = stack.pop();
    const value = stack.pop();
    const key = stack.pop();
    if (key !== null) visit(key, value, holder);
    enter(value);
  }
}
