import { test } from 'node:test';
import assert from 'node:assert/strict';
import { sanitizeWaveformData, sizeText } from './waveformData.js';

test('waveform files: only finite amplitudes, clamped, at most 1,000; files without amplitudes refused', () => {
  const cases = [
    [{ amplitudes: [0, 128, 255], duration: 1.5 }, [0, 128, 255]],
    [{ amplitudes: [-5, 300, 12.5] }, [0, 255, 12.5]],
    [{ amplitudes: [NaN, Infinity, '40', null, {}, 7] }, [7]],
    [{ amplitudes: [] }, []],
  ];
  for (const [file, amplitudes] of cases) assert.deepEqual(sanitizeWaveformData(file), { amplitudes }, JSON.stringify(file));
  for (const bad of [null, undefined, 'text', [], {}, { amplitudes: 'x' }, { amplitudes: { 0: 1 } }]) assert.equal(sanitizeWaveformData(bad), null, JSON.stringify(bad));
  const long = sanitizeWaveformData({ amplitudes: Array.from({ length: 5000 }, (_, i) => i % 256) });
  assert.equal(long.amplitudes.length, 1000);
  assert.equal(long.amplitudes[999], 999 % 256);
  assert.deepEqual([sizeText(undefined, '250'), sizeText('', '250'), sizeText(200, '250'), sizeText('120', '150')], ['250', '250', '200', '120']);
});
