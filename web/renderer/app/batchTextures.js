// At most 8 textures in one PixiJS batch. PixiJS takes as many as the GPU
// has texture units (16 in software WebGL), and its batch fragment shader
// picks each pixel's texture through a chain of that many branches over an
// array of that many samplers. Software WebGL (ANGLE over SwiftShader: what
// headless Chromium, and a browser without a usable GPU, draws with) pays for
// the whole chain at every pixel of every layer: the player's first screens
// took about 250 ms longer to draw and read back with 16 than with 8 or 4,
// and 8 drew as fast as 4. A screen rarely has more than 8 textures in one
// run of the stage; more only splits the batch into further draws, in the
// same order, so the pixels are the same.
import { GlLimitsSystem } from 'pixi.js';

export const MAX_BATCH_TEXTURES = 8;

let capped = false;

/**
 * Caps the batch's textures for every WebGL renderer made from now on (and
 * for a context restored later). Once per page; later calls do nothing.
 */
export function capBatchTextures() {
  if (capped) return;
  capped = true;
  const contextChange = GlLimitsSystem.prototype.contextChange;
  // the limits are read by the batchers and shaders only after this runs
  GlLimitsSystem.prototype.contextChange = function cappedContextChange(...args) {
    contextChange.apply(this, args);
    this.maxBatchableTextures = Math.min(this.maxBatchableTextures, MAX_BATCH_TEXTURES);
  };
}
