import { test } from 'node:test';
import assert from 'node:assert/strict';
import { detectUploadKind } from './uploadKind.js';

test('upload kinds: the type first, then the extension, odd cases included', () => {
  const cases = [
    ['song.MP3', '', 'audio'],
    ['photo.jpg', 'application/octet-stream', 'image'],
    ['movie.mov', 'video/quicktime', 'generic'],
    ['font.otf', '', 'font'],
    ['font.otf', 'application/octet-stream', 'font'],
    ['clip.bin', 'video/mp4', 'video'],
    ['clip.MP4', '', 'video'],
    ['picture', 'image/png', 'image'],
    ['.png', '', 'image'],
    ['scan.png', 'image/x-png', 'image'],
    ['vector.svg', 'image/svg+xml', 'generic'],
    ['anim.gif', 'image/gif', 'generic'],
    ['voice.wav', 'audio/x-wav', 'audio'],
    ['voice.flac', 'audio/flac', 'generic'],
    ['theme.ogg', 'video/ogg', 'audio'],
    ['theme.ogg', 'AUDIO/OGG', 'audio'],
    ['notes.txt', 'text/plain', 'generic'],
    ['README', '', 'generic'],
    ['mp3', '', 'audio'],
    ['archive.tar.woff2', '', 'font'],
    ['trailing.', 'image/png', 'image'],
    ['trailing.', '', 'generic'],
    [undefined, 'audio/mpeg', 'audio'],
    [undefined, '', 'generic'],
    [undefined, undefined, 'generic'],
  ];
  for (const [name, type, want] of cases) assert.equal(detectUploadKind({ name, type }), want, `${name} ${type}`);
  assert.equal(detectUploadKind(null), 'generic');
});
