import { test } from 'node:test';
import assert from 'node:assert/strict';
import fc from 'fast-check';
import { applyCommandsToState } from './engine.js';
import { emptyDocument } from './testing.js';
import { buildNestedTreeItems } from './treeDisplay.js';
import { compileLayoutElements } from './layoutCompiler.js';

// A random version-1 element tree: folders, containers of every direction
// (and none), repeating containers and leaves, nested a few levels deep.
const KINDS = ['rect', 'text', 'folder', 'container', 'container-ref-history-line', 'container-ref-choice-item'];
const nodeArb = (depth) => fc.record({
  kind: fc.constantFrom(...KINDS),
  direction: fc.constantFrom(undefined, 'absolute', 'horizontal', 'vertical'),
  children: depth === 0 ? fc.constant([]) : fc.array(nodeArb(depth - 1), { maxLength: 3 }),
});
const treeArb = fc.array(nodeArb(3), { minLength: 1, maxLength: 5 });

function toElements(forest) {
  const items = {};
  let n = 0;
  const build = (nodes) => nodes.map(({ kind, direction, children }) => {
    const id = `e${(n += 1)}`;
    const item = { id, type: kind, name: id };
    const holds = kind !== 'rect' && kind !== 'text';
    if (holds && direction !== undefined) item.direction = direction;
    if (kind === 'text') item.text = id;
    items[id] = item;
    return { id, children: holds ? build(children) : [] };
  });
  return { items, tree: build(forest) };
}

const ids = (elements) => elements.map((e) => (e.children ? [e.id, ids(e.children)] : e.id));

test('property: a version-1 layout upgraded by layout.schema.upgrade compiles to the same draw order', () => {
  fc.assert(fc.property(treeArb, (forest) => {
    const elements = toElements(forest);
    const layout = { id: 'L', type: 'layout', name: 'L', layoutType: 'general', elements };
    const doc = emptyDocument({ layouts: { items: { L: layout }, tree: [{ id: 'L', children: [] }] } });
    const upgraded = applyCommandsToState({ state: doc, commands: [{ type: 'layout.schema.upgrade', payload: { layoutIds: ['L'], targetSchemaVersion: 2 } }] });
    assert.equal(upgraded.valid, true, JSON.stringify(upgraded.error));
    const next = upgraded.state.layouts.items.L;
    assert.equal(next.layoutSchemaVersion, 2);
    const compile = (item) => compileLayoutElements(buildNestedTreeItems(item.elements), {}, { items: {}, tree: [] }, {}, {}, { layoutId: 'L', layoutSchemaVersion: item.layoutSchemaVersion }).elements;
    assert.deepEqual(ids(compile(next)), ids(compile(layout)));
  }), { numRuns: 300 });
});
