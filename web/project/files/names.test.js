import { test } from 'node:test';
import assert from 'node:assert/strict';
import { cssFamilyString, displayNameOf, fontNameOf } from './names.js';

test('display and font names keep the whole name when it is only an extension', () => {
  const cases = [
    ['photo.png', 'photo', 'photo.png'],
    ['archive.tar.gz', 'archive.tar', 'archive.tar.gz'],
    ['.png', '.png', '.png'],
    ['.ttf', '.ttf', '.ttf'],
    ['README', 'README', 'README'],
    ['Title Sans.WOFF2', 'Title Sans', 'Title Sans'],
    ['Mono.ttc', 'Mono', 'Mono'],
    ['face.woff.bak', 'face.woff', 'face.woff.bak'],
    ['', '', ''],
    [undefined, '', ''],
  ];
  for (const [name, display, font] of cases) {
    assert.equal(displayNameOf(name), display, `display ${name}`);
    assert.equal(fontNameOf(name), font, `font ${name}`);
  }
});

test('font families become CSS strings with quotes, backslashes and line breaks escaped', () => {
  const cases = [
    ['Plain', '"Plain"'],
    ['1942 "Report" [v2]', '"1942 \\"Report\\" [v2]"'],
    ["it's %27 #1?", '"it\'s %27 #1?"'],
    ['back\\slash', '"back\\\\slash"'],
    ['two\nlines', '"two\\a lines"'],
  ];
  for (const [family, want] of cases) assert.equal(cssFamilyString(family), want);
});
