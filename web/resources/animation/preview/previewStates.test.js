import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  animationPreviewDuration, buildAnimationPreviewRenderState, buildAnimationPreviewResetState, collectPreviewAssets, previewInputOfItem, readPreviewImages,
} from './previewStates.js';

const images = {
  bg: { type: 'image', fileId: 'f-bg', fileType: 'image/webp', width: 0, height: 0 },
  hero: { type: 'image', fileId: 'f-hero', width: 200, height: 100 },
  wipe: { type: 'image', fileId: 'f-wipe' },
  folder: { type: 'folder' },
};
const res = { width: 800, height: 600 };

test('reset states: sprites from images with files, rects otherwise; the update target falls back to the incoming slot', () => {
  const slots = readPreviewImages({ backgroundImageId: 'bg', incoming: 'hero' });
  const reset = buildAnimationPreviewResetState({ type: 'update', previewImages: slots, images, resolution: res });
  assert.deepEqual(reset.elements, [
    { id: 'bg', type: 'sprite', src: 'f-bg', fileType: 'image/webp', x: 400, y: 300, width: 800, height: 600, anchorX: 0.5, anchorY: 0.5 },
    { id: 'preview-element', type: 'sprite', src: 'f-hero', fileType: 'image/png', x: 400, y: 300, width: 200, height: 100, anchorX: 0.5, anchorY: 0.5 },
  ]);
  assert.deepEqual(reset.animations, []);
  const bare = buildAnimationPreviewResetState({ type: 'transition', previewImages: readPreviewImages({ background: { imageId: 'folder' } }), images, resolution: undefined });
  assert.deepEqual(bare.elements, [
    { id: 'bg', type: 'rect', x: 0, y: 0, width: 1920, height: 1080, fill: '#4a4a4a' },
    { id: 'preview-transition-element', type: 'rect', x: 960, y: 540, width: 1920, height: 1080, anchorX: 0.5, anchorY: 0.5, fill: '#ffffff' },
  ]);
});

test('render states: one update animation per property with keyframes; a transition only with content; finite values only', () => {
  const update = buildAnimationPreviewRenderState({
    type: 'update', images, resolution: res,
    tweenBySection: { update: { alpha: { keyframes: [] }, x: { initialValue: 'abc', keyframes: [{ duration: 'z', value: 'q' }] }, y: { auto: { duration: 0 } } } },
  });
  assert.deepEqual(update.animations, [
    { id: 'preview-animation-x', targetId: 'preview-element', type: 'update', tween: { x: { keyframes: [{ duration: 1000, value: 0, easing: 'linear', relative: false }], initialValue: 400 } } },
    { id: 'preview-animation-y', targetId: 'preview-element', type: 'update', tween: { y: { auto: { duration: 1000, easing: 'linear' } } } },
  ]);
  const empty = buildAnimationPreviewRenderState({ type: 'transition', tweenBySection: { prev: {}, next: { alpha: { keyframes: [] } } }, images, resolution: res });
  assert.deepEqual(empty.animations, []);
  assert.equal(empty.elements[1].fill, '#000000');
  const masked = buildAnimationPreviewRenderState({
    type: 'transition', tweenBySection: { prev: {}, next: {} }, images, resolution: res,
    mask: { kind: 'single', imageId: 'wipe', progressDuration: 700 }, previewImages: readPreviewImages({ incoming: { imageId: 'hero', transformId: 't1' } }),
  });
  assert.equal(masked.animations.length, 1);
  assert.equal(masked.animations[0].mask.texture, 'f-wipe');
  assert.equal(masked.elements[1].src, 'f-hero');
  assert.deepEqual(collectPreviewAssets([buildAnimationPreviewResetState({ type: 'transition', images, resolution: res }), masked], images),
    [{ url: 'f-hero', type: undefined }, { url: 'f-wipe', type: undefined }]);
});

test('preview durations', () => {
  const cases = [
    ['update: the longest property', { type: 'update', tweenBySection: { update: { x: { auto: { duration: 300 } }, alpha: { keyframes: [{ duration: 200 }, { duration: 250 }] } } } }, 450],
    ['transition: the mask decides', { type: 'transition', tweenBySection: { prev: { alpha: { keyframes: [{ duration: 500 }] } }, next: {} }, mask: { kind: 'single', progressDuration: 900 } }, 900],
    ['transition without content', { type: 'transition', tweenBySection: {} }, 0],
    ['an unknown mask kind counts nothing', { type: 'transition', tweenBySection: { next: { x: { keyframes: [{ duration: 50 }] } } }, mask: { kind: 'odd', progressDuration: 5000 } }, 50],
  ];
  for (const [name, input, want] of cases) assert.equal(animationPreviewDuration(input), want, name);
});

test('an item\'s preview input: sides by type, slots from bare strings and old keys, own keys only', () => {
  const input = previewInputOfItem({ animation: { type: 'transition', next: { tween: { x: {} } }, mask: { kind: 'composite' } }, preview: { outgoingImageId: 'hero', target: 'bg' } });
  assert.deepEqual(input.tweenBySection, { update: {}, prev: {}, next: { x: {} } });
  assert.deepEqual(input.previewImages, { background: {}, outgoing: { imageId: 'hero' }, incoming: {}, target: { imageId: 'bg' } });
  const proto = readPreviewImages(JSON.parse('{"__proto__": {"imageId": "x"}}'));
  assert.deepEqual(proto.background, {});
});
