import { test } from 'node:test';
import assert from 'node:assert/strict';
import fc from 'fast-check';
import { buildDomainState } from './domainState.js';
import { toEngineProjectData } from './engineData.js';
import { collectUsedResourceIds, pruneProjectDataToUsedIds, findItemUsage } from './usage.js';
import { collectSceneAssets, getSceneIdsToLoad } from './preload.js';
import { buildSectionOverview } from './sectionOverview.js';
import { smallDocument } from './fixtures.testdata.js';

// Odd values planted anywhere in a working document: derived data tolerates
// them by leaving entries out, and never throws (except for a bad resolution).
const odd = fc.oneof(fc.constant(null), fc.constant(undefined), fc.string({ maxLength: 3 }), fc.integer(), fc.boolean(),
  fc.constantFrom(() => [], () => ({}), () => ({ items: 5, tree: 'x' }), () => [null, 1, 'a'], () => ({ __proto__: null, x: 1 }), () => ({ items: undefined, tree: [null] }))
    .map((make) => make()));

function paths(value, prefix = [], out = []) {
  if (value && typeof value === 'object') {
    for (const key of Object.keys(value)) {
      out.push([...prefix, key]);
      if (out.length < 4000) paths(value[key], [...prefix, key], out);
    }
  }
  return out;
}

// The small document plus a layout holding every kind of element.
function richDocument() {
  const doc = smallDocument();
  const el = (id, fields) => [id, { id, name: id, ...fields }];
  const elements = Object.fromEntries([
    el('c', { type: 'container-ref-choice-item', direction: 'vertical', click: { payload: { actions: { a: 1 } } } }),
    el('t', { type: 'text-ref-choice-item-content', textStyle: { align: 'center', wordWrapWidth: 200 }, conditionalOverrides: [{ when: { target: 'runtime.menuPage', op: 'eq', value: 'x' }, set: { textStyleId: 'body', hoverTextStyleId: 'body', visible: false, opacity: 0.5 } }] }),
    el('s', { type: 'slider', thumbImageId: 'button', change: { payload: { actions: { updateVariable: { id: 'v-1' } } } } }),
    el('p', { type: 'particle', particleId: 'pp' }),
    el('a', { type: 'spritesheet-animation', resourceId: 'sheet', animationName: 'walk' }),
    el('f', { type: 'fragment-ref', fragmentLayoutId: 'spare' }),
    el('r', { type: 'text-revealing', text: 'x', $when: 'runtime.autoMode == true', hoverSoundId: 'music' }),
    el('o', { type: 'folder' }),
    el('q', { type: 'rect', border: { width: 1 } }),
  ]);
  doc.layouts.items.spare.isFragment = true;
  doc.layouts.items.rich = { id: 'rich', type: 'layout', name: 'Rich', layoutType: 'choice', layoutSchemaVersion: 2, elements: {
    items: elements, tree: [{ id: 'c', children: [{ id: 't' }] }, { id: 's' }, { id: 'p' }, { id: 'a' }, { id: 'f' }, { id: 'o', children: [{ id: 'r' }, { id: 'q' }] }],
  } };
  doc.layouts.tree.push({ id: 'rich' });
  doc.particles.items.pp = { id: 'pp', type: 'particle', name: 'P', width: 1, height: 1, modules: { emission: {}, appearance: { texture: 'bg' } } };
  doc.spritesheets.items.sheet = { id: 'sheet', type: 'spritesheet', name: 'S', fileId: 'fbg', jsonData: { frames: { a: {}, b: {} } }, animations: { walk: { frames: [0, 1] } } };
  doc.animations.items.an = { id: 'an', type: 'animation', name: 'A', animation: { type: 'transition', mask: { kind: 'composite', items: [{ imageId: 'bg' }] } } };
  doc.scenes.items.intro.sections.items.s1.lines.items.l2.actions.background = { resourceId: 'rich' };
  return doc;
}

const base = richDocument();
const allPaths = paths(base).filter((p) => !(p[0] === 'project'));

test('property: derived data survives odd values anywhere in the document', () => {
  fc.assert(fc.property(fc.array(fc.tuple(fc.nat(allPaths.length - 1), odd), { minLength: 1, maxLength: 4 }), (plants) => {
    const doc = richDocument();
    for (const [index, value] of plants) {
      const path = allPaths[index];
      let holder = doc;
      for (const key of path.slice(0, -1)) {
        holder = holder?.[key];
        if (!holder || typeof holder !== 'object') break;
      }
      if (holder && typeof holder === 'object') holder[path.at(-1)] = value;
    }
    const state = buildDomainState({ repositoryState: doc });
    const data = toEngineProjectData(doc);
    for (const sceneId of Object.keys(data.story.scenes)) {
      collectSceneAssets(data, sceneId);
      getSceneIdsToLoad(data, sceneId);
    }
    const usage = collectUsedResourceIds(doc);
    toEngineProjectData(pruneProjectDataToUsedIds(doc, usage, { keepAllVariables: false }));
    findItemUsage({ state, itemId: 'bg', checkTargets: ['scenes', 'layouts', 'controls', 'textStyles'] });
    for (const section of Object.values(state.sections)) buildSectionOverview({ section: { ...section, lines: section.lineIds.map((id) => state.lines[id]) }, layouts: state.layouts, controls: state.controls });
    assert.ok(true);
  }), { numRuns: 400 });
});

test('every compiled layout of the rich document renders with the template language', async () => {
  const { parseAndRender } = await import('../../framework/mortise/index.js');
  const data = toEngineProjectData(richDocument());
  const sample = {
    variables: {}, runtime: { menuPage: '', autoMode: true, dialogueTextSpeed: 50 }, saveSlots: [], historyDialogue: [],
    choice: { items: [{ content: 'A', events: { click: { actions: { b: 2 } } } }] }, dialogue: { content: [{ text: 'hi' }], lines: [], initialRevealedCharacters: 0 },
  };
  for (const [id, layout] of Object.entries(data.resources.layouts)) {
    const rendered = parseAndRender(layout.elements, sample, { functions: { formatDate: () => '' } });
    assert.ok(Array.isArray(rendered), id);
  }
  const rich = parseAndRender(data.resources.layouts.rich.elements, sample, { functions: { formatDate: () => '' } });
  const choice = rich.find((e) => e.id === 'c-instance-0');
  assert.deepEqual(choice.click.payload.actions, { b: 2 });
  assert.equal(choice.children[0].content, 'A');
  assert.equal(choice.children[0].textStyleId, '__layout:rich:t:base');
  const hidden = parseAndRender(data.resources.layouts.rich.elements, { ...sample, runtime: { ...sample.runtime, menuPage: 'x' } }, { functions: { formatDate: () => '' } });
  assert.deepEqual(hidden.find((e) => e.id === 'c-instance-0').children, [], 'the override hides the text while its condition holds');
});
