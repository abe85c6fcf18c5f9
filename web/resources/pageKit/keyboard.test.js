import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createFileExplorerKeyboardHandlers, handleZoomShortcut, isZoomShortcut } from './keyboard.js';

// A synthetic key event whose composed path is the given nodes.
function keyEvent(key, mods = {}, path = [{ tagName: 'DIV' }]) {
  const event = { key, code: mods.code, ctrlKey: !!mods.ctrl, altKey: !!mods.alt, metaKey: !!mods.meta, shiftKey: !!mods.shift, prevented: false, stopped: false };
  event.composedPath = () => path;
  event.preventDefault = () => { event.prevented = true; };
  event.stopPropagation = () => { event.stopped = true; };
  return event;
}

// An explorer over five visible rows, the third a folder, that moves like the real one.
function explorerOver(rows, selectedIndex) {
  let index = selectedIndex;
  const calls = [];
  return {
    calls,
    get selected() { return index === undefined ? undefined : rows[index].id; },
    getSelectedItem: () => (index === undefined ? undefined : { itemId: rows[index].id, isFolder: rows[index].isFolder === true }),
    navigateSelection({ direction, distance = 1, clamp = false }) {
      calls.push(['navigate', direction, distance, clamp]);
      if (index === undefined) index = direction === 'next' ? 0 : rows.length - 1;
      else {
        const next = index + (direction === 'next' ? distance : -distance);
        if (next < 0 || next >= rows.length) {
          if (!clamp) return undefined;
          index = Math.max(0, Math.min(rows.length - 1, next));
        } else index = next;
      }
      return { itemId: rows[index].id };
    },
    setSelectedFolderExpanded({ expanded }) { calls.push(['expand', expanded]); },
  };
}
const rows = [{ id: 'r1' }, { id: 'r2' }, { id: 'f3', isFolder: true }, { id: 'r4' }, { id: 'r5' }];

function depsWith(explorer) {
  const focused = [];
  return { focused, refs: { fileExplorer: explorer, fileExplorerKeyboardScope: { focus: () => focused.push('scope') } } };
}

test('navigation keys move the explorer selection and are consumed', () => {
  const cases = [
    // [key, modifiers, start index, end selection]
    ['d', { ctrl: true }, 0, 'r5'],
    ['u', { ctrl: true }, 4, 'r1'],
    ['u', { ctrl: true }, 2, 'r1'],
    ['ArrowDown', {}, 0, 'r2'],
    ['j', {}, 1, 'f3'],
    ['k', {}, 1, 'r1'],
    ['ArrowUp', { shift: true }, 3, 'f3'],
    ['ArrowDown', {}, undefined, 'r1'],
    ['ArrowUp', {}, undefined, 'r1'],
    ['d', { ctrl: true }, undefined, 'r1'],
  ];
  for (const [key, mods, start, want] of cases) {
    const explorer = explorerOver(rows, start);
    const deps = depsWith(explorer);
    const event = keyEvent(key, mods);
    const handled = createFileExplorerKeyboardHandlers().handleKeyboardScopeKeyDown(deps, { _event: event });
    assert.deepEqual([handled, explorer.selected, event.prevented, event.stopped, deps.focused.length], [true, want, true, true, 1], `${key} ${JSON.stringify(mods)} from ${start}`);
  }
});

test('left and right fold a selected folder only; Enter opens a selected item', () => {
  const enter = [];
  const handlers = createFileExplorerKeyboardHandlers({ onEnterKey: (deps, event, itemId) => enter.push(itemId) });
  const cases = [
    ['ArrowRight', 2, true, [['expand', true]]],
    ['h', 2, true, [['expand', false]]],
    ['l', 1, false, []],
    ['Enter', 1, true, []],
    ['Enter', 2, false, []],
  ];
  for (const [key, start, consumed, calls] of cases) {
    const explorer = explorerOver(rows, start);
    const event = keyEvent(key);
    assert.equal(handlers.handleKeyboardScopeKeyDown(depsWith(explorer), { _event: event }), consumed, `${key} at ${start}`);
    assert.deepEqual([explorer.calls, event.prevented], [calls, consumed], `${key} at ${start}`);
  }
  assert.deepEqual(enter, ['r2']);
  const noEnter = explorerOver(rows, 1);
  assert.equal(createFileExplorerKeyboardHandlers().handleKeyboardScopeKeyDown(depsWith(noEnter), { _event: keyEvent('Enter') }), false);
});

test('keys from editing elements, with other modifiers or while blocked are left alone', () => {
  const editing = [
    [{ tagName: 'INPUT' }],
    [{ tagName: 'SPAN' }, { tagName: 'TEXTAREA' }],
    [{ tagName: 'TSLN-INPUT-TEXT' }],
    [{ tagName: 'tsln-select' }],
    [{ tagName: 'DIV', isContentEditable: true }],
    [{ tagName: 'P', getAttribute: (n) => (n === 'contenteditable' ? '' : null) }],
  ];
  const cases = [
    ...editing.map((path) => [keyEvent('j', {}, path), undefined]),
    [keyEvent('ArrowDown', { alt: true }), undefined],
    [keyEvent('ArrowDown', { meta: true }), undefined],
    [keyEvent('x', { ctrl: true }), undefined],
    [keyEvent('ArrowDown', { ctrl: true }), undefined],
    [keyEvent('J', { shift: true }), undefined],
    [keyEvent('q'), undefined],
    [keyEvent('ArrowDown'), () => true],
  ];
  for (const [event, blocked] of cases) {
    const explorer = explorerOver(rows, 0);
    const handled = createFileExplorerKeyboardHandlers({ isNavigationBlocked: blocked }).handleKeyboardScopeKeyDown(depsWith(explorer), { _event: event });
    assert.deepEqual([handled, explorer.selected, event.prevented], [false, 'r1', false], `${event.key} ${JSON.stringify(event.composedPath())}`);
  }
});

test('a click focuses the scope on the next frame unless it lands in a control', async () => {
  const handlers = createFileExplorerKeyboardHandlers();
  const cases = [
    [[{ tagName: 'DIV' }], 1],
    [[{ tagName: 'SPAN' }, { tagName: 'BUTTON' }], 0],
    [[{ tagName: 'A' }], 0],
    [[{ tagName: 'INPUT' }], 0],
  ];
  for (const [path, want] of cases) {
    const deps = depsWith(explorerOver(rows, 0));
    handlers.handleKeyboardScopeClick(deps, { _event: keyEvent('', {}, path) });
    assert.equal(deps.focused.length, 0);
    await new Promise((r) => setTimeout(r, 5));
    assert.equal(deps.focused.length, want, JSON.stringify(path));
  }
});

test('zoom shortcuts call the grid and are consumed only when it zoomed', () => {
  const cases = [
    // [event, grid result, handled, call]
    [keyEvent('+'), undefined, true, 'zoomIn'],
    [keyEvent('=', { shift: true, code: 'Equal' }), undefined, true, 'zoomIn'],
    [keyEvent('+', { code: 'NumpadAdd' }), undefined, true, 'zoomIn'],
    [keyEvent('-'), undefined, true, 'zoomOut'],
    [keyEvent('_', { shift: true, code: 'Minus' }), undefined, true, 'zoomOut'],
    [keyEvent('-', { code: 'NumpadSubtract' }), false, false, 'zoomOut'],
    [keyEvent('=', { code: 'Equal' }), undefined, false, undefined],
    [keyEvent('+', { ctrl: true }), undefined, false, undefined],
    [keyEvent('+', {}, [{ tagName: 'INPUT' }]), undefined, false, undefined],
  ];
  for (const [event, result, handled, call] of cases) {
    const calls = [];
    const grid = { zoomIn: () => { calls.push('zoomIn'); return result; }, zoomOut: () => { calls.push('zoomOut'); return result; } };
    assert.equal(handleZoomShortcut({ refs: { groupview: grid } }, { _event: event }), handled, `${event.key} ${event.code}`);
    assert.deepEqual([calls, event.prevented], [call ? [call] : [], handled], `${event.key} ${event.code}`);
    assert.equal(isZoomShortcut(event), call !== undefined);
  }
  assert.equal(handleZoomShortcut({ refs: { groupview: {} } }, { _event: keyEvent('+') }), false);
  assert.equal(handleZoomShortcut({ refs: {} }, { _event: keyEvent('+') }), false);
});
