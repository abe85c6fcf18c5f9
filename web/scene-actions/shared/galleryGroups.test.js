import { test } from 'node:test';
import assert from 'node:assert/strict';
import { galleryGroups } from './galleryGroups.js';

const layouts = {
  items: {
    loose: { id: 'loose', type: 'layout', layoutType: 'general', name: 'Title Card' },
    adv: { id: 'adv', type: 'layout', layoutType: 'dialogue-adv', name: 'ADV box' },
    f1: { id: 'f1', type: 'folder', name: 'Menus' },
    f2: { id: 'f2', type: 'folder', name: 'Deep' },
    m1: { id: 'm1', type: 'layout', layoutType: 'general', name: 'Pause', description: 'shown on ESC' },
    m2: { id: 'm2', type: 'layout', layoutType: 'general', name: 'Map' },
  },
  tree: [{ id: 'loose' }, { id: 'adv' }, { id: 'f1', children: [{ id: 'm1' }, { id: 'f2', children: [{ id: 'm2' }] }] }],
};
const general = (item) => item.layoutType === 'general';
const shape = (groups) => groups.map((g) => [g.label, g.items.map((i) => i.id)]);

test('gallery groups: loose items first, folders with full labels, filters and search', () => {
  const cases = [
    [{}, [['Layouts', ['loose']], ['Menus', ['m1']], ['Menus > Deep', ['m2']]]],
    [{ query: '  PAUSE ' }, [['Menus', ['m1']]]],
    [{ query: 'esc' }, [['Menus', ['m1']]]],
    [{ query: 'a' }, [['Layouts', ['loose']], ['Menus', ['m1']], ['Menus > Deep', ['m2']]]],
    [{ query: 'adv' }, []],
    [{ query: '.*' }, []],
  ];
  for (const [extra, expected] of cases) {
    assert.deepEqual(shape(galleryGroups(layouts, { rootLabel: 'Layouts', filter: general, ...extra })), expected, JSON.stringify(extra));
  }
});

test('without a query empty folders stay, an empty loose group does not; hideEmpty drops them', () => {
  const onlyInDeep = (item) => item.id === 'm2';
  assert.deepEqual(shape(galleryGroups(layouts, { rootLabel: 'Layouts', filter: onlyInDeep })), [['Menus', []], ['Menus > Deep', ['m2']]]);
  assert.deepEqual(shape(galleryGroups(layouts, { rootLabel: 'Layouts', filter: onlyInDeep, hideEmpty: true })), [['Menus > Deep', ['m2']]]);
});
