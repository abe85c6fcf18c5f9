import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  backgroundStateFromStored, buildBackgroundPayload, buildScreenPayload, initialBackgroundState, screenFormKey, screenFormValues, settleLoadedBackground,
} from './backgroundPayloads.js';

const DEFAULT_BLUR = { x: 6, y: 9, quality: 3, kernelSize: 9, repeatEdgePixels: true };
const collections = {
  images: { items: { img: { id: 'img', type: 'image', fileId: 'f-img' } }, tree: [{ id: 'img' }] },
  layouts: { items: { lay: { id: 'lay', type: 'layout', layoutType: 'general', thumbnailFileId: 'f-lay' } }, tree: [{ id: 'lay' }] },
  videos: { items: { vid: { id: 'vid', type: 'video', fileId: 'f-vid' } }, tree: [{ id: 'vid' }] },
  animations: { items: {
    fade: { id: 'fade', type: 'animation', animation: { type: 'transition' } },
    shake: { id: 'shake', type: 'animation', animation: { type: 'update' } },
  } },
};
const reopen = (stored) => settleLoadedBackground(backgroundStateFromStored({ ...initialBackgroundState(), ...collections }, stored));

test('background: stored values go round unchanged through open and submit', () => {
  const cases = [
    [{ colorId: 'black', opacity: 0.5, blur: { x: 2, y: 3, quality: 1, kernelSize: 7, repeatEdgePixels: false }, transformId: 't',
      animations: { resourceId: 'shake', playback: { continuity: 'persistent' } } }],
    [{ resourceId: 'vid', loop: true, opacity: 0 }],
    [{ resourceId: 'vid', loop: false }],
    [{ resourceId: 'img', colorId: 'c', animations: { resourceId: 'fade', playback: { continuity: 'render' } } }],
    [{ resourceId: 'lay', transformId: 't' }],
    [{}],
  ];
  for (const [stored] of cases) assert.deepEqual(buildBackgroundPayload(reopen(stored)), stored, JSON.stringify(stored));
});

test('background: the rules of what is written', () => {
  const base = reopen({});
  const cases = [
    ['colour only keeps its effects', { selectedColorId: 'c', selectedOpacity: '0.3', selectedBlurEnabled: true, selectedTransformId: 't' },
      { colorId: 'c', opacity: 0.3, blur: DEFAULT_BLUR, transformId: 't' }],
    ['nothing set drops the effects', { selectedOpacity: 0.3, selectedBlurEnabled: true, selectedTransformId: 't', selectedAnimationId: 'shake', selectedAnimationMode: 'update' }, {}],
    ['a video without loop chosen', { selectedResourceId: 'vid', selectedResourceType: 'video' }, { resourceId: 'vid', loop: false }],
    ['an image never writes loop', { selectedResourceId: 'img', selectedResourceType: 'image', backgroundLoop: true }, { resourceId: 'img' }],
    ['opacity clamped', { selectedResourceId: 'img', selectedResourceType: 'image', selectedOpacity: 1.7 }, { resourceId: 'img', opacity: 1 }],
    ['empty opacity writes none', { selectedResourceId: 'img', selectedResourceType: 'image', selectedOpacity: '' }, { resourceId: 'img' }],
    ['update animation defaults to single line', { selectedResourceId: 'img', selectedAnimationId: 'shake', selectedAnimationMode: 'update' },
      { resourceId: 'img', animations: { resourceId: 'shake', playback: { continuity: 'render' } } }],
    ['kind none writes no animation', { selectedResourceId: 'img', selectedAnimationId: 'shake', selectedAnimationMode: 'none' }, { resourceId: 'img' }],
    ['blur snapped', { selectedColorId: 'c', selectedBlurEnabled: true, selectedBlur: { kernelSize: 12, x: '4' } }, { colorId: 'c', blur: { ...DEFAULT_BLUR, x: 4, kernelSize: 11 } }],
  ];
  for (const [name, change, expected] of cases) assert.deepEqual(buildBackgroundPayload({ ...base, ...change }), expected, name);
});

test('background: a missing animation opens as none; pending resources resolve by collection; preview takes the gallery choice', () => {
  const gone = reopen({ resourceId: 'img', animations: { resourceId: 'deleted', playback: { continuity: 'persistent' } } });
  assert.equal(gone.selectedAnimationMode, 'none');
  assert.deepEqual(buildBackgroundPayload(gone), { resourceId: 'img' });
  for (const [id, type, fileId] of [['img', 'image', 'f-img'], ['lay', 'layout', 'f-lay'], ['vid', 'video', 'f-vid'], ['nope', undefined, undefined]]) {
    const s = reopen({ resourceId: id });
    assert.deepEqual([s.selectedResourceId, s.selectedResourceType, s.selectedFileId, s.pendingResourceId], [id, type, fileId, undefined], id);
  }
  const gallery = { ...reopen({ resourceId: 'img' }), tempSelectedResourceId: 'vid', tempSelectedResourceType: 'video', backgroundLoop: true };
  assert.deepEqual(buildBackgroundPayload(gallery, { useTemporary: true }), { resourceId: 'vid', loop: true });
  assert.deepEqual(buildBackgroundPayload(gallery), { resourceId: 'img' });
});

test('screen: payload, stored values and the form key', () => {
  const cases = [
    [{}, {}, 'new-screen'],
    [{ transitionAnimationId: 'fade' }, { animations: { resourceId: 'fade' } }, 'fade'],
    [{ opacity: '-0.2' }, { opacity: 0 }, 'new-screen:0:no-blur:6:9:3:9:repeat-edge'],
    [{ opacity: 'abc', blur: 'true', blurKernelSize: 8, blurRepeatEdgePixels: 'false' }, { blur: { ...DEFAULT_BLUR, repeatEdgePixels: false } },
      'new-screen:1:blur:6:9:3:9:no-repeat-edge'],
    [{ blur: 'yes', blurX: 3 }, {}, 'new-screen'],
  ];
  for (const [values, payload, key] of cases) {
    assert.deepEqual(buildScreenPayload(values), payload, JSON.stringify(values));
    assert.equal(screenFormKey(values), key, JSON.stringify(values));
  }
  const stored = { animations: { resourceId: 'fade' }, opacity: 0.4, blur: { x: 1, y: 2, quality: 2, kernelSize: 13, repeatEdgePixels: false } };
  assert.deepEqual(buildScreenPayload(screenFormValues(stored)), stored);
});
