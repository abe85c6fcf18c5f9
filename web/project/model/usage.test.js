import { test } from 'node:test';
import assert from 'node:assert/strict';
import fc from 'fast-check';
import {
  findItemUsage, buildResourceIndex, collectUsedResourceIds, pruneProjectDataToUsedIds, pruneCollection,
  listVariableOptions, REFERENCE_KEY_KINDS, USAGE_REFERENCE_KEYS,
} from './usage.js';
import { buildDomainState } from './domainState.js';
import { toEngineProjectData } from './engineData.js';
import { collectSceneAssets } from './preload.js';
import { smallDocument } from './fixtures.testdata.js';

test('reference keys and kinds', () => {
  assert.deepEqual(REFERENCE_KEY_KINDS.animation, ['animations']);
  assert.equal(REFERENCE_KEY_KINDS.resourceId.length, 15);
  assert.ok(USAGE_REFERENCE_KEYS.includes('strokeColorId') && USAGE_REFERENCE_KEYS.includes('guiId'));
  const index = buildResourceIndex(smallDocument());
  assert.deepEqual(index.byId.get('hero'), ['images', 'sprites']);
  assert.equal(index.spriteOwnerById.get('hero'), 'c1');
  assert.equal(index.spriteFileById.get('hero'), 'fsprite');
  assert.equal(index.images.has('imgFolder'), false);
});

test('item usage across scenes, layouts, masks and particles', () => {
  const doc = smallDocument();
  doc.animations.items.wipe = { id: 'wipe', type: 'animation', name: 'W', animation: { type: 'transition', mask: { kind: 'sequence', imageIds: ['hero'] } } };
  doc.animations.items.fade = { id: 'fade', type: 'animation', name: 'F', animation: { type: 'transition', mask: { kind: 'single', imageId: 'bg' } } };
  doc.particles.items.snow = { id: 'snow', type: 'particle', name: 'S', width: 1, height: 1, modules: { emission: {}, appearance: { texture: { items: [{ src: 'button' }] } } } };
  doc.layouts.items.spare.elements = { items: {
    a: { id: 'a', type: 'sprite', name: 'a', click: { payload: { actions: { animation: 'wipe' } } } },
    b: { id: 'b', type: 'particle', name: 'b', particleId: 'snow' },
    c: { id: 'c', type: 'text', name: 'c', textStyleId: 'body', hoverTextStyleId: 'body' },
  }, tree: [{ id: 'a' }, { id: 'b' }, { id: 'c' }] };
  doc.scenes.items.later.sections.items.s9.lines.items.l9.actions.tween = { animation: 'fade' };
  const state = buildDomainState({ repositoryState: doc });
  const usage = (itemId, checkTargets) => findItemUsage({ state, itemId, checkTargets });
  assert.deepEqual(usage('hero', ['layouts']), { inProps: { animations: [{ property: 'mask' }] }, isUsed: true, count: 1 });
  assert.deepEqual(usage('button', ['layouts']).inProps, { particles: [{ property: 'modules.appearance.texture' }] });
  assert.deepEqual(usage('button', ['controls']).inProps, { controls: [{ property: 'imageId' }] });
  assert.deepEqual(usage('bg', ['scenes']).inProps, { lines: [{ property: 'resourceId' }], animations: [{ property: 'mask' }] });
  assert.deepEqual(usage('body', ['layouts', 'textStyles']).inProps, { layouts: [{ property: 'textStyleId' }, { property: 'hoverTextStyleId' }] });
  assert.deepEqual(usage('white', ['textStyles']).inProps, { textStyles: [{ property: 'colorId' }] });
  assert.deepEqual(usage('white', ['scenes', 'bogus']), { inProps: {}, isUsed: false, count: 0 });
});

test('used resources and pruning of the small document', () => {
  const doc = smallDocument();
  const usage = collectUsedResourceIds(doc);
  assert.deepEqual(usage.story, { initialSceneId: 'intro', sceneIds: ['intro', 'later'], sectionIds: ['s1', 's9'], lineIds: ['l1', 'l2', 'l9'] });
  assert.equal(usage.resources, usage.usedIds);
  assert.deepEqual(usage.usedIds.layouts.sort(), ['nvlbox', 'spare']);
  assert.deepEqual(usage.usedIds.controls, ['menu']);
  assert.deepEqual(usage.usedIds.sprites, ['hero']);
  assert.deepEqual(usage.usedIds.characters, ['c1'], 'a sprite marks its character');
  assert.ok(!usage.usedIds.images.includes('unusedImage'));
  assert.deepEqual(usage.fileIds.sort(), ['fbg', 'fbutton', 'ffont', 'fhero', 'fmusic', 'fsprite'].sort());
  const pruned = pruneProjectDataToUsedIds(doc, usage);
  assert.deepEqual(Object.keys(pruned.scenes.items).sort(), ['folder', 'intro', 'later']);
  assert.deepEqual(Object.keys(pruned.scenes.items.intro.sections.items), ['s1']);
  assert.deepEqual(pruned.images.tree, [{ id: 'imgFolder', children: [{ id: 'bg' }, { id: 'button' }] }, { id: 'hero' }]);
  assert.equal(pruned.variables, doc.variables, 'variables stay by default');
  assert.equal(pruned.files, doc.files);
  assert.deepEqual(Object.keys(pruneProjectDataToUsedIds(doc, usage, { keepAllVariables: false }).variables.items).sort(), ['hp', 'my var'], 'a mention and a reference keep their variables');
  const silent = smallDocument();
  silent.scenes.items.intro.sections.items.s1.lines.items.l1.actions.dialogue.content = [];
  assert.deepEqual(pruneProjectDataToUsedIds(silent, collectUsedResourceIds(silent), { keepAllVariables: false }).variables.items, {});
});

test('pruneCollection keeps the folders above kept items', () => {
  const collection = { items: { f: { id: 'f', type: 'folder' }, g: { id: 'g', type: 'folder' }, a: { id: 'a' }, b: { id: 'b' }, c: { id: 'c' }, loose: { id: 'loose' } },
    tree: [{ id: 'f', children: [{ id: 'g', children: [{ id: 'a' }, { id: 'b' }] }] }, { id: 'c', children: [] }, 'junk'], extra: 1 };
  assert.deepEqual(pruneCollection(collection, ['a', 'c', '', 'loose', 'ghost']), {
    items: { f: collection.items.f, g: collection.items.g, a: collection.items.a, c: collection.items.c, loose: collection.items.loose },
    tree: [{ id: 'f', children: [{ id: 'g', children: [{ id: 'a' }] }] }, { id: 'c' }, { id: 'loose' }], extra: 1,
  });
});

test('variable options', () => {
  const variables = { items: { a: { id: 'a', type: 'variable', name: 'A', variableType: 'number' }, b: { id: 'b', type: 'variable', name: 'B' }, f: { id: 'f', type: 'folder', name: 'F' } }, tree: [{ id: 'b' }, { id: 'f', children: [{ id: 'a' }] }] };
  assert.deepEqual(listVariableOptions(variables), [{ label: 'B', value: 'b' }, { label: 'A', value: 'a' }]);
  assert.deepEqual(listVariableOptions(variables, { type: 'number', showType: true }), [{ label: 'A (number)', value: 'a' }]);
  assert.deepEqual(listVariableOptions(variables, { showType: true })[0], { label: 'B (string)', value: 'b' });
});

// ---------------------------------------------------------------- property

const pickOne = (list) => fc.constantFrom(...list);

/** A random project: scenes that jump around, layouts with fragments, images in folders, several text styles. */
const documentArb = fc.record({
  sceneCount: fc.integer({ min: 1, max: 4 }),
  lines: fc.array(fc.record({
    scene: fc.nat(3), section: fc.nat(1),
    background: fc.option(pickOne(['i0', 'i1', 'i2', 'i3', 'L0', 'L1'])),
    jump: fc.option(fc.record({ scene: fc.nat(3), section: fc.nat(1) })),
    bgm: fc.boolean(),
  }), { minLength: 1, maxLength: 10 }),
  elements: fc.array(fc.record({
    layout: fc.nat(2), kind: pickOne(['sprite', 'text', 'fragment', 'rect']),
    image: pickOne(['i0', 'i1', 'i2', 'i3']), style: fc.option(pickOne(['t0', 't1', 't2'])), fragment: pickOne(['L0', 'L1', 'L2']),
    jump: fc.option(fc.nat(3)),
  }), { maxLength: 10 }),
  initial: fc.nat(3),
});

function buildDocument({ sceneCount, lines, elements, initial }) {
  const col = (items, tree) => ({ items, tree: tree ?? Object.keys(items).map((id) => ({ id })) });
  const files = {};
  const file = (id, mimeType) => { files[id] = { id, mimeType, size: 1, sha256: 'x' }; return id; };
  const scenes = {};
  for (let s = 0; s < sceneCount; s += 1) {
    scenes[`S${s}`] = { id: `S${s}`, type: 'scene', name: `S${s}`, sections: col({ [`S${s}a`]: { id: `S${s}a`, name: 'a', lines: col({}) }, [`S${s}b`]: { id: `S${s}b`, name: 'b', lines: col({}) } }) };
  }
  lines.forEach((line, n) => {
    const scene = scenes[`S${line.scene % sceneCount}`];
    const section = scene.sections.items[Object.keys(scene.sections.items)[line.section]];
    const actions = {};
    if (line.background) actions.background = { resourceId: line.background };
    if (line.bgm) actions.bgm = { resourceId: 'music' };
    if (line.jump) actions.sectionTransition = { sceneId: `S${line.jump.scene % sceneCount}`, sectionId: `S${line.jump.scene % sceneCount}${line.jump.section ? 'b' : 'a'}` };
    section.lines.items[`l${n}`] = { id: `l${n}`, actions };
    section.lines.tree.push({ id: `l${n}` });
  });
  const layouts = {};
  for (let l = 0; l < 3; l += 1) layouts[`L${l}`] = { id: `L${l}`, type: 'layout', name: `L${l}`, layoutType: 'general', isFragment: l === 2, layoutSchemaVersion: 2, elements: col({}) };
  elements.forEach((e, n) => {
    const id = `e${n}`;
    let element = { id, type: 'rect', name: id };
    if (e.kind === 'sprite') element = { id, type: 'sprite', name: id, imageId: e.image };
    if (e.kind === 'text') element = { id, type: 'text', name: id, text: 'x', ...(e.style ? { textStyleId: e.style } : {}) };
    if (e.kind === 'fragment') element = { id, type: 'fragment-ref', name: id, fragmentLayoutId: 'L2' };
    if (e.jump !== null) element.click = { payload: { actions: { sectionTransition: { sceneId: `S${e.jump % sceneCount}` } } } };
    layouts[`L${e.layout}`].elements.items[id] = element;
    layouts[`L${e.layout}`].elements.tree.push({ id });
  });
  const images = {};
  for (let i = 0; i < 4; i += 1) images[`i${i}`] = { id: `i${i}`, type: 'image', name: `i${i}`, fileId: file(`fi${i}`, 'image/png') };
  images.F = { id: 'F', type: 'folder', name: 'F' };
  images.G = { id: 'G', type: 'folder', name: 'G' };
  const fonts = {};
  const textStyles = {};
  for (let t = 0; t < 3; t += 1) {
    fonts[`font${t}`] = { id: `font${t}`, type: 'font', name: 'f', fontFamily: 'f', fileId: file(`ff${t}`, 'font/ttf') };
    textStyles[`t${t}`] = { id: `t${t}`, type: 'textStyle', name: 't', fontId: `font${t}`, colorId: 'c', fontSize: 20, lineHeight: 1, fontWeight: '400' };
  }
  return {
    project: { resolution: { width: 640, height: 360 } },
    story: { initialSceneId: `S${initial % sceneCount}` },
    tags: {},
    files: col(files),
    scenes: col(scenes),
    images: col(images, [{ id: 'F', children: [{ id: 'i0' }, { id: 'G', children: [{ id: 'i1' }, { id: 'i2' }] }] }, { id: 'i3' }]),
    sounds: col({ music: { id: 'music', type: 'sound', name: 'm', fileId: file('fm', 'audio/ogg') } }),
    fonts: col(fonts), textStyles: col(textStyles), colors: col({ c: { id: 'c', type: 'color', name: 'c', hex: '#000000' } }),
    layouts: col(layouts), controls: col({}), variables: col({}), characters: col({}), spritesheets: col({}), videos: col({}),
    animations: col({}), particles: col({}), transforms: col({}),
  };
}

function ancestorsOf(tree, id, path = []) {
  for (const node of tree) {
    if (node.id === id) return path;
    const found = ancestorsOf(node.children ?? [], id, [...path, node.id]);
    if (found) return found;
  }
  return undefined;
}

test('property: pruning keeps the assets of everything reachable; folders above kept items stay', () => {
  fc.assert(fc.property(documentArb, (spec) => {
    const doc = buildDocument(spec);
    const usage = collectUsedResourceIds(doc);
    const pruned = pruneProjectDataToUsedIds(doc, usage);
    // the reachable part of the full project: its scenes reduced to the reachable sections and lines
    const before = toEngineProjectData(doc);
    const sections = new Set(usage.story.sectionIds);
    const lineIds = new Set(usage.story.lineIds);
    for (const scene of Object.values(before.story.scenes)) {
      scene.sections = Object.fromEntries(Object.entries(scene.sections).filter(([id]) => sections.has(id))
        .map(([id, section]) => [id, { ...section, lines: section.lines.filter((line) => lineIds.has(line.id)) }]));
    }
    const after = toEngineProjectData(pruned);
    for (const sceneId of usage.story.sceneIds) {
      assert.deepEqual(collectSceneAssets(after, sceneId), collectSceneAssets(before, sceneId), sceneId);
      for (const asset of collectSceneAssets(after, sceneId)) assert.ok(usage.fileIds.includes(asset.url), asset.url);
    }
    for (const id of Object.keys(pruned.images.items)) {
      for (const folder of ancestorsOf(doc.images.tree, id) ?? []) assert.ok(Object.hasOwn(pruned.images.items, folder), `${folder} above ${id}`);
    }
    assert.deepEqual(ancestorsOf(pruned.images.tree, 'i2') ?? null, Object.hasOwn(pruned.images.items, 'i2') ? ['F', 'G'] : null);
  }), { numRuns: 300 });
});
