import { test } from 'node:test';
import assert from 'node:assert/strict';
import { acceptedFiles, acceptAttribute, IMAGE_FILE_TYPES } from './dropFiles.js';

const files = ['Theme.MP3', 'voice.wav', 'notes.txt', 'mp3', 'cover.png', 'photo.JPEG'].map((name) => ({ name }));
const names = (list) => list.map((f) => f.name);

test('files are kept by name ending, any case; every file without types', () => {
  const cases = [
    [['.mp3', '.wav'], ['Theme.MP3', 'voice.wav']],
    ['.mp3, .wav', ['Theme.MP3', 'voice.wav']],
    [[], names(files)],
    [undefined, names(files)],
    [[' .TXT '], ['notes.txt']],
    [IMAGE_FILE_TYPES, ['cover.png', 'photo.JPEG']],
    [['.ogg'], []],
  ];
  for (const [types, want] of cases) assert.deepEqual(names(acceptedFiles(files, types)), want, JSON.stringify(types));
  assert.equal(acceptAttribute(['.mp3', ' .wav ']), '.mp3,.wav');
  assert.equal(acceptAttribute([]), '*/*');
});
