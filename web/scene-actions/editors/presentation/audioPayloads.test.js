import { test } from 'node:test';
import assert from 'node:assert/strict';
import { buildSfxPayload, mergeBgmForm, normalizeBgm, selectSfxSound, sfxEntriesFromStored, sfxVolumeFromInput, withBgmSound } from './audioPayloads.js';

const sounds = { items: { rain: { id: 'rain', type: 'sound', name: 'Rain' }, bell: { id: 'bell', type: 'sound' } } };

test('bgm: always the four keys, volume rule, start delay carried over', () => {
  const cases = [
    [undefined, { resourceId: undefined, loop: true, volume: 75, startDelayMs: undefined }],
    [{ resourceId: 'rain', loop: false, volume: 800, startDelayMs: 1200, extra: 1 }, { resourceId: 'rain', loop: false, volume: 80, startDelayMs: 1200 }],
    [{ volume: 55.6, loop: 'false' }, { resourceId: undefined, loop: false, volume: 56, startDelayMs: undefined }],
    [{ volume: -3, loop: 'maybe', startDelayMs: null }, { resourceId: undefined, loop: true, volume: 0, startDelayMs: null }],
  ];
  for (const [stored, expected] of cases) assert.deepEqual(normalizeBgm(stored), expected, JSON.stringify(stored));
  const opened = normalizeBgm({ resourceId: 'rain', startDelayMs: 500, volume: 20 });
  const changed = mergeBgmForm(withBgmSound(opened, 'bell'), { loop: false, volume: '40', resourceId: 'sneaky', startDelayMs: 0 });
  assert.deepEqual(changed, { resourceId: 'bell', loop: false, volume: 40, startDelayMs: 500 });
});

test('sound effects: entries, typed volumes, selection and payload', () => {
  let n = 0;
  const entries = sfxEntriesFromStored({ items: [{ id: 'a', resourceId: 'rain', volume: 900 }, { resourceId: 'bell', loop: true }, { id: 'c', resourceId: 'gone' }] }, sounds, () => `new${++n}`);
  assert.deepEqual(entries, [
    { id: 'a', resourceId: 'rain', volume: 90, loop: false, name: 'Rain' },
    { id: 'new1', resourceId: 'bell', volume: 75, loop: true, name: 'New Sound Effect' },
    { id: 'c', resourceId: 'gone', volume: 75, loop: false, name: 'New Sound Effect' },
  ]);
  for (const [typed, volume] of [['abc', 90], ['', 90], ['42', 42], ['42.9', 42], ['300', 30], [' 7x', 7]]) assert.equal(sfxVolumeFromInput(entries[0], typed), volume, typed);
  const twice = selectSfxSound(selectSfxSound([], 'x1', sounds.items.rain), 'x2', sounds.items.rain);
  assert.deepEqual(buildSfxPayload(twice), { items: [{ id: 'x1', resourceId: 'rain', volume: 75, loop: false }, { id: 'x2', resourceId: 'rain', volume: 75, loop: false }] });
  assert.deepEqual(selectSfxSound(twice, 'x1', { ...sounds.items.bell })[0], { id: 'x1', resourceId: 'bell', volume: 75, loop: false, name: 'New Sound Effect' });
  assert.deepEqual(buildSfxPayload([{ id: 'empty', volume: 10, loop: true }, ...entries.slice(0, 1)]), { items: [{ id: 'a', resourceId: 'rain', volume: 90, loop: false }] });
});
