import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createBlurProxy, managedFilters, meshGrid, setManagedFilters } from './filterSlots.js';

test('managed filters keep slot order ahead of the object\'s own filters', () => {
  const own = { name: 'own' };
  const object = { filters: [own] };
  const blur = { name: 'blur' };
  const shaders = [{ name: 's1' }, { name: 's2' }];
  setManagedFilters(object, 'shader', shaders);
  setManagedFilters(object, 'blur', blur);
  assert.deepEqual(object.filters.map((f) => f.name), ['blur', 's1', 's2', 'own']);
  setManagedFilters(object, 'shader', [{ name: 's3' }]);
  assert.deepEqual(object.filters.map((f) => f.name), ['blur', 's3', 'own']);
  setManagedFilters(object, 'blur', null);
  setManagedFilters(object, 'shader', []);
  assert.deepEqual(object.filters, [own]);
  assert.deepEqual(managedFilters(object, 'blur'), []);
  assert.deepEqual(Object.keys(object), ['filters'], 'the slot map stays hidden');
  setManagedFilters(object, 'shadow', { name: 'shadow' });
  object.filters = [...object.filters, { name: 'late' }];
  setManagedFilters(object, 'shadow', null);
  assert.deepEqual(object.filters.map((f) => f.name), ['own', 'late']);
  assert.throws(() => setManagedFilters(object, 'glow', null), { code: 'unknown_filter_slot' });
});

test('blur proxy writes strengths, never below 0', () => {
  const filter = { strengthX: 4, strengthY: 0 };
  const proxy = createBlurProxy(filter);
  proxy.y = 8;
  proxy.x = -3;
  assert.deepEqual([filter.strengthX, filter.strengthY, proxy.x, proxy.y], [0, 8, 0, 8]);
});

test('mesh grid: vertices on the unit square, two triangles per cell', () => {
  const { positions, indices } = meshGrid(2, 1);
  assert.deepEqual([...positions], [0, 0, 0.5, 0, 1, 0, 0, 1, 0.5, 1, 1, 1]);
  assert.deepEqual([...indices], [0, 1, 3, 1, 4, 3, 1, 2, 4, 2, 5, 4]);
  const big = meshGrid(4, 3);
  assert.equal(big.positions.length, 5 * 4 * 2);
  assert.equal(big.indices.length, 4 * 3 * 6);
  assert.ok([...big.indices].every((i) => i < 20));
});
