// The filters the renderer manages on a display object, kept in named slots
// beside any filters the object already had. The object's filter list is
// always the managed ones in slot order, then the others.

const SLOTS = ['shadow', 'blur', 'shader'];
const MANAGED = Symbol.for('quillGraphics.managedFilters');

const asList = (value) => (value == null ? [] : Array.isArray(value) ? value : [value]);

/**
 * Sets (or, with null, clears) one slot and rebuilds the object's filter list.
 * @param {{filters?: object[] | null}} object
 * @param {'shadow' | 'blur' | 'shader'} slot
 * @param {object | object[] | null} filters
 */
export function setManagedFilters(object, slot, filters) {
  if (!SLOTS.includes(slot)) throw Object.assign(new Error(`Unknown filter slot: ${slot}`), { code: 'unknown_filter_slot' });
  // clearing a slot of an object without any filters: the list is already the
  // empty one, and no slot map or filter effect is made for it
  if (filters == null && !(object[MANAGED]?.size > 0) && object.filters == null) return;
  if (!object[MANAGED]) Object.defineProperty(object, MANAGED, { value: new Map(), enumerable: false });
  const managed = object[MANAGED];
  const before = new Set([...managed.values()].flat());
  const others = asList(object.filters).filter((f) => !before.has(f));
  if (filters == null || asList(filters).length === 0) managed.delete(slot);
  else managed.set(slot, asList(filters));
  const list = [...SLOTS.flatMap((s) => managed.get(s) ?? []), ...others];
  object.filters = list.length > 0 ? list : null;
}

/** The filters in one slot (empty when none). */
export function managedFilters(object, slot) {
  return object[MANAGED]?.get(slot) ?? [];
}

/**
 * The `blurX`/`blurY` handle animations write through: reads and writes the
 * blur filter's strengths; negative writes become 0.
 * @param {{strengthX: number, strengthY: number}} blurFilter
 */
export function createBlurProxy(blurFilter) {
  return {
    get x() { return blurFilter.strengthX; },
    set x(value) { blurFilter.strengthX = Math.max(0, value); },
    get y() { return blurFilter.strengthY; },
    set y(value) { blurFilter.strengthY = Math.max(0, value); },
  };
}

/**
 * Geometry of a compositor's deformable mesh: (columns + 1) x (rows + 1)
 * vertices on the unit square and two triangles per cell.
 * @param {number} columns
 * @param {number} rows
 */
export function meshGrid(columns, rows) {
  const positions = new Float32Array((columns + 1) * (rows + 1) * 2);
  for (let j = 0; j <= rows; j += 1) {
    for (let i = 0; i <= columns; i += 1) {
      const v = j * (columns + 1) + i;
      positions[v * 2] = i / columns;
      positions[v * 2 + 1] = j / rows;
    }
  }
  const indices = new Uint32Array(columns * rows * 6);
  let k = 0;
  for (let j = 0; j < rows; j += 1) {
    for (let i = 0; i < columns; i += 1) {
      const v = j * (columns + 1) + i;
      indices.set([v, v + 1, v + columns + 1, v + 1, v + columns + 2, v + columns + 1], k);
      k += 6;
    }
  }
  return { positions, indices };
}
