import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createSurfaceStack, ownsEscape } from './surfaceStack.js';

test('Escape belongs to the innermost open surface, and not to one under another dialog', () => {
  const stack = createSurfaceStack();
  const outer = { name: 'outer' };
  const inner = { name: 'inner' };
  const alert = { localName: 'dialog', open: true };
  stack.open(outer);
  stack.open(inner);
  const cases = [
    [outer, [inner, outer], false],
    [inner, [inner, outer], true],
    [inner, [{ localName: 'body' }], true],
    [inner, [alert, { localName: 'body' }], false],
  ];
  for (const [surface, path, owns] of cases) assert.equal(ownsEscape(stack, surface, path), owns, `${surface.name} ${path.length}`);
  // A key on the inner dialog itself passes through both dialogs: the inner one answers by one of its own nodes.
  const innerDialog = { localName: 'dialog', open: true };
  const outerDialog = { localName: 'dialog', open: true };
  const path = [innerDialog, inner, outerDialog, outer];
  assert.equal(ownsEscape(stack, inner, path, [null, innerDialog]), true);
  assert.equal(ownsEscape(stack, outer, path, [outerDialog]), false);
  stack.close(inner);
  assert.equal(ownsEscape(stack, outer, [outer]), true);
  stack.close(outer);
  assert.equal(ownsEscape(stack, outer, [outer]), false);
  stack.open(outer);
  stack.open(outer);
  assert.equal(stack.size(), 1);
});
