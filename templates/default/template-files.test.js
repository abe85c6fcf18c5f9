// The default template as shipped: its file list, file records and bytes agree,
// the pictures have the sizes their image items claim, and the document holds
// the collections, names and bindings a new project starts from.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readFileSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { PNG } from 'pngjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const state = JSON.parse(readFileSync(path.join(here, 'repository.json'), 'utf8'));
const fileList = JSON.parse(readFileSync(path.join(here, 'files/files.json'), 'utf8')).files;
const bytesOf = (id) => readFileSync(path.join(here, 'files', id));

const itemsOf = (coll) => Object.values(coll.items);
const byName = (coll, type) => Object.fromEntries(itemsOf(coll).filter((i) => i.type === type).map((i) => [i.name, i]));

/** Tree nodes in pre-order with their parent id. */
function walkTree(nodes, parentId = null, out = []) {
  for (const node of nodes) {
    out.push({ id: node.id, parentId });
    walkTree(node.children ?? [], node.id, out);
  }
  return out;
}

/** Names of the items directly inside each top-level folder of a collection. */
function folderContents(coll) {
  const result = {};
  for (const node of coll.tree) {
    const folder = coll.items[node.id];
    assert.equal(folder.type, 'folder', `top-level node ${node.id} is a folder`);
    result[folder.name] = (node.children ?? []).map((c) => coll.items[c.id].name);
  }
  return result;
}

function pictureSize(bytes, mimeType) {
  if (mimeType === 'image/png') {
    assert.deepEqual([...bytes.subarray(0, 8)], [137, 80, 78, 71, 13, 10, 26, 10]);
    return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
  }
  assert.deepEqual([...bytes.subarray(0, 3)], [0xff, 0xd8, 0xff]);
  for (let i = 2; i + 9 < bytes.length; ) {
    assert.equal(bytes[i], 0xff, 'JPEG marker');
    const marker = bytes[i + 1];
    const length = bytes.readUInt16BE(i + 2);
    if (marker >= 0xc0 && marker <= 0xc3) return [bytes.readUInt16BE(i + 7), bytes.readUInt16BE(i + 5)];
    i += 2 + length;
  }
  throw new Error('JPEG without a frame header');
}

test('files.json, the file records and the bytes on disk agree', () => {
  const records = walkTree(state.files.tree).map(({ id }) => state.files.items[id]);
  assert.equal(records.length, itemsOf(state.files).length, 'every file record is in the tree');
  assert.deepEqual(fileList, records.map((r) => r.id), 'files.json lists the records in tree order');
  assert.equal(new Set(fileList).size, 37);

  const onDisk = readdirSync(path.join(here, 'files')).filter((n) => n !== 'files.json').sort();
  assert.deepEqual(onDisk, [...fileList].sort(), 'files/ holds exactly the listed files');

  for (const record of records) {
    const bytes = bytesOf(record.id);
    assert.equal(record.size, bytes.length, `size of ${record.id}`);
    assert.match(record.sha256, /^[0-9a-f]{64}$/);
    assert.equal(record.sha256, createHash('sha256').update(bytes).digest('hex'), `sha256 of ${record.id}`);
  }

  const counts = {};
  for (const r of records) counts[r.mimeType] = (counts[r.mimeType] ?? 0) + 1;
  assert.deepEqual(counts, { 'image/png': 21, 'image/jpeg': 15, 'font/ttf': 1 });
  for (const r of records) assert.equal(r.type, r.mimeType === 'font/ttf' ? 'font' : 'image');

  const font = records.find((r) => r.mimeType === 'font/ttf');
  assert.deepEqual([...bytesOf(font.id).subarray(0, 4)], [0, 1, 0, 0], 'a TrueType font');
});

test('every picture has the size its image item states, and the mask ramps left to right', () => {
  const expected = {
    Background: { options_black_bg: [1920, 1080], options_white_bg: [1920, 1080], options_grey_bg: [1920, 1080], title_background: [1920, 1080], menu_background: [1920, 1080] },
    CG: {},
    UI: {
      dialogue_box: [1920, 320],
      dialogue_box_nvl: [1420, 853],
      choice_box: [1420, 80],
      choice_box_activated: [1420, 80],
      slider_bar: [1160, 40],
      slider_bar_hover: [1160, 40],
      slider_thumb: [16, 40],
      slider_thumb_hover: [16, 40],
      confirm_box: [1160, 240],
      slot_idle: [400, 225],
      slot_selected: [400, 225],
    },
    Masks: { swipe: [1908, 1080] },
  };
  const contents = folderContents(state.images);
  assert.deepEqual(Object.keys(contents), Object.keys(expected));
  const images = byName(state.images, 'image');
  for (const [folderName, sizes] of Object.entries(expected)) {
    assert.deepEqual(contents[folderName].sort(), Object.keys(sizes).sort(), `images in ${folderName}`);
    for (const [name, size] of Object.entries(sizes)) {
      const image = images[name];
      assert.deepEqual([image.width, image.height], size, `${name} item size`);
      const record = state.files.items[image.fileId];
      assert.deepEqual(pictureSize(bytesOf(image.fileId), record.mimeType), size, `${name} picture size`);
    }
  }
  // Every other picture (thumbnails and previews) is readable too.
  for (const r of itemsOf(state.files)) if (r.mimeType.startsWith('image/')) pictureSize(bytesOf(r.id), r.mimeType);

  const swipe = images.swipe;
  assert.ok(swipe.thumbnailFileId && state.files.items[swipe.thumbnailFileId], 'swipe has a thumbnail');
  for (const fileId of [swipe.fileId, swipe.thumbnailFileId]) {
    const png = PNG.sync.read(bytesOf(fileId));
    const red = (x, y) => png.data[(y * png.width + x) * 4];
    for (const y of [0, png.height >> 1, png.height - 1]) {
      assert.equal(red(0, y), 0);
      assert.equal(red(png.width - 1, y), 255);
      for (let x = 1; x < png.width; x += 1) assert.ok(red(x, y) >= red(x - 1, y), `red rises at x ${x}`);
    }
  }
});

test('ids are 12 characters of the id alphabet and unique across the document', () => {
  const alphabet = /^[1-9A-HJ-NP-Za-km-z]{12}$/;
  const seen = new Map();
  const visit = (coll, where) => {
    for (const [key, item] of Object.entries(coll.items)) {
      assert.equal(item.id, key, `${where}: item key is its id`);
      assert.match(key, alphabet, `${where}: ${key}`);
      assert.ok(!seen.has(key), `${key} used in ${seen.get(key)} and ${where}`);
      seen.set(key, where);
      for (const nested of ['sections', 'lines', 'elements']) if (item[nested]) visit(item[nested], `${where}.${nested}`);
    }
  };
  for (const [key, value] of Object.entries(state)) if (value && value.items) visit(value, key);
  assert.ok(seen.size > 150);
});

test('the document has the template shape: no tags, an empty project, Title first', () => {
  assert.deepEqual(Object.keys(state), [
    'project', 'story', 'scenes', 'files', 'images', 'spritesheets', 'sounds', 'videos', 'animations',
    'particles', 'characters', 'fonts', 'transforms', 'colors', 'textStyles', 'variables', 'layouts', 'controls',
  ]);
  assert.deepEqual(state.project, {});
  const scenes = byName(state.scenes, 'scene');
  assert.equal(state.story.initialSceneId, scenes.Title.id);
  assert.deepEqual(folderContents(state.scenes), { Scenes: ['Title', 'Prologue'] });
  assert.deepEqual(scenes.Title.position, { x: 200, y: 200 });
  assert.deepEqual(scenes.Prologue.position, { x: 450, y: 200 });

  const linesOf = (scene) => {
    const [section] = itemsOf(scene.sections);
    assert.equal(section.name, 'Section 1');
    return section.lines.tree.map((n) => section.lines.items[n.id].actions);
  };
  const layouts = byName(state.layouts, 'layout');
  const control = byName(state.controls, 'control')['Default Control'];
  assert.deepEqual(linesOf(scenes.Title), [{ background: { resourceId: layouts.Title.id, resourceType: 'layout' } }]);
  assert.deepEqual(linesOf(scenes.Prologue), [
    { dialogue: { gui: { resourceId: layouts['Default ADV'].id }, mode: 'adv' }, control: { resourceId: control.id, resourceType: 'control' } },
    {}, {}, {}, {},
  ]);

  const empty = { sounds: { BGM: [], SFX: [] }, videos: { Default: [] }, particles: { Default: [] }, spritesheets: { Default: [] }, characters: { Default: [] }, variables: { Default: [] } };
  for (const [key, folders] of Object.entries(empty)) assert.deepEqual(folderContents(state[key]), folders, key);
});

test('colours, font and text styles', () => {
  assert.deepEqual(folderContents(state.colors), { Default: ['White', 'Black', 'Selected', 'Active'] });
  const colors = byName(state.colors, 'color');
  assert.deepEqual(Object.fromEntries(Object.entries(colors).map(([n, c]) => [n, c.hex])), { White: '#FFFFFF', Black: '#000000', Selected: '#FFD84D', Active: '#ffcb0f' });

  assert.deepEqual(folderContents(state.fonts), { Default: ['sample_font'] });
  const font = byName(state.fonts, 'font').sample_font;
  assert.equal(font.fontFamily, 'sample_font');
  assert.equal(state.files.items[font.fileId].mimeType, 'font/ttf');

  const rows = [
    // name, size, weight, line height, colour
    ['Default', 24, '700', 1.2, 'White'],
    ['Default Hover Yellow', 24, '400', 1.5, 'Selected'],
    ['Dialogue Character Name', 48, undefined, 1.5, 'White'],
    ['Dialogue Content', 36, undefined, 1.5, 'White'],
    ['Menu Item', 36, '700', 1.5, 'White'],
    ['Menu Item Selected', 36, '400', 1.5, 'Selected'],
    ['Menu Item Active', 36, '700', 1.5, 'Active'],
    ['Title', 58, undefined, 1.5, 'White'],
  ];
  assert.deepEqual(folderContents(state.textStyles), { Default: rows.map((r) => r[0]) });
  const styles = byName(state.textStyles, 'textStyle');
  for (const [name, size, weight, lineHeight, color] of rows) {
    const s = styles[name];
    assert.equal(s.fontSize, size, name);
    if (weight) assert.equal(s.fontWeight, weight, name);
    assert.equal(s.lineHeight, lineHeight, name);
    assert.equal(s.colorId, colors[color].id, name);
    assert.equal(s.fontId, font.id, name);
    assert.equal(s.strokeColorId, colors.Black.id, name);
    assert.equal(s.strokeWidth, 4, name);
  }
});

test('transforms and animations', () => {
  const rows = [
    ['Bottom Left', 300, 1080, 0.5, 1],
    ['Bottom Center', 960, 1080, 0.5, 1],
    ['Bottom Right', 1620, 1080, 0.5, 1],
    ['Center Center', 960, 540, 0.5, 0.5],
  ];
  assert.deepEqual(folderContents(state.transforms), { Default: rows.map((r) => r[0]) });
  const transforms = byName(state.transforms, 'transform');
  for (const [name, x, y, anchorX, anchorY] of rows) {
    const t = transforms[name];
    assert.deepEqual([t.x, t.y, t.anchorX, t.anchorY, t.scaleX, t.scaleY, t.rotation], [x, y, anchorX, anchorY, 1, 1, 0], name);
    for (const key of ['thumbnailFileId', 'previewFileId']) assert.ok(state.files.items[t[key]], `${name} ${key}`);
  }

  assert.deepEqual(folderContents(state.animations), { Transitions: ['Fade 1s', 'Slide Mask 1s'], Updates: ['Position auto 0.3s'] });
  const animations = byName(state.animations, 'animation');
  const fade = animations['Fade 1s'].animation;
  assert.equal(fade.type, 'transition');
  assert.deepEqual(fade.prev.tween.alpha, { initialValue: 1, keyframes: [{ value: 0, duration: 1000, easing: 'linear' }] });
  assert.deepEqual(fade.next.tween.alpha, { initialValue: 0, keyframes: [{ value: 1, duration: 1000, easing: 'linear' }] });
  const mask = animations['Slide Mask 1s'].animation.mask;
  assert.equal(animations['Slide Mask 1s'].animation.type, 'transition');
  assert.equal(mask.kind, 'single');
  assert.equal(mask.imageId, byName(state.images, 'image').swipe.id);
  assert.deepEqual([mask.channel, mask.softness, mask.progressDuration, mask.progressEasing], ['red', 0.08, 1000, 'linear']);
  const update = animations['Position auto 0.3s'].animation;
  assert.equal(update.type, 'update');
  for (const axis of ['x', 'y']) assert.deepEqual(update.tween[axis], { auto: { duration: 300, easing: 'linear' } });
});

/** Every element of a layout or control, with the element types found. */
function elementsOf(owner) {
  return itemsOf(owner.elements);
}

/** Every event binding's actions anywhere under a value. */
function collectActions(value, out = []) {
  if (Array.isArray(value)) value.forEach((v) => collectActions(v, out));
  else if (value && typeof value === 'object') {
    for (const [key, v] of Object.entries(value)) {
      if (key === 'actions' && v && typeof v === 'object') out.push(v);
      collectActions(v, out);
    }
  }
  return out;
}

test('layouts: names, types, fragments and the roles their elements play', () => {
  const rows = [
    ['Default ADV', 'dialogue-adv', false],
    ['Default NVL', 'dialogue-nvl', false],
    ['Default Choice', 'choice', false],
    ['Title', 'general', false],
    ['Menu Page', 'general', false],
    ['Confirm go to title', 'confirmDialog', false],
    ['Load', 'save-load', true],
    ['Save', 'save-load', true],
    ['Options', 'general', true],
    ['Dialogue Menu', 'general', true],
  ];
  assert.deepEqual(folderContents(state.layouts), { Default: rows.map((r) => r[0]) });
  const layouts = byName(state.layouts, 'layout');
  for (const [name, layoutType, isFragment] of rows) {
    const l = layouts[name];
    assert.equal(l.layoutType, layoutType, name);
    assert.equal(l.layoutSchemaVersion, 2, name);
    assert.equal(l.isFragment === true, isFragment, name);
    assert.ok(state.files.items[l.thumbnailFileId], `${name} thumbnail`);
  }
  const types = (name) => elementsOf(layouts[name]).map((e) => e.type);
  const has = (name, ...wanted) => {
    for (const t of wanted) assert.ok(types(name).includes(t), `${name} has a ${t}`);
  };
  has('Default ADV', 'sprite', 'text-ref-character-name', 'text-revealing-ref-dialogue-content', 'fragment-ref');
  has('Default NVL', 'container-ref-dialogue-line');
  has('Default Choice', 'container-ref-choice-item', 'text-ref-choice-item-content');
  has('Confirm go to title', 'container-ref-confirm-dialog-ok', 'container-ref-confirm-dialog-cancel');
  has('Load', 'container-ref-save-load-slot', 'sprite-ref-save-load-slot-image', 'text-ref-save-load-slot-date');
  has('Save', 'container-ref-save-load-slot', 'sprite-ref-save-load-slot-image', 'text-ref-save-load-slot-date');
  assert.equal(types('Options').filter((t) => t === 'slider').length, 3);

  const adv = elementsOf(layouts['Default ADV']);
  assert.equal(adv.find((e) => e.type === 'text-revealing-ref-dialogue-content').revealEffect, 'typewriter');
  assert.ok(adv.some((e) => e.$when === 'runtime.skipMode == true' && e.text === 'Skipping'));
  assert.equal(adv.find((e) => e.type === 'fragment-ref').fragmentLayoutId, layouts['Dialogue Menu'].id);

  const nvlLines = elementsOf(layouts['Default NVL']).find((e) => e.type === 'container' && e.direction === 'vertical');
  assert.equal(nvlLines.anchorToBottom, true);

  const menu = elementsOf(layouts['Menu Page']);
  const shown = Object.fromEntries(menu.filter((e) => e.type === 'fragment-ref').map((e) => [e.$when, e.fragmentLayoutId]));
  assert.deepEqual(shown, {
    'runtime.menuPage == "save"': layouts.Save.id,
    'runtime.menuPage == "load"': layouts.Load.id,
    'runtime.menuPage == "options"': layouts.Options.id,
  });
  const menuActions = collectActions(menu);
  assert.ok(menuActions.some((a) => a.popOverlay), 'the menu closes');
  const confirm = menuActions.find((a) => a.showConfirmDialog).showConfirmDialog;
  assert.equal(confirm.resourceId, layouts['Confirm go to title'].id);
  const titleSection = itemsOf(byName(state.scenes, 'scene').Title.sections)[0];
  assert.equal(confirm.confirmActions.resetStoryAtSection.sectionId, titleSection.id);

  for (const name of ['Load', 'Save']) {
    const slot = elementsOf(layouts[name]).find((e) => e.type === 'container-ref-save-load-slot');
    assert.deepEqual([slot.paginationMode, slot.paginationSize], ['paginated', 6], name);
    assert.ok(slot.click.payload.actions[name === 'Save' ? 'saveSlot' : 'loadSlot'], `${name} slot click`);
  }
  const textSpeed = elementsOf(layouts.Options).find((e) => e.type === 'slider' && e.initialValue === '${runtime.dialogueTextSpeed}');
  assert.deepEqual(textSpeed.change.payload.actions, { setDialogueTextSpeed: { value: '_event.value' } });
});

test('the Default Control binds the usual keys and covers the screen with one rect', () => {
  assert.deepEqual(folderContents(state.controls), { Default: ['Default Control'] });
  const control = byName(state.controls, 'control')['Default Control'];
  const bind = (action, payload = {}) => ({ payload: { actions: { [action]: payload } } });
  assert.deepEqual(control.keyboard, { space: bind('toggleDialogueUI'), enter: bind('nextLine'), ctrl: bind('startSkipMode') });
  assert.deepEqual(control.keyup, { ctrl: bind('stopSkipMode') });
  const [main, ...rest] = elementsOf(control);
  assert.deepEqual(rest, []);
  assert.deepEqual([main.type, main.name, main.x, main.y, main.width, main.height], ['rect', 'main', 0, 0, 1920, 1080]);
  assert.deepEqual(main.click, bind('nextLine'));
  assert.deepEqual(main.scrollUp, bind('rollbackByOffset', { offset: -1 }));
  assert.deepEqual(main.scrollDown, bind('nextLine'));
  const right = main.rightClick.payload.actions;
  assert.deepEqual(right.pushOverlay, { resourceId: byName(state.layouts, 'layout')['Menu Page'].id });
  assert.deepEqual(right.setMenuPage, { value: 'options' });
  assert.deepEqual(right.setMenuEntryPoint, { value: 'story' });
});

test('every id an action or element names exists, with the right kind', () => {
  const kinds = {
    layouts: new Set(itemsOf(state.layouts).filter((i) => i.type === 'layout').map((i) => i.id)),
    controls: new Set(itemsOf(state.controls).filter((i) => i.type === 'control').map((i) => i.id)),
    images: new Set(itemsOf(state.images).filter((i) => i.type === 'image').map((i) => i.id)),
    textStyles: new Set(itemsOf(state.textStyles).filter((i) => i.type === 'textStyle').map((i) => i.id)),
    scenes: new Set(itemsOf(state.scenes).filter((i) => i.type === 'scene').map((i) => i.id)),
  };
  const sectionScene = new Map();
  for (const scene of itemsOf(state.scenes)) for (const s of scene.sections ? itemsOf(scene.sections) : []) sectionScene.set(s.id, scene.id);

  const check = (value, where) => {
    if (Array.isArray(value)) return value.forEach((v, i) => check(v, `${where}[${i}]`));
    if (!value || typeof value !== 'object') return;
    for (const [key, v] of Object.entries(value)) {
      const at = `${where}.${key}`;
      if (typeof v === 'string') {
        if (/^(hover|click)?[iI]mageId$|^(thumb|bar|hoverThumb|hoverBar)ImageId$/.test(key)) assert.ok(kinds.images.has(v), at);
        if (/^(hover|click)?[tT]extStyleId$/.test(key)) assert.ok(kinds.textStyles.has(v), at);
        if (key === 'fragmentLayoutId') assert.ok(state.layouts.items[v]?.isFragment === true, at);
      }
      check(v, at);
    }
    if (value.sectionTransition || value.resetStoryAtSection) {
      const jump = value.sectionTransition ?? value.resetStoryAtSection;
      assert.equal(sectionScene.get(jump.sectionId), jump.sceneId, `${where}: jump target`);
    }
    for (const key of ['pushOverlay', 'showConfirmDialog']) if (value[key]) assert.ok(kinds.layouts.has(value[key].resourceId), `${where}.${key}`);
  };
  for (const owner of [...itemsOf(state.layouts), ...itemsOf(state.controls)]) if (owner.elements) check(owner.elements.items, owner.name);
  for (const scene of itemsOf(state.scenes)) {
    if (!scene.sections) continue;
    for (const section of itemsOf(scene.sections)) {
      for (const line of itemsOf(section.lines)) {
        check(line.actions, `${scene.name}.${line.id}`);
        const a = line.actions;
        if (a.background) assert.ok(kinds[a.background.resourceType === 'control' ? 'controls' : 'layouts'].has(a.background.resourceId));
        if (a.control) assert.ok(kinds.controls.has(a.control.resourceId));
        if (a.dialogue) assert.ok(kinds.layouts.has((a.dialogue.ui ?? a.dialogue.gui).resourceId));
      }
    }
  }
  // Fragments never contain themselves.
  for (const layout of itemsOf(state.layouts)) {
    if (!layout.elements) continue;
    for (const e of itemsOf(layout.elements)) if (e.type === 'fragment-ref') assert.notEqual(e.fragmentLayoutId, layout.id);
  }
});
