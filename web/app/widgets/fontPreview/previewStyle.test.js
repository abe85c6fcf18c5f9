import { test } from 'node:test';
import assert from 'node:assert/strict';
import { previewBackground, cssString, previewStyles, needsFontFile, checkedColor } from './previewStyle.js';

// What the page's CSS.supports accepts for these cases.
const supports = (property, value) => (property === 'color' ? /^(#[0-9a-f]{3,8}|red|white|currentColor|transparent|inherit|rgb\(.*\))$/i.test(value) : property === 'font-weight' ? /^(normal|bold|\d{3})$/.test(value) : false);

test('background from the text colour when none is given', () => {
  const cases = [
    [{ color: '#000' }, '#a0a0a0'], [{ color: '#111111' }, '#a0a0a0'], [{ color: '#fff' }, '#606060'], [{ color: '#FFFF00' }, '#606060'],
    [{ color: '#808080' }, '#606060'], [{ color: '#7f7f7f' }, '#a0a0a0'],
    [{ color: 'currentColor' }, 'transparent'], [{ color: 'inherit' }, 'transparent'], [{ color: 'red' }, 'transparent'],
    [{ color: 'rgb(0, 0, 0)' }, 'transparent'], [{ color: '#12345' }, 'transparent'], [{}, 'transparent'],
    [{ color: '#000', backgroundColor: 'transparent' }, '#a0a0a0'], [{ color: '#000', backgroundColor: '#123456' }, '#123456'],
  ];
  for (const [o, want] of cases) assert.equal(previewBackground(o), want, JSON.stringify(o));
});

test('the family is a quoted CSS string and colours must pass the check', () => {
  assert.equal(cssString('My "Font"\\x'), '"My \\"Font\\"\\\\x"');
  assert.equal(cssString('a\nb'), '"a\\a b"');
  const styles = previewStyles({ fontFamily: 'Evil"; } body { color: red', color: 'red; background: url(x)', strokeColor: '#fff', strokeWidth: '2', fontSize: 'big', width: 'f', padding: '-4', fontWeight: 'bold;x' }, supports);
  assert.ok(styles.text.startsWith('font-family: "Evil\\"; } body { color: red", sans-serif; font-size: 100px;'), styles.text);
  assert.ok(styles.text.includes('color: currentColor;'), 'a colour the check refuses counts as missing');
  assert.ok(styles.text.includes('-webkit-text-stroke: 2px #fff'));
  assert.ok(styles.text.includes('font-weight: normal'));
  assert.ok(styles.box.startsWith('width: 100%; height: 100%; padding: 0px; background: transparent'), styles.box);
  assert.equal(checkedColor('undefined', supports), undefined);
});

test('a font file is loaded only for a named, non-generic family with a file', () => {
  const cases = [
    [{ fontFamily: 'sample_font', fileId: 'f1' }, true], [{ fontFamily: 'serif', fileId: 'f1' }, false],
    [{ fontFamily: 'sample_font', fileId: 'undefined' }, false], [{ fontFamily: '', fileId: 'f1' }, false], [{ fontFamily: 'x' }, false],
  ];
  for (const [o, want] of cases) assert.equal(needsFontFile(o), want, JSON.stringify(o));
});
