// Every layout and the control of the template compile to renderer elements
// without an empty stand-in container, in the draw order the layouts are
// authored for, and with text styles that exist.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { buildNestedTreeItems, compileLayoutElements, normalizeRepositoryState } from '../../web/project/model/index.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const state = normalizeRepositoryState(JSON.parse(readFileSync(path.join(here, 'repository.json'), 'utf8')));
const byName = (coll, type) => Object.fromEntries(Object.values(coll.items).filter((i) => i.type === type).map((i) => [i.name, i]));
const layouts = byName(state.layouts, 'layout');
const control = byName(state.controls, 'control')['Default Control'];

const COMPILED_TYPE = {
  container: 'container',
  'fragment-ref': 'container',
  'container-ref-choice-item': 'container',
  'container-ref-save-load-slot': 'container',
  'container-ref-dialogue-line': 'container',
  'container-ref-confirm-dialog-ok': 'container',
  'container-ref-confirm-dialog-cancel': 'container',
  text: 'text',
  'text-ref-character-name': 'text',
  'text-ref-choice-item-content': 'text',
  'text-ref-save-load-slot-date': 'text',
  'text-ref-dialogue-line-character-name': 'text',
  'text-ref-dialogue-line-content': 'text',
  'text-revealing-ref-dialogue-content': 'text-revealing',
  sprite: 'sprite',
  'sprite-ref-save-load-slot-image': 'sprite',
  slider: 'slider',
  rect: 'rect',
};

/** Compiled elements by the id of the stored element they came from. */
function compiledBySource(elements, out = new Map()) {
  for (const e of elements) {
    const source = e.id.replace(/-instance-\$\{i\}$/, '').split('--').pop();
    if (!out.has(source)) out.set(source, []);
    out.get(source).push(e);
    if (e.children) compiledBySource(e.children, out);
  }
  return out;
}

function everyElement(elements, visit) {
  for (const e of elements) {
    visit(e);
    if (e.children) everyElement(e.children, visit);
  }
}

/** Stored elements of an owner and, through fragment references, of its fragments. */
function storedElements(owner, seen = new Set()) {
  const list = Object.values(owner.elements.items);
  const out = [...list];
  for (const e of list) {
    if (e.type === 'fragment-ref' && !seen.has(e.fragmentLayoutId)) {
      seen.add(e.fragmentLayoutId);
      out.push(...storedElements(state.layouts.items[e.fragmentLayoutId], seen));
    }
  }
  return out;
}

/** Compiles one layout or control as the engine's project data does. */
const compile = (owner) =>
  compileLayoutElements(buildNestedTreeItems(owner.elements), state.images.items, state.textStyles, state.colors.items, state.fonts.items, {
    layoutId: owner.id,
    layoutType: owner.layoutType,
    layoutSchemaVersion: owner.layoutSchemaVersion,
    filesData: state.files.items,
    soundsData: state.sounds.items,
    particlesData: state.particles.items,
    spritesheetsData: state.spritesheets.items,
    layoutsData: state.layouts.items,
  });

const owners = [...Object.values(layouts), control].map((owner) => [owner.name, owner, compile(owner)]);

test('every layout and the control compile each stored element to its renderer type, never to an empty container', () => {
  for (const [name, owner, compiled] of owners) {
    assert.ok(compiled, `${name} is in the engine data`);
    const map = compiledBySource(compiled.elements);
    for (const stored of storedElements(owner)) {
      const found = map.get(stored.id);
      assert.ok(found, `${name}: ${stored.name} compiled`);
      for (const e of found) assert.equal(e.type, COMPILED_TYPE[stored.type], `${name}: ${stored.name}`);
    }
    everyElement(compiled.elements, (e) => {
      if (e.type === 'container') assert.ok(e.children?.length > 0, `${name}: ${e.id} is a container with children`);
    });
  }
});

test('layouts draw their backdrop first', () => {
  const first = (name) => owners.find(([n]) => n === name)[2].elements[0].id;
  const stored = (layout, elementName) => Object.values(layouts[layout].elements.items).find((e) => e.name === elementName).id;
  for (const [layout, backdrop] of [['Default ADV', 'Dialogue Box'], ['Default NVL', 'NVL Box'], ['Title', 'Background'], ['Menu Page', 'Background'], ['Confirm go to title', 'Confirm Box']]) {
    assert.equal(first(layout), stored(layout, backdrop), layout);
  }
});

test('every compiled text style id names an engine text style whose font and colour exist', () => {
  let count = 0;
  let textStyles;
  let fonts;
  let colors;
  const visit = (value, where) => {
    if (Array.isArray(value)) return value.forEach((v, i) => visit(v, `${where}[${i}]`));
    if (!value || typeof value !== 'object') return;
    for (const [key, v] of Object.entries(value)) {
      if (key === 'textStyleId') {
        count += 1;
        assert.ok(Object.hasOwn(textStyles, v), `${where}: ${v}`);
        assert.ok(Object.hasOwn(fonts, textStyles[v].fontId) && Object.hasOwn(colors, textStyles[v].colorId), v);
      }
      visit(v, `${where}.${key}`);
    }
  };
  for (const [name, , compiled] of owners) {
    ({ textStyles, fonts, colors } = compiled.resources);
    visit(compiled.elements, name);
  }
  assert.ok(count > 40);
});
