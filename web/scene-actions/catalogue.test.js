import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  LINE_ACTION_CATALOGUE, PRESENTATION_ACTION_GROUPS, SYSTEM_ACTION_GROUPS, buildActionChooserItems, getActionCatalogueEntry,
  getActionEditorElement,
} from './catalogue.js';

const summary = (rows) => rows.map((row) => (row.type === 'section' ? `# ${row.label}` : row.label));

test('chooser lists: groups and entries in display order, Conditional never shown', () => {
  const presentation = buildActionChooserItems({ actionsType: 'presentation' });
  assert.deepEqual(summary(presentation), [
    '# Dialogue', 'Dialogue Box',
    '# Visual', 'Screen', 'Background', 'Characters', 'Visuals',
    '# Audio', 'BGM', 'Sound Effects',
    '# Navigation', 'Choices', 'Next Line Config', 'Section Transition', 'Reset Story At Section', 'Control',
    '# Logic', 'Update Variable',
  ]);
  const system = buildActionChooserItems({ actionsType: 'system' });
  assert.equal(system.filter((row) => row.type === 'section').length, 8);
  assert.equal(system.filter((row) => row.type === 'item').length, 24);
  assert.deepEqual(summary(system).filter((text) => text.startsWith('# ')),
    ['# Story', '# Dialogue', '# Layers', '# Logic', '# Confirm Dialog', '# Save / Load', '# Sound', '# Menu']);
  assert.deepEqual(system.find((row) => row.mode === 'setMenuPage'), { id: 'runtime-11', label: 'Set Current Menu Page', icon: 'settings', mode: 'setMenuPage', type: 'item' });
  for (const rows of [presentation, system]) assert.equal(rows.some((row) => row.mode === 'conditional'), false);
  // Conditional is defined in both lists even though it is never offered
  for (const groups of [PRESENTATION_ACTION_GROUPS, SYSTEM_ACTION_GROUPS]) {
    assert.equal(groups.some((g) => g.items.some((entry) => entry.mode === 'conditional')), true);
  }
});

test('chooser filters: hidden, allowed and the list chosen', () => {
  const cases = [
    ['allowed modes on the system list', { actionsType: 'system', allowedModes: ['sectionTransition', 'resetStoryAtSection', 'updateVariable'] },
      ['# Story', 'Section Transition', 'Reset Story At Section', '# Logic', 'Update Variable']],
    ['hiding a whole group drops its heading', { actionsType: 'system', hiddenModes: ['showConfirmDialog', 'hideConfirmDialog'], allowedModes: ['showConfirmDialog', 'hideConfirmDialog', 'saveSlot'] },
      ['# Save / Load', 'Save Slot']],
    ['allowed cannot bring back a default-hidden mode', { actionsType: 'system', allowedModes: ['conditional'] }, []],
    ['hidden wins over allowed', { allowedModes: ['bgm', 'sfx'], hiddenModes: ['bgm'] }, ['# Audio', 'Sound Effects']],
    ['non-strings and empty strings ignored', { allowedModes: [3, '', null, 'dialogue'], hiddenModes: [{}, ''] }, ['# Dialogue', 'Dialogue Box']],
    ['lists that are not arrays are ignored', { actionsType: 'presentation', allowedModes: 'bgm', hiddenModes: 'dialogue' }, 'presentation'],
    ['unknown type is presentation', { actionsType: 'other' }, 'presentation'],
    ['missing options are presentation', undefined, 'presentation'],
    ['null options are presentation', null, 'presentation'],
    ['a system-only kind is not in presentation', { allowedModes: ['nextLine'] }, []],
  ];
  const full = summary(buildActionChooserItems({ actionsType: 'presentation' }));
  for (const [name, options, expected] of cases) {
    assert.deepEqual(summary(buildActionChooserItems(options)), expected === 'presentation' ? full : expected, name);
  }
});

test('catalogue entries: unique ids, no "1", an editor per key, rows never shared', () => {
  const ids = LINE_ACTION_CATALOGUE.map((entry) => entry.id);
  assert.equal(new Set(ids).size, ids.length);
  assert.equal(getActionCatalogueEntry('1'), undefined);
  assert.deepEqual(getActionCatalogueEntry('28'), { id: '28', label: 'Screen', icon: 'screen', mode: 'screen' });
  assert.equal(getActionEditorElement('setMuteAll'), 'qmw-command-line-runtime-action');
  assert.equal(getActionEditorElement('sfx'), 'qmw-command-line-sound-effects');
  assert.equal(getActionEditorElement('__proto__'), undefined);
  assert.equal(Object.isFrozen(PRESENTATION_ACTION_GROUPS[0].items[0]), true);
  // the chooser never hands out a shared row
  const [, first] = buildActionChooserItems();
  first.label = 'changed';
  assert.equal(buildActionChooserItems()[1].label, 'Dialogue Box');
  for (const { mode } of LINE_ACTION_CATALOGUE) assert.ok(getActionEditorElement(mode), mode);
});
