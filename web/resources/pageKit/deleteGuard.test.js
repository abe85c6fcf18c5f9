import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { buildDomainState } from '../../project/model/domainState.js';
import { checkResourceDeletable, deleteRefusalMessage, passesUsageCheck } from './deleteGuard.js';

// The default template's document; only targets without scenes are asked here,
// so projectService is needed for its state alone.
const template = JSON.parse(readFileSync(new URL('../../../templates/default/repository.json', import.meta.url)));
const serviceOver = (doc) => {
  const state = buildDomainState({ repositoryState: doc });
  return { getState: () => state, checkResourceUsage: async () => { throw new Error('scenes are not asked for these types'); } };
};
const withItems = (doc, type, items, tree) => ({ ...doc, [type]: { items: { ...doc[type].items, ...items }, tree: [...doc[type].tree, ...tree] } });
const firstOfType = (doc, type, itemType) => Object.keys(doc[type].items).find((id) => doc[type].items[id].type === itemType);

test('text styles, colours and fonts: the minimum text style and references from styles and layouts', async () => {
  const textStyleFolder = template.textStyles.tree[0].id;
  const colourFolder = template.colors.tree[0].id;
  const usedColour = template.textStyles.items[firstOfType(template, 'textStyles', 'textStyle')].colorId;
  const onlyStyle = {
    ...template,
    textStyles: { items: { solo: { type: 'textStyle', name: 'Solo', fontId: 'x', colorId: 'y' }, box: { type: 'folder', name: 'Box' } }, tree: [{ id: 'box', children: [{ id: 'solo' }] }] },
  };
  const extra = withItems(template, 'textStyles', { spare: { type: 'textStyle', name: 'Spare', fontId: 'x', colorId: 'y' } }, [{ id: 'spare' }]);
  const freeColour = withItems(template, 'colors', { c9: { type: 'color', name: 'Unused', hex: '#123456' } }, [{ id: 'c9' }]);
  const cases = [
    // [name, document, type, id, reason, message]
    ['the template text-style folder holds every style', template, 'textStyles', textStyleFolder, 'minimum-text-style', 'At least one text style must remain.'],
    ['the last text style', onlyStyle, 'textStyles', 'solo', 'minimum-text-style', 'At least one text style must remain.'],
    ['the folder of the last text style', onlyStyle, 'textStyles', 'box', 'minimum-text-style', 'At least one text style must remain.'],
    ['an unused extra text style', extra, 'textStyles', 'spare', undefined, undefined],
    ['a colour used by a text style', template, 'colors', usedColour, 'in-use', 'Cannot delete resource, it is currently in use.'],
    ['a folder of used colours refuses with the colour', template, 'colors', colourFolder, 'in-use', 'Cannot delete resource, it is currently in use.'],
    ['an unused colour', freeColour, 'colors', 'c9', undefined, undefined],
    ['the font of the text styles', template, 'fonts', firstOfType(template, 'fonts', 'font'), 'in-use', 'Cannot delete resource, it is currently in use.'],
  ];
  for (const [name, doc, type, id, reason, message] of cases) {
    const service = serviceOver(doc);
    const item = service.getState()[type].items[id];
    assert.ok(item, name);
    const check = await checkResourceDeletable(service, type, item, id);
    assert.equal(check.canDelete, reason === undefined, name);
    assert.equal(check.reason, reason, name);
    if (message) assert.equal(deleteRefusalMessage(check), message, name);
  }
  // a text style used by a layout element
  const style = firstOfType(template, 'textStyles', 'textStyle');
  const service = serviceOver(template);
  const layoutUse = await checkResourceDeletable(service, 'textStyles', service.getState().textStyles.items[style], style);
  assert.equal(layoutUse.reason, 'in-use');
  assert.ok((layoutUse.usage.inProps.layouts ?? []).length + (layoutUse.usage.inProps.controls ?? []).length > 0);
  assert.equal(deleteRefusalMessage({ reason: 'in-use', item: { type: 'folder' } }), 'Cannot delete folder. There are items in use.');
  assert.equal(deleteRefusalMessage({ reason: 'other' }), 'Failed to delete resource.');
});

test('the usage check before a delete asks for the targets (scenes unless given); used or unanswered stops with an alert', async (t) => {
  const logged = t.mock.method(console, 'error', () => {});
  const cases = [
    // [name, answer of checkResourceUsage, targets given, passes, alerts]
    ['free', { isUsed: false }, undefined, true, []],
    ['used by a scene', { isUsed: true }, undefined, false, ['Cannot delete resource, it is currently in use.']],
    ['used, asked of scenes and layouts', { isUsed: true }, ['scenes', 'layouts'], false, ['Cannot delete resource, it is currently in use.']],
    ['no answer', new Error('bridge closed'), ['scenes', 'layouts'], false, ['Failed to delete resource.']],
  ];
  for (const [name, answer, checkTargets, passes, alerts] of cases) {
    const asked = [];
    const shown = [];
    const projectService = {
      checkResourceUsage: async (args) => {
        asked.push(args);
        if (answer instanceof Error) throw answer;
        return answer;
      },
    };
    const ok = await passesUsageCheck({ projectService, showAlert: async (message) => { shown.push(message); }, itemId: 'item-1', logTag: 'page', ...(checkTargets ? { checkTargets } : {}) });
    assert.deepEqual([ok, shown, asked], [passes, alerts, [{ itemId: 'item-1', checkTargets: checkTargets ?? ['scenes'] }]], name);
  }
  assert.deepEqual(logged.mock.calls.map((c) => c.arguments[0]), ['[page] Failed to check usage']);
});
