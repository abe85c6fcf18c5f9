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
  stack.close(inner);
  assert.equal(ownsEscape(stack, outer, [outer]), true);
  stack.close(outer);
  assert.equal(ownsEscape(stack, outer, [outer]), false);
  stack.open(outer);
  stack.open(outer);
  assert.equal(stack.size(), 1);
});
