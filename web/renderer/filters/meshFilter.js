// Compositor filters drawn over a deformable grid: the filter pass draws the
// grid's triangle list in place of its single quad, with the same global filter
// uniforms (input size, output frame, input texture) that pass binds for any filter.
import { Geometry } from 'pixi.js';
import { meshGrid } from './filterSlots.js';

/**
 * Makes `filter` draw through a columns x rows grid; 1 x 1 keeps the plain quad.
 * @param {import('pixi.js').Filter} filter
 * @param {[number, number] | undefined} grid
 * @returns {import('pixi.js').Filter} the same filter
 */
export function attachMeshGrid(filter, grid) {
  const [columns, rows] = grid ?? [1, 1];
  if (columns === 1 && rows === 1) return filter;
  const { positions, indices } = meshGrid(columns, rows);
  const geometry = new Geometry({
    attributes: { aPosition: { buffer: positions, format: 'float32x2', stride: 8, offset: 0 } },
    indexBuffer: indices,
  });
  // The pass sets up its uniforms and bind groups, then asks the encoder to draw
  // its quad: for this filter's own draw the grid geometry is handed over instead.
  filter.apply = (filterManager, input, output, clear) => {
    const encoder = filterManager.renderer.encoder;
    const own = Object.hasOwn(encoder, 'draw');
    const draw = encoder.draw;
    encoder.draw = (options) => draw.call(encoder, options.shader === filter ? { ...options, geometry } : options);
    try {
      filterManager.applyFilter(filter, input, output, clear);
    } finally {
      if (own) encoder.draw = draw;
      else delete encoder.draw;
    }
  };
  const destroy = filter.destroy.bind(filter);
  filter.destroy = (...args) => {
    destroy(...args);
    geometry.destroy();
  };
  return filter;
}
