import { test } from 'node:test';
import assert from 'node:assert/strict';
import { PARTICLE_PRESETS, applyFormChange, buildParticleData, buildParticlePreviewElements, textureProblem, toParticleFormValues } from './particleRules.js';

const screen = { width: 1920, height: 1080 };
const presets = PARTICLE_PRESETS(screen);
const snowValues = (over = {}) => ({ ...toParticleFormValues(presets.snow, { presetId: 'snow' }), textureImageId: 'img-flake', ...over });

test('presets follow the project resolution, 1280 × 720 when it has no size', () => {
  assert.deepEqual(presets.snow.modules.emission.source.data, { x: -40, y: -36, width: 2000, height: 24 });
  assert.deepEqual(presets.sparkle.modules.emission.source.data, { x: 154, y: 0, width: 1613, height: 1080 });
  const fallback = PARTICLE_PRESETS({ width: 0, height: 720 });
  assert.deepEqual([fallback.rain.width, fallback.rain.height, fallback.rain.modules.emission.source.data.width], [1280, 720, 1520]);
  for (const p of Object.values(presets)) assert.equal(p.modules.appearance.texture, undefined);
});

test('form values of a preset and of stored effects', () => {
  const snow = toParticleFormValues(presets.snow);
  assert.deepEqual([snow.name, snow.seed, snow.emissionRate, snow.lifetimeMin, snow.lifetimeMax, snow.directionMin, snow.speedMax, snow.scaleMin, snow.scaleMax],
    ['Snow', '20260408', '64', '8.5', '12', '86', '92', '0.18', '0.42']);
  const cases = [
    ['empty item: defaults', {}, { width: '1280', height: '720', emissionRate: '20', burstCount: '8', maxActive: '60', lifetimeMin: '1', lifetimeMax: '2',
      sourceKind: 'rect', sourceX: '640', sourceY: '360', sourceWidth: '256', directionMin: '90', scaleMin: '0.4', scaleMax: '1', textureImageId: '', durationMode: 'infinite' }],
    ['radial angles and a timed duration', { modules: { emission: { duration: 4, particleLifetime: 3 }, movement: { velocity: { kind: 'radial' } } } },
      { directionMin: '0', directionMax: '360', durationMode: 'timed', durationSeconds: '4', lifetimeMin: '3', lifetimeMax: '3' }],
    ['a line source gives x from x1', { modules: { emission: { source: { kind: 'line', data: { x1: 5, y1: 6, x2: 7, y2: 8 } } } } }, { sourceX: '5', sourceY: '6', sourceX2: '7', sourceY2: '8' }],
    ['the built-in circle is no choice', { modules: { appearance: { texture: 'circle' } } }, { textureImageId: '' }],
    ['items: the first src', { modules: { appearance: { texture: { items: [{ src: 'img-a' }, { src: 'img-b' }] } } } }, { textureImageId: 'img-a' }],
    ['a curve scale: its smallest and largest keys', { modules: { appearance: { scale: presets.sparkle.modules.appearance.scale } } }, { scaleMin: '0', scaleMax: '1.4' }],
  ];
  for (const [name, item, expected] of cases) {
    const got = toParticleFormValues(item);
    assert.deepEqual(Object.fromEntries(Object.keys(expected).map((k) => [k, got[k]])), expected, name);
  }
});

test('Snow to Rain keeps the texture: the Rain preset with the chosen image', () => {
  const { values: rain, presetId } = applyFormChange({ values: snowValues({ name: 'My snow' }), changed: { presetId: 'rain' }, setupOfNew: true, presetId: 'snow', resolution: screen });
  assert.deepEqual([presetId, rain.name, rain.emissionRate, rain.textureImageId], ['rain', 'Rain', '220', 'img-flake']);
  // outside the setup step a preset change is only a value
  assert.equal(applyFormChange({ values: snowValues({ name: 'Mine' }), changed: { presetId: 'rain' }, setupOfNew: false, presetId: 'snow', resolution: screen }).values.name, 'Mine');
  const built = buildParticleData(rain, presets.rain);
  assert.deepEqual([built.name, built.seed, built.modules.emission.rate, built.modules.appearance.texture, built.modules.appearance.alpha],
    ['Rain', 20260409, 220, 'img-flake', { mode: 'single', value: 0.72 }]);
});

test('emission fields: a rate of 0 is 1, burst keys, continuous fallbacks, timed durations', () => {
  const cases = [
    ['rate 0 stored as 1', { emissionRate: '0' }, (e) => e.rate, 1],
    ['rate 2.5 kept', { emissionRate: '2.5' }, (e) => e.rate, 2.5],
    ['burst: count, no rate, max active or duration', { emissionMode: 'burst', burstCount: '12.4' },
      (e) => [e.burstCount, 'rate' in e, 'maxActive' in e, 'duration' in e], [12, false, false, false]],
    ['burst count 0 is 1', { emissionMode: 'burst', burstCount: '0' }, (e) => e.burstCount, 1],
    ['continuous with empty fields: rate 20, max active 60, no burst count', { emissionMode: 'continuous', emissionRate: '', maxActive: '' },
      (e) => [e.rate, e.maxActive, 'burstCount' in e, e.duration], [20, 60, false, 'infinite']],
    ['timed seconds', { durationMode: 'timed', durationSeconds: '2.5' }, (e) => e.duration, 2.5],
    ['timed without seconds: 1', { durationMode: 'timed', durationSeconds: 'x' }, (e) => e.duration, 1],
    ['lifetime max empty is the min', { lifetimeMin: '3', lifetimeMax: '' }, (e) => e.particleLifetime, { min: 3, max: 3 }],
    ['negative lifetime min is 1', { lifetimeMin: '-2', lifetimeMax: '4' }, (e) => e.particleLifetime, { min: 1, max: 4 }],
    ['inner radius above the radius is the radius', { sourceKind: 'circle', sourceRadius: '30', sourceInnerRadius: '45' }, (e) => e.source.data.innerRadius, 30],
    ['rect fallbacks', { sourceKind: 'rect', sourceX: '', sourceY: '', sourceWidth: '0', sourceHeight: '' }, (e) => e.source.data, { x: 768, y: 0, width: 384, height: 24 }],
    ['point fallbacks: the centre', { sourceKind: 'point', sourceX: '', sourceY: '' }, (e) => e.source, { kind: 'point', data: { x: 960, y: 540 } }],
  ];
  for (const [name, over, pick, expected] of cases) assert.deepEqual(pick(buildParticleData(snowValues(over), presets.snow).modules.emission), expected, name);
  // back from burst to continuous on a stored burst effect
  const burst = buildParticleData(snowValues({ emissionMode: 'burst', burstCount: '5' }), presets.snow);
  const back = buildParticleData({ ...toParticleFormValues(burst), emissionMode: 'continuous', emissionRate: '', maxActive: '' }, burst);
  assert.deepEqual([back.modules.emission.rate, back.modules.emission.maxActive, 'burstCount' in back.modules.emission], [20, 60, false]);
});

test('scale single or range; an untouched Snow keeps its range, alpha curve and spin', () => {
  const stored = buildParticleData(snowValues(), presets.snow);
  const untouched = buildParticleData(toParticleFormValues(stored), stored);
  assert.deepEqual(untouched.modules.appearance, stored.modules.appearance);
  assert.deepEqual(untouched.modules.appearance.scale, { mode: 'range', min: 0.18, max: 0.42 });
  const single = buildParticleData({ ...toParticleFormValues(stored), scaleMin: '0.3', scaleMax: '0.3' }, stored);
  assert.deepEqual(single.modules.appearance.scale, { mode: 'single', value: 0.3 });
  assert.deepEqual(single.modules.appearance.alpha, presets.snow.modules.appearance.alpha);
  assert.deepEqual(single.modules.appearance.rotation, { mode: 'spin', start: { min: 0, max: 360 }, speed: { min: -18, max: 18 } });
  assert.deepEqual(buildParticleData({ ...toParticleFormValues(stored), scaleMin: '0.2', scaleMax: '' }, stored).modules.appearance.scale, { mode: 'single', value: 0.2 });
  // the preset object itself is never changed
  assert.equal(presets.snow.modules.emission.rate, 64);
});

test('movement, seed, size and tags', () => {
  const cases = [
    ['equal speeds as one number', { speedMin: '5', speedMax: '5' }, (d) => d.modules.movement.velocity.speed, 5],
    ['negative speed max is the min', { speedMin: '5', speedMax: '-1' }, (d) => d.modules.movement.velocity.speed, 5],
    ['radial angle', { velocityKind: 'radial', directionMin: '', directionMax: '' }, (d) => d.modules.movement.velocity, { kind: 'radial', angle: { min: 0, max: 360 }, speed: { min: 52, max: 92 } }],
    ['face velocity words', { faceVelocity: 'yes' }, (d) => d.modules.movement.faceVelocity, true],
    ['face velocity other text', { faceVelocity: 'on' }, (d) => d.modules.movement.faceVelocity, false],
    ['empty seed is none', { seed: '' }, (d) => d.seed, null],
    ['seed 7', { seed: '7' }, (d) => d.seed, 7],
    ['seed text is none', { seed: 'abc' }, (d) => d.seed, null],
    ['size rounded, the base where not positive', { width: '640.6', height: '-5' }, (d) => [d.width, d.height], [641, 1080]],
    ['no tags, no key', { tagIds: [] }, (d) => 'tagIds' in d, false],
    ['an emptied texture is removed', { textureImageId: '  ' }, (d) => 'texture' in d.modules.appearance, false],
  ];
  for (const [name, over, pick, expected] of cases) assert.deepEqual(pick(buildParticleData(snowValues(over), presets.snow)), expected, name);
});

test('texture checks and the preview elements', () => {
  const images = { items: { 'img-a': { type: 'image', fileId: 'file-a', name: 'A' }, 'img-f': { type: 'folder', name: 'F' }, 'img-n': { type: 'image', name: 'No file' } }, tree: [] };
  assert.deepEqual(['', 'img-a', 'img-f', 'img-n', '__proto__', 'nope'].map((id) => textureProblem(id, images)),
    ['Particle texture image is required.', undefined, 'Select a valid particle texture image.', 'Select a valid particle texture image.',
      'Select a valid particle texture image.', 'Select a valid particle texture image.']);
  const noTexture = buildParticlePreviewElements({ ...presets.snow, width: 0 });
  assert.deepEqual(noTexture, [{ id: 'particle-preview-bg', type: 'rect', x: 0, y: 0, width: 1, height: 1080, fill: '#000000' }]);
  const withTexture = buildParticlePreviewElements({ ...presets.snow, modules: { ...presets.snow.modules, appearance: { texture: 'file-a' } } }, { background: { fileId: 'file-bg' } });
  assert.deepEqual(withTexture.map((e) => [e.id, e.type, e.src ?? e.seed]), [['particle-preview-bg', 'sprite', 'file-bg'], ['particle-preview', 'particles', 20260408]]);
});
