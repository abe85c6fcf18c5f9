import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as model from '../../project/model/document.js';
import { EASINGS } from './easings.js';
import { TRANSITION_TWEEN_PROPERTIES, UPDATE_TWEEN_PROPERTIES } from './animations.js';
import { BLUR_KERNEL_SIZES } from './blur.js';
import { MASK_CHANNELS } from './mask.js';

// The editor validates what authors write with the model's lists; the renderer
// must accept exactly the same names, in the same order (messages list them).
test('renderer tables equal the project model\'s', () => {
  assert.deepEqual(EASINGS, model.EASINGS);
  assert.deepEqual(UPDATE_TWEEN_PROPERTIES, model.UPDATE_TWEEN_PROPERTIES);
  assert.deepEqual(TRANSITION_TWEEN_PROPERTIES, model.TRANSITION_TWEEN_PROPERTIES);
  assert.deepEqual(BLUR_KERNEL_SIZES, model.BLUR_KERNEL_SIZES);
  assert.deepEqual(MASK_CHANNELS, model.MASK_CHANNELS);
});
