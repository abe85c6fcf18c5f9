import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { collectLayoutPreviewNeeds } from './previewNeeds.js';
import {
  applyChoiceChange, applyDialogueChange, applyHistoryChange, applyNvlChange, applySaveLoadChange, createPreviewValues, hydratePreviewState,
  normalizeRevealingSpeed, previewFormKey, previewVariablesFormKey, saveLoadFormKey, selectPreviewData, selectPreviewForms, stringHash, visibleSaveSlots,
} from './previewModel.js';

const repo = JSON.parse(readFileSync(new URL('../../../templates/default/repository.json', import.meta.url)));
const stateOf = (id, r = repo) => {
  const l = r.layouts.items[id];
  return { id, layoutType: l.layoutType, layoutSchemaVersion: l.layoutSchemaVersion, elements: l.elements };
};
const collection = (items) => ({ items, tree: Object.keys(items).map((id) => ({ id })) });
const variables = { items: { flag: { id: 'flag', type: 'variable', name: 'Flag', variableType: 'boolean', default: false, description: 'A flag' } }, tree: [] };

test('needs: a plain layout needs nothing; conditions make preview variables; fragments and element types add their data', () => {
  const plain = collectLayoutPreviewNeeds({ layoutState: { id: 'x', layoutType: 'general', elements: collection({ a: { type: 'rect' } }) }, repositoryState: repo });
  assert.deepEqual(plain.previewVariables, []);
  assert.deepEqual(selectPreviewForms({ layoutType: 'general', ...plain }), ['backgroundOnly']);
  const state = createPreviewValues();
  assert.deepEqual(selectPreviewData(state, { layoutState: { id: 'x', layoutType: 'general' }, needs: plain.needs }), {});

  const withFlag = collectLayoutPreviewNeeds({
    layoutState: { id: 'x', layoutType: 'general', elements: collection({ a: { type: 'text', $when: 'variables.flag == true' }, b: { type: 'text', $when: 'dialogue.characterId == "c"' } }) },
    repositoryState: { ...repo, variables },
  });
  assert.deepEqual(withFlag.previewVariables.map((v) => [v.id, v.type, v.source]), [['variables.flag', 'boolean', 'variable']]);
  assert.equal(withFlag.needs.dialogueMode, 'dialogue', 'a dialogue target needs the dialogue');
  const data = selectPreviewData({ ...state, previewVariableValues: { 'variables.flag': 'true' } }, { layoutState: { id: 'x' }, repositoryState: { variables }, needs: withFlag.needs });
  assert.equal(data.variables.flag, true);
  assert.ok(data.runtime && data.dialogue);

  // the default ADV layout includes a general fragment; the menu page reaches the save and load layouts
  const adv = collectLayoutPreviewNeeds({ layoutState: stateOf('uZJXyWr52c8Q'), repositoryState: repo });
  assert.equal(adv.needs.dialogueMode, 'dialogue');
  const menu = collectLayoutPreviewNeeds({ layoutState: stateOf('PRN8EzMybKuk'), repositoryState: repo });
  assert.equal(menu.needs.saveLoad, true);
  assert.ok(menu.previewVariables.some((v) => v.id === 'runtime.menuPage'));
  // a general layout that includes an NVL layout as a fragment needs NVL, and NVL is not replaced by the dialogue
  const nvlRepo = { layouts: { items: { n: { type: 'layout', layoutType: 'dialogue-nvl', elements: collection({}) } } } };
  const viaFragment = collectLayoutPreviewNeeds({
    layoutState: { id: 'g', layoutType: 'general', elements: collection({ f: { type: 'fragment-ref', fragmentLayoutId: 'n' }, t: { type: 'text-ref-character-name' } }) }, repositoryState: nvlRepo,
  });
  assert.equal(viaFragment.needs.dialogueMode, 'nvl');
  assert.deepEqual(selectPreviewForms({ layoutType: 'general', ...viaFragment }), ['nvl']);
  // a fragment that includes itself is walked once
  const loop = { layouts: { items: { g: { type: 'layout', elements: collection({ f: { type: 'fragment-ref', fragmentLayoutId: 'g' } }) } } } };
  assert.doesNotThrow(() => collectLayoutPreviewNeeds({ layoutState: { id: 'other', elements: loop.layouts.items.g.elements }, repositoryState: loop }));
});

test('a paginated save/load layout shows the page variable above the slots, and the page picks the slots', () => {
  const load = collectLayoutPreviewNeeds({ layoutState: stateOf('ZELX9Lvyf5he'), repositoryState: repo });
  assert.deepEqual(selectPreviewForms({ layoutType: 'save-load', ...load }), ['previewVariables', 'saveLoad']);
  const slotContainer = { paginationMode: 'paginated', paginationSize: 4 };
  const values = { slotsNum: 3, saveImageIds: [], saveDates: ['', '', '', '', 'x'] };
  const { slots, start } = visibleSaveSlots(values, { 'runtime.saveLoadPagination': 2 }, slotContainer);
  assert.deepEqual([start, slots.map((s) => s.slotId)], [4, [5, 6, 7, 8]]);
  assert.equal(slots[0].isAvailable, true);
  assert.deepEqual(visibleSaveSlots(values, { 'runtime.saveLoadPagination': -3 }, slotContainer).start, 0);
  // slot field 0 on page 2 sets absolute slot 4
  assert.equal(applySaveLoadChange(values, { name: 'saveDate0', value: 'd' }, 4).saveDates[4], 'd');
  const k1 = saveLoadFormKey({ saveLoadDefaultValues: values, previewVariableValues: {} }, { needs: load.needs, slotContainer });
  const k2 = saveLoadFormKey({ saveLoadDefaultValues: values, previewVariableValues: { 'runtime.saveLoadPagination': 2 } }, { needs: load.needs, slotContainer });
  assert.notEqual(k1, k2);
  assert.match(k1, /^save-load-[0-9a-z]+$/);
});

test('field rules: characters, NVL, choices, history and the speed', () => {
  const characters = { items: { c1: { name: 'Aya' } } };
  let d = createPreviewValues().dialogueDefaultValues;
  d = applyDialogueChange(d, { name: 'dialogue-character-id', value: 'c1' }, characters);
  assert.equal(d['dialogue-character-name'], 'Aya');
  d = applyDialogueChange(d, { name: 'dialogue-custom-character-name', value: true }, characters);
  d = applyDialogueChange(d, { name: 'dialogue-character-name', value: 'Typed' }, characters);
  d = applyDialogueChange(d, { name: 'dialogue-character-id', value: '' }, characters);
  assert.equal(d['dialogue-character-name'], 'Typed', 'a custom name survives a change of character');
  d = applyDialogueChange(d, { name: 'dialogue-custom-character-name', value: false }, characters);
  assert.equal(d['dialogue-character-name'], '');

  const nvl = applyNvlChange(createPreviewValues().nvlDefaultValues, { name: 'linesNum', value: 5 });
  assert.deepEqual(nvl.lines.slice(3), ['This is sample NVL line 4.', 'This is sample NVL line 5.']);
  assert.equal(applyNvlChange(nvl, { name: 'line1', value: 'x' }).lines[1], 'x');
  let c = applyChoiceChange(createPreviewValues().choiceDefaultValues, { name: 'choicesNum', value: 3 });
  c = applyChoiceChange(c, { name: 'choice0', value: 'Go' });
  c = applyChoiceChange(c, { name: 'choice2', value: 'Stay' });
  assert.deepEqual(c.choices, ['Go', 'Choice 2', 'Stay']);
  assert.deepEqual(applyChoiceChange(c, { name: 'choicesNum', value: 1 }).choices, ['Go']);
  const h = applyHistoryChange({ linesNum: 1, characterNames: [''], texts: [''] }, { name: 'linesNum', value: 2 });
  assert.deepEqual(h.texts, ['', 'History line 2'], 'an empty entry is kept');
  assert.deepEqual([0, -1, 'x', 80].map(normalizeRevealingSpeed), [50, 50, 50, 80]);

  const data = selectPreviewData({ ...createPreviewValues(), choiceDefaultValues: c }, { layoutState: { id: 'c', layoutType: 'choice' }, needs: { choice: true } });
  assert.deepEqual(data.choice.items.map((i) => i.content), ['Go', 'Choice 2', 'Stay']);
});

test('form keys follow the layout, the hydration version and the variables', () => {
  assert.equal(previewFormKey({ id: 'L', layoutType: 'choice' }, 2, 'choice'), 'L:choice:2:choice');
  assert.equal(previewFormKey(undefined, 0, 'dialogue'), 'none:none:0:dialogue');
  assert.equal(previewVariablesFormKey([]), 'empty');
  assert.equal(previewVariablesFormKey([{ id: 'a' }, { id: 'b' }]), 'a|b');
  assert.equal(stringHash(''), '0');
  assert.equal(stringHash('ab'), ((97 * 31 + 98) >>> 0).toString(36));
});

test('hydration round trip: the data of hydrated forms equals the stored data', () => {
  const needs = { dialogueMode: 'nvl', choice: true, history: true, confirmDialog: true, saveLoad: true, variables: true, runtime: true };
  let state = createPreviewValues();
  state = {
    ...state,
    dialogueDefaultValues: applyDialogueChange(state.dialogueDefaultValues, { name: 'dialogue-content', value: '${runtime.autoMode}' }),
    nvlDefaultValues: applyNvlChange(state.nvlDefaultValues, { name: 'linesNum', value: 2 }),
    choiceDefaultValues: applyChoiceChange(state.choiceDefaultValues, { name: 'choice1', value: 'B' }),
    saveLoadDefaultValues: applySaveLoadChange(state.saveLoadDefaultValues, { name: 'saveImageId1', value: 'img' }),
    previewVariableValues: { 'variables.flag': true, 'runtime.menuPage': 'save' },
    previewRevealingSpeed: 70,
    previewBackgroundImageId: 'bg',
  };
  const context = { layoutState: { id: 'n', layoutType: 'dialogue-nvl' }, repositoryState: { variables }, needs };
  const stored = selectPreviewData(state, context);
  const again = selectPreviewData(hydratePreviewState(JSON.parse(JSON.stringify(stored)), 3), context);
  assert.deepEqual(again, stored);
  assert.equal(stored.dialogue.content[0].text, '${runtime.autoMode}', 'typed text is kept as typed');
  const hydrated = hydratePreviewState(stored, 3);
  assert.equal(hydrated.previewHydrationVersion, 4);
  assert.equal(hydrated.saveLoadDefaultValues.saveDates[0], new Date(Date.parse('2026-03-10 18:00')).toISOString());
  // toggling the dialogue form after a reopen still drives the runtime values
  const toggled = { ...hydrated, dialogueDefaultValues: { ...hydrated.dialogueDefaultValues, 'dialogue-auto-mode': true } };
  assert.equal(selectPreviewData(toggled, context).runtime.autoMode, true);
});
