import { test } from 'node:test';
import assert from 'node:assert/strict';
import fc from 'fast-check';
import { collectTreeNodeIds, findTreeNode, findTreeParentId, findTreeParentIdOrNull, getTreeSiblings, indexTreeNodes, insertTreeNode, removeTreeNode, removeTreeNodes, resolveInsertIndex, validatePlacement } from './tree.js';
import { createPayloadValidationError } from './validation.js';

const ids = (list) => list.map((n) => n.id);
const tree = () => [{ id: 'f', children: [{ id: 'a', children: [{ id: 'a1' }] }, { id: 'b' }] }, 'junk', { id: 'c' }];

test('insertion index rules', () => {
  const siblings = [{ id: 'x' }, { id: 'y' }, { id: 'z' }];
  for (const [placement, expected] of [
    [{ index: 99 }, 3], [{ index: 0 }, 0], [{ index: 1, position: 'last' }, 1], [{ position: 'first' }, 0],
    [{ position: 'before', positionTargetId: 'y' }, 1], [{ position: 'after', positionTargetId: 'y' }, 2],
    [{ position: 'before', positionTargetId: 'nope' }, 0], [{ position: 'after', positionTargetId: 'nope' }, 3],
    [{ position: 'before' }, 3], [{ position: 'last' }, 3], [{}, 3],
  ]) {
    assert.equal(resolveInsertIndex({ siblings, ...placement }), expected, JSON.stringify(placement));
  }
});

test('find, parent, siblings, remove, collect', () => {
  const t = tree();
  assert.equal(findTreeNode({ nodes: t, nodeId: 'a1' }).id, 'a1');
  assert.equal(findTreeParentId({ nodes: t, nodeId: 'a1' }), 'a');
  assert.equal(findTreeParentId({ nodes: t, nodeId: 'c' }), null);
  assert.equal(findTreeParentId({ nodes: t, nodeId: 'none' }), undefined);
  assert.equal(findTreeParentIdOrNull({ nodes: t, nodeId: 'none' }), null);
  const b = findTreeNode({ nodes: t, nodeId: 'b' });
  assert.deepEqual(getTreeSiblings({ tree: t, parentId: 'b' }), []);
  assert.deepEqual(b.children, []);
  assert.equal(getTreeSiblings({ tree: t, parentId: null }), t);
  const removed = removeTreeNode({ nodes: t, nodeId: 'f' });
  assert.deepEqual(collectTreeNodeIds({ node: removed }), ['f', 'a', 'a1', 'b']);
  assert.deepEqual(collectTreeNodeIds({ node: removed, includeRoot: false }), ['a', 'a1', 'b']);
  assert.deepEqual(collectTreeNodeIds({ node: undefined }), []);
  assert.deepEqual(t, ['junk', { id: 'c' }]);
  assert.equal(removeTreeNode({ nodes: t, nodeId: 'f' }), undefined);
});

test('a move index counts in the list after the moved node is removed', () => {
  const t = [{ id: 'a' }, { id: 'b' }, { id: 'c' }, { id: 'd' }];
  const node = removeTreeNode({ nodes: t, nodeId: 'a' });
  insertTreeNode({ tree: t, node, index: 2 });
  assert.deepEqual(ids(t), ['b', 'c', 'a', 'd']);
});

test('remove then insert keeps every id exactly once (property)', () => {
  const arbIds = fc.uniqueArray(fc.constantFrom('a', 'b', 'c', 'd', 'e', '__proto__', 'toString'), { minLength: 2 });
  fc.assert(fc.property(arbIds, fc.nat(), fc.nat(), fc.option(fc.nat(8)), (list, pick, parentPick, index) => {
    const t = list.map((id) => ({ id, children: [] }));
    const moved = list[pick % list.length];
    const others = list.filter((id) => id !== moved);
    const parentId = parentPick % 2 ? others[parentPick % others.length] : null;
    const node = removeTreeNode({ nodes: t, nodeId: moved });
    insertTreeNode({ tree: t, node, parentId, index: index ?? undefined });
    const all = [];
    const stack = [...t];
    while (stack.length) { const n = stack.pop(); all.push(n.id); stack.push(...(n.children ?? [])); }
    assert.deepEqual(all.sort(), [...list].sort());
    assert.equal(findTreeParentIdOrNull({ nodes: t, nodeId: moved }), parentId);
  }));
});

test('removing many nodes in one pass equals removing them one by one (property)', () => {
  // Random trees over unique ids: each id is placed under a random earlier node or at top level.
  const arb = fc.array(fc.tuple(fc.nat(), fc.boolean()), { minLength: 1, maxLength: 30 });
  fc.assert(fc.property(arb, fc.array(fc.nat(40), { maxLength: 8 }), (shape, picks) => {
    const build = () => {
      const tree = [];
      const nodes = [];
      shape.forEach(([parent, top], i) => {
        const node = { id: i === 3 ? '__proto__' : `n${i}`, children: [] };
        if (top || nodes.length === 0) tree.push(node);
        else nodes[parent % nodes.length].children.push(node);
        nodes.push(node);
      });
      return { tree, ids: nodes.map((n) => n.id) };
    };
    const one = build();
    const many = build();
    const chosen = picks.map((p) => one.ids[p % one.ids.length]);
    for (const id of chosen) removeTreeNode({ nodes: one.tree, nodeId: id });
    removeTreeNodes({ nodes: many.tree, ids: new Set(chosen) });
    assert.deepEqual(many.tree, one.tree);
    const index = indexTreeNodes({ nodes: many.tree });
    for (const [id, node] of index) assert.equal(findTreeNode({ nodes: many.tree, nodeId: id }), node);
  }));
});

test('tree walks survive hostile depth', () => {
  const root = { id: 'n0', children: [] };
  let at = root;
  for (let i = 1; i < 100000; i += 1) { const n = { id: `n${i}`, children: [] }; at.children.push(n); at = n; }
  const t = [root];
  assert.equal(findTreeParentId({ nodes: t, nodeId: 'n99999' }), 'n99998');
  assert.equal(collectTreeNodeIds({ node: root }).length, 100000);
});

test('placement messages', () => {
  const errorFactory = createPayloadValidationError;
  for (const [payload, message] of [
    [{ index: -1 }, 'payload.index must be an integer greater than or equal to 0'],
    [{ index: 1.5 }, 'payload.index must be an integer greater than or equal to 0'],
    [{ index: 1, position: 'first' }, 'payload.index cannot be combined with payload.position'],
    [{ positionTargetId: 'x' }, 'payload.positionTargetId requires payload.position'],
    [{ position: 'middle' }, "payload.position must be 'first', 'last', 'before', or 'after'"],
    [{ position: 'before' }, "payload.positionTargetId must be a non-empty string when payload.position is 'before' or 'after'"],
    [{ position: 'after', positionTargetId: '' }, "payload.positionTargetId must be a non-empty string when payload.position is 'before' or 'after'"],
    [{ position: 'first', positionTargetId: 'x' }, "payload.positionTargetId is allowed only when payload.position is 'before' or 'after'"],
  ]) {
    const result = validatePlacement({ payload, errorFactory });
    assert.equal(result?.error.message, message, JSON.stringify(payload));
    assert.equal(result.error.kind, 'payload');
  }
  for (const payload of [{}, { index: 0 }, { position: 'last' }, { position: 'after', positionTargetId: 'x' }]) {
    assert.equal(validatePlacement({ payload, errorFactory }), undefined);
  }
});
