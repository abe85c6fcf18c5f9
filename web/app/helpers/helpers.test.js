// Tables of the shell's helpers: accept filters and the visual test flag.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { toAcceptAttribute, matchesAcceptedFileTypes } from './index.js';
import { isVisualTestMode } from '../../host/visualTestMode.js';

test('accept attribute, accepted files and the visual test flag', () => {
  for (const [types, want] of [[['.png', ' .jpg ', ''], '.png,.jpg'], ['.mp3, .ogg,', '.mp3,.ogg'], [[], '*/*'], [undefined, '*/*'], [' , ', '*/*']]) {
    assert.equal(toAcceptAttribute(types), want);
  }
  assert.equal(matchesAcceptedFileTypes({ name: 'Song.MP3' }, ['.mp3']), true);
  assert.equal(matchesAcceptedFileTypes({ name: 'song.wav' }, ['.mp3']), false);
  assert.equal(matchesAcceptedFileTypes({ name: 'x' }, []), true);
  const flags = [[true, true], [1, true], [0, false], [NaN, false], [' Yes ', true], ['on', true], ['TRUE', true], ['0', false], ['no', false], [false, false], [undefined, false]];
  for (const [flag, want] of flags) assert.equal(isVisualTestMode({ TSLN_VT_RESET_APP_STATE: flag }), want, String(flag));
});
