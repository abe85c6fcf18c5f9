import { test } from 'node:test';
import assert from 'node:assert/strict';
import { eventKeyCode, normaliseBindings, parseShortcut } from './shortcuts.js';

const alt = (shortcut, codes, modifierOnly = false) => ({ shortcut, codes, modifierOnly });

test('shortcut strings split into alternatives, commas included', () => {
  const cases = [
    ['enter', [alt('enter', [13])]],
    ['space, enter', [alt('space', [32]), alt('enter', [13])]],
    ['ctrl+s', [alt('ctrl+s', [17, 83])]],
    ['ctrl', [alt('ctrl', [17], true)]],
    ['ctrl+shift', [alt('ctrl+shift', [17, 16], true)]],
    ['ctrl+,', [alt('ctrl+,', [17, 188])]],
    ['ctrl+,,', [alt('ctrl+', [17], true), alt(',', [188])]],
    [',', [alt(',', [188])]],
    [',a', [alt('a', [65])]],
    ['cmd+k', [alt('cmd+k', [91, 75])]],
    ['⌘', [alt('⌘', [91], true)]],
    ['F5,num_1', [alt('F5', [116]), alt('num_1', [97])]],
    ['nosuchkey', []],
    ['nosuchkey+x', [alt('nosuchkey+x', [88])]],
    ['', []],
  ];
  for (const [text, expected] of cases) assert.deepEqual(parseShortcut(text), expected, text);
});

test('event key codes: numeric codes, physical letters, Meta variants, names', () => {
  const cases = [
    [{ keyCode: 13 }, 13],
    [{ keyCode: 0, which: 32 }, 32],
    [{ keyCode: 0, which: 0, charCode: 97 }, 97],
    [{ keyCode: 81, code: 'KeyA' }, 65], // a layout that puts Q on the A key
    [{ keyCode: 93 }, 91],
    [{ keyCode: 224 }, 91],
    [{ key: 'Enter' }, 13],
    [{ key: 'Control' }, 17],
    [{ key: 'Meta' }, 91],
    [{ key: 'z' }, 90],
    [{ key: 'Unidentified' }, undefined],
    [{ code: 'KeyQ' }, 81],
  ];
  for (const [event, expected] of cases) assert.equal(eventKeyCode(event), expected, JSON.stringify(event));
});

test('binding maps keep well-formed phases only', () => {
  assert.deepEqual(normaliseBindings({
    enter: { keydown: { payload: { go: 1 } }, keyup: 'no' },
    space: { keyup: { payload: 3 } },
    esc: { keydown: null },
    tab: 5,
  }), { enter: { keydown: { payload: { go: 1 } } }, space: { keyup: { payload: {} } } });
  assert.deepEqual(normaliseBindings(null), {});
});
