// Generates the default project template: "repository.json", "files/files.json"
// and the template's files (pictures drawn here, the font taken from Debian's
// fonts-dejavu-core). Run `node templates/default/generate.mjs` after changing
// it and commit the output: the file records carry sizes and SHA-256 digests of
// the committed bytes, so the bytes are the reference, not this script.
//
// Everything is deterministic. Ids come from a generator seeded by a stable key
// per item ("layout:Title", "element:Title:Start", ...), so adding an item never
// moves the ids of the others. Pictures are flat colours, gradients and rounded
// boxes drawn into RGBA buffers; PNG goes through pngjs (node's zlib), JPEG
// through jpeg-js. A newer zlib may deflate the same pixels into other bytes,
// which is why the committed output, not a re-run, is what tests check.
//
// The document is authored at 1920 x 1080 and deliberately has no `tags` key
// and an empty `project`: creating a project normalises and rescales it.
import { createHash } from 'node:crypto';
import { mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { PNG } from 'pngjs';
import jpeg from 'jpeg-js';

const here = path.dirname(fileURLToPath(import.meta.url));
const FONT_SOURCE = '/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf';
const FONT_LICENCE = '/usr/share/doc/fonts-dejavu-core/copyright';
const JPEG_QUALITY = 85;

// ---------------------------------------------------------------------------
// Ids

const ALPHABET = '123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz';
const usedIds = new Map();

/** A 12-character id from the id alphabet, drawn from SHA-256 seeded by `key`. */
function idFor(key) {
  let out = '';
  for (let counter = 0; out.length < 12; counter += 1) {
    const bytes = createHash('sha256').update(`quillmere-template-default\0${key}\0${counter}`).digest();
    for (const b of bytes) {
      if (b >= 232) continue; // keep every character equally likely
      out += ALPHABET[b % 58];
      if (out.length === 12) break;
    }
  }
  const other = usedIds.get(out);
  if (other !== undefined && other !== key) throw new Error(`id collision between ${other} and ${key}`);
  usedIds.set(out, key);
  return out;
}

// ---------------------------------------------------------------------------
// Drawing

const rgba = (hex, a = 255) => [parseInt(hex.slice(1, 3), 16), parseInt(hex.slice(3, 5), 16), parseInt(hex.slice(5, 7), 16), a];

function canvas(width, height, color = [0, 0, 0, 0]) {
  const data = new Uint8Array(width * height * 4);
  for (let i = 0; i < data.length; i += 4) data.set(color, i);
  return { width, height, data };
}

/** Source-over blend of `color` scaled by `coverage` (0..1) into pixel (x, y). */
function blend(c, x, y, color, coverage) {
  const a = (color[3] / 255) * coverage;
  if (a <= 0) return;
  const i = (y * c.width + x) * 4;
  const da = c.data[i + 3] / 255;
  const oa = a + da * (1 - a);
  for (let k = 0; k < 3; k += 1) {
    const v = oa > 0 ? (color[k] * a + c.data[i + k] * da * (1 - a)) / oa : 0;
    c.data[i + k] = Math.round(v);
  }
  c.data[i + 3] = Math.round(oa * 255);
}

function gradient(c, from, to, { horizontal = false } = {}) {
  const span = (horizontal ? c.width : c.height) - 1 || 1;
  for (let y = 0; y < c.height; y += 1) {
    for (let x = 0; x < c.width; x += 1) {
      const t = (horizontal ? x : y) / span;
      const i = (y * c.width + x) * 4;
      for (let k = 0; k < 4; k += 1) c.data[i + k] = Math.round(from[k] + (to[k] - from[k]) * t);
    }
  }
  return c;
}

/** Signed distance from (px, py) to a rounded box; negative inside. */
function boxDistance(px, py, x, y, w, h, r) {
  const cx = x + w / 2;
  const cy = y + h / 2;
  const qx = Math.abs(px - cx) - (w / 2 - r);
  const qy = Math.abs(py - cy) - (h / 2 - r);
  const outside = Math.hypot(Math.max(qx, 0), Math.max(qy, 0));
  return outside + Math.min(Math.max(qx, qy), 0) - r;
}

/** Anti-aliased rounded box, filled and/or outlined (border drawn inside the edge). */
function roundedBox(c, x, y, w, h, r, { fill, border, borderWidth = 0 } = {}) {
  const x0 = Math.max(0, Math.floor(x));
  const y0 = Math.max(0, Math.floor(y));
  const x1 = Math.min(c.width, Math.ceil(x + w));
  const y1 = Math.min(c.height, Math.ceil(y + h));
  for (let py = y0; py < y1; py += 1) {
    for (let px = x0; px < x1; px += 1) {
      const d = boxDistance(px + 0.5, py + 0.5, x, y, w, h, r);
      const outer = Math.min(Math.max(0.5 - d, 0), 1);
      if (outer <= 0) continue;
      if (border && borderWidth > 0) {
        const inner = Math.min(Math.max(0.5 - (d + borderWidth), 0), 1);
        if (fill) blend(c, px, py, fill, inner);
        blend(c, px, py, border, outer - inner);
      } else if (fill) {
        blend(c, px, py, fill, outer);
      }
    }
  }
  return c;
}

function encodePng(c) {
  const png = new PNG({ width: c.width, height: c.height });
  png.data = Buffer.from(c.data);
  return PNG.sync.write(png, { deflateLevel: 9 });
}

function encodeJpeg(c) {
  const opaque = Buffer.from(c.data);
  for (let i = 3; i < opaque.length; i += 4) opaque[i] = 255;
  return Buffer.from(jpeg.encode({ data: opaque, width: c.width, height: c.height }, JPEG_QUALITY).data);
}

// ---------------------------------------------------------------------------
// Pictures of the images collection

const NAVY = rgba('#14172B');
const PANEL = rgba('#101326', 215);
const EDGE = rgba('#E8E8F0', 230);
const ACCENT = rgba('#FFD84D');

function panel(width, height, radius, { fill = PANEL, border = EDGE, borderWidth = 3 } = {}) {
  return roundedBox(canvas(width, height), 0, 0, width, height, radius, { fill, border, borderWidth });
}

function swipeRamp(width, height) {
  const c = canvas(width, height);
  for (let y = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1) {
      c.data.set([Math.round((255 * x) / (width - 1)), 0, 0, 255], (y * width + x) * 4);
    }
  }
  return c;
}

/** folder, name, size, MIME type and drawing of every image item. */
const IMAGES = [
  ['Background', 'options_black_bg', 1920, 1080, 'jpeg', () => canvas(1920, 1080, rgba('#000000'))],
  ['Background', 'options_white_bg', 1920, 1080, 'jpeg', () => canvas(1920, 1080, rgba('#FFFFFF'))],
  ['Background', 'options_grey_bg', 1920, 1080, 'jpeg', () => canvas(1920, 1080, rgba('#808080'))],
  ['Background', 'title_background', 1920, 1080, 'jpeg', () => gradient(canvas(1920, 1080), rgba('#1B2450'), rgba('#5A2D6E'))],
  ['Background', 'menu_background', 1920, 1080, 'jpeg', () => gradient(canvas(1920, 1080), rgba('#0E2A33'), rgba('#14172B'))],
  ['UI', 'dialogue_box', 1920, 320, 'png', () => panel(1920, 320, 24)],
  ['UI', 'dialogue_box_nvl', 1420, 853, 'png', () => panel(1420, 853, 32)],
  ['UI', 'choice_box', 1420, 80, 'png', () => panel(1420, 80, 16)],
  ['UI', 'choice_box_activated', 1420, 80, 'png', () => panel(1420, 80, 16, { fill: rgba('#3A3213', 230), border: ACCENT })],
  ['UI', 'slider_bar', 1160, 40, 'png', () => roundedBox(canvas(1160, 40), 0, 12, 1160, 16, 8, { fill: rgba('#5C6070') })],
  ['UI', 'slider_bar_hover', 1160, 40, 'png', () => roundedBox(canvas(1160, 40), 0, 12, 1160, 16, 8, { fill: rgba('#8A90A6') })],
  ['UI', 'slider_thumb', 16, 40, 'png', () => roundedBox(canvas(16, 40), 0, 0, 16, 40, 6, { fill: rgba('#F2F2F7') })],
  ['UI', 'slider_thumb_hover', 16, 40, 'png', () => roundedBox(canvas(16, 40), 0, 0, 16, 40, 6, { fill: ACCENT })],
  ['UI', 'confirm_box', 1160, 240, 'png', () => panel(1160, 240, 24)],
  ['UI', 'slot_idle', 400, 225, 'png', () => panel(400, 225, 12, { fill: rgba('#101326', 60), border: rgba('#9AA0B4'), borderWidth: 4 })],
  ['UI', 'slot_selected', 400, 225, 'png', () => panel(400, 225, 12, { fill: rgba('#FFD84D', 40), border: ACCENT, borderWidth: 4 })],
  ['Masks', 'swipe', 1908, 1080, 'png', () => swipeRamp(1908, 1080)],
];
const IMAGE_FOLDERS = ['Background', 'CG', 'UI', 'Masks'];
const SWIPE_THUMBNAIL = [318, 180];

// ---------------------------------------------------------------------------
// Files

const files = []; // {key, id, type, mimeType, bytes}

function addFile(key, type, mimeType, bytes) {
  const id = idFor(`file:${key}`);
  files.push({ id, type, mimeType, bytes });
  return id;
}

const addPicture = (key, format, c) =>
  addFile(key, 'image', format === 'png' ? 'image/png' : 'image/jpeg', format === 'png' ? encodePng(c) : encodeJpeg(c));

// ---------------------------------------------------------------------------
// Collections

const collection = () => ({ items: {}, tree: [] });

/** Adds a folder to a top-level collection and returns its tree node. */
function folder(coll, key, name) {
  const id = idFor(key);
  coll.items[id] = { id, type: 'folder', name };
  const node = { id, children: [] };
  coll.tree.push(node);
  return node;
}

function put(coll, parentNode, item) {
  coll.items[item.id] = item;
  (parentNode ? parentNode.children : coll.tree).push({ id: item.id, children: [] });
  return item.id;
}

const state = {
  project: {},
  story: { initialSceneId: null },
  scenes: collection(),
  files: collection(),
  images: collection(),
  spritesheets: collection(),
  sounds: collection(),
  videos: collection(),
  animations: collection(),
  particles: collection(),
  characters: collection(),
  fonts: collection(),
  transforms: collection(),
  colors: collection(),
  textStyles: collection(),
  variables: collection(),
  layouts: collection(),
  controls: collection(),
};

// Images
const imageIds = {};
{
  const folders = Object.fromEntries(IMAGE_FOLDERS.map((name) => [name, folder(state.images, `images-folder:${name}`, name)]));
  for (const [folderName, name, width, height, format, draw] of IMAGES) {
    const picture = draw();
    if (picture.width !== width || picture.height !== height) throw new Error(`${name} drawn at the wrong size`);
    const item = { id: idFor(`image:${name}`), type: 'image', name, fileId: addPicture(`image:${name}`, format, picture) };
    if (name === 'swipe') {
      item.thumbnailFileId = addPicture('image-thumbnail:swipe', 'png', swipeRamp(...SWIPE_THUMBNAIL));
    }
    item.width = width;
    item.height = height;
    imageIds[name] = put(state.images, folders[folderName], item);
  }
}

// Colours
const colorIds = {};
{
  const node = folder(state.colors, 'colors-folder:Default', 'Default');
  for (const [name, hex] of [['White', '#FFFFFF'], ['Black', '#000000'], ['Selected', '#FFD84D'], ['Active', '#ffcb0f']]) {
    colorIds[name] = put(state.colors, node, { id: idFor(`color:${name}`), type: 'color', name, hex });
  }
}

// Font
const fontId = (() => {
  const node = folder(state.fonts, 'fonts-folder:Default', 'Default');
  let bytes;
  try {
    bytes = readFileSync(FONT_SOURCE);
  } catch (err) {
    throw new Error(`${FONT_SOURCE} is needed (Debian package fonts-dejavu-core): ${err.message}`);
  }
  const fileId = addFile('font:sample_font', 'font', 'font/ttf', bytes);
  // The font's licence asks for its notice to travel with every copy.
  const licence = readFileSync(FONT_LICENCE, 'utf8');
  writeFileSync(
    path.join(here, 'LICENSE.DejaVu.txt'),
    `The font file ${fileId} of this template ("sample_font") is DejaVu Sans Bold\n` +
      `from Debian's fonts-dejavu-core, unchanged. Its copyright and licence:\n\n${licence}`,
  );
  return put(state.fonts, node, { id: idFor('font:sample_font'), type: 'font', name: 'sample_font', fileId, fontFamily: 'sample_font' });
})();

// Text styles: name, size, weight, line height, colour
const textStyleIds = {};
{
  const node = folder(state.textStyles, 'textStyles-folder:Default', 'Default');
  const styles = [
    ['Default', 24, '700', 1.2, 'White'],
    ['Default Hover Yellow', 24, '400', 1.5, 'Selected'],
    ['Dialogue Character Name', 48, '700', 1.5, 'White'],
    ['Dialogue Content', 36, '400', 1.5, 'White'],
    ['Menu Item', 36, '700', 1.5, 'White'],
    ['Menu Item Selected', 36, '400', 1.5, 'Selected'],
    ['Menu Item Active', 36, '700', 1.5, 'Active'],
    ['Title', 58, '700', 1.5, 'White'],
  ];
  for (const [name, fontSize, fontWeight, lineHeight, color] of styles) {
    textStyleIds[name] = put(state.textStyles, node, {
      id: idFor(`textStyle:${name}`),
      type: 'textStyle',
      name,
      fontId,
      colorId: colorIds[color],
      fontSize,
      lineHeight,
      fontWeight,
      strokeColorId: colorIds.Black,
      strokeWidth: 4,
    });
  }
}

// Transforms, each with a thumbnail (160 x 90) and a preview (480 x 270)
function transformPicture(width, height, t) {
  const c = gradient(canvas(width, height), rgba('#2A3050'), rgba('#14172B'));
  const s = width / 1920;
  const fw = 220 * s;
  const fh = 520 * s;
  const fx = t.x * s - fw * t.anchorX;
  const fy = t.y * s - fh * t.anchorY;
  roundedBox(c, fx, fy, fw, fh, Math.max(2, 40 * s), { fill: rgba('#D8DCE8'), border: ACCENT, borderWidth: Math.max(1, 6 * s) });
  roundedBox(c, t.x * s - 4 * s - 2, t.y * s - 4 * s - 2, 8 * s + 4, 8 * s + 4, 4 * s + 2, { fill: rgba('#E24C4C') });
  return c;
}
{
  const node = folder(state.transforms, 'transforms-folder:Default', 'Default');
  const transforms = [
    ['Bottom Left', 300, 1080, 0.5, 1],
    ['Bottom Center', 960, 1080, 0.5, 1],
    ['Bottom Right', 1620, 1080, 0.5, 1],
    ['Center Center', 960, 540, 0.5, 0.5],
  ];
  for (const [name, x, y, anchorX, anchorY] of transforms) {
    const t = { x, y, anchorX, anchorY };
    put(state.transforms, node, {
      id: idFor(`transform:${name}`),
      type: 'transform',
      name,
      thumbnailFileId: addPicture(`transform-thumbnail:${name}`, 'png', transformPicture(160, 90, t)),
      previewFileId: addPicture(`transform-preview:${name}`, 'png', transformPicture(480, 270, t)),
      x,
      y,
      scaleX: 1,
      scaleY: 1,
      anchorX,
      anchorY,
      rotation: 0,
    });
  }
}

// Animations
{
  const transitions = folder(state.animations, 'animations-folder:Transitions', 'Transitions');
  const updates = folder(state.animations, 'animations-folder:Updates', 'Updates');
  const fade = (from, to) => ({ tween: { alpha: { initialValue: from, keyframes: [{ value: to, duration: 1000, easing: 'linear' }] } } });
  put(state.animations, transitions, {
    id: idFor('animation:Fade 1s'),
    type: 'animation',
    name: 'Fade 1s',
    animation: { type: 'transition', prev: fade(1, 0), next: fade(0, 1) },
  });
  put(state.animations, transitions, {
    id: idFor('animation:Slide Mask 1s'),
    type: 'animation',
    name: 'Slide Mask 1s',
    animation: {
      type: 'transition',
      mask: {
        kind: 'single',
        imageId: imageIds.swipe,
        channel: 'red',
        invert: false,
        softness: 0.08,
        progressDuration: 1000,
        progressEasing: 'linear',
      },
    },
  });
  const auto = { auto: { duration: 300, easing: 'linear' } };
  put(state.animations, updates, {
    id: idFor('animation:Position auto 0.3s'),
    type: 'animation',
    name: 'Position auto 0.3s',
    animation: { type: 'update', tween: { x: auto, y: auto } },
  });
}

// Empty folders
folder(state.sounds, 'sounds-folder:BGM', 'BGM');
folder(state.sounds, 'sounds-folder:SFX', 'SFX');
for (const key of ['videos', 'particles', 'spritesheets', 'characters', 'variables']) folder(state[key], `${key}-folder:Default`, 'Default');

// ---------------------------------------------------------------------------
// Scenes (ids first: layouts jump to them)

const sceneIds = { Title: idFor('scene:Title'), Prologue: idFor('scene:Prologue') };
const sectionIds = { Title: idFor('section:Title:Section 1'), Prologue: idFor('section:Prologue:Section 1') };
const layoutIds = Object.fromEntries(
  ['Default ADV', 'Default NVL', 'Default Choice', 'Title', 'Menu Page', 'Confirm go to title', 'Load', 'Save', 'Options', 'Dialogue Menu'].map(
    (name) => [name, idFor(`layout:${name}`)],
  ),
);
const controlId = idFor('control:Default Control');

// ---------------------------------------------------------------------------
// Elements

const TRANSFORM = { anchorX: 0, anchorY: 0, scaleX: 1, scaleY: 1, rotation: 0 };
const CENTERED = { anchorX: 0.5, anchorY: 0.5 };
const on = (actions, extra = {}) => ({ ...extra, payload: { actions } });

/** One element spec: [type, name, fields, children?]. Children are listed as stored. */
const el = (type, name, fields = {}, children) => ({ type, name, fields, children });

/** Turns element specs into an {items, tree} collection with ids keyed by owner and path. */
function elements(owner, specs) {
  const coll = collection();
  const walk = (list, parentKey, nodes) => {
    for (const spec of list) {
      const key = `${parentKey}/${spec.name}`;
      const id = idFor(`element:${owner}:${key}`);
      const base = spec.type === 'rect' ? {} : { ...TRANSFORM };
      coll.items[id] = { id, type: spec.type, name: spec.name, ...base, ...spec.fields };
      const node = { id, children: [] };
      nodes.push(node);
      if (spec.children) walk(spec.children, key, node.children);
    }
  };
  walk(specs, '', coll.tree);
  return coll;
}

const menuButton = (name, text, y, click, extra = {}) =>
  el('text', name, {
    x: 200,
    y,
    anchorY: 0.5,
    text,
    textStyleId: textStyleIds['Menu Item'],
    hoverTextStyleId: textStyleIds['Menu Item Selected'],
    clickTextStyleId: textStyleIds['Menu Item Active'],
    textStyle: { align: 'left' },
    click: on(click),
    ...extra,
  });

const openMenu = (page, entryPoint) => ({
  setMenuPage: { value: page },
  setMenuEntryPoint: { value: entryPoint },
  pushOverlay: { resourceId: layoutIds['Menu Page'] },
});

const smallButton = (name, text, x, click) =>
  el('text', name, {
    x,
    y: 1040,
    ...CENTERED,
    text,
    textStyleId: textStyleIds.Default,
    hoverTextStyleId: textStyleIds['Default Hover Yellow'],
    textStyle: { align: 'center' },
    click: on(click),
  });

const pageIs = (page) => `runtime.menuPage == ${JSON.stringify(page)}`;
const fromStory = 'runtime.menuEntryPoint == "story"';

function slotPage(kind) {
  const action = kind === 'Save' ? { saveSlot: { slotId: '${item.slotId}' } } : { loadSlot: { slotId: '${item.slotId}' } };
  const pager = (name, text, x, actions) =>
    el('text', name, {
      x,
      y: 930,
      ...CENTERED,
      text,
      textStyleId: textStyleIds['Menu Item'],
      hoverTextStyleId: textStyleIds['Menu Item Selected'],
      textStyle: { align: 'center' },
      ...(actions ? { click: on(actions) } : {}),
    });
  return [
    pager('Next Page', 'Next', 1520, { incrementSaveLoadPagination: {} }),
    pager('Page Number', 'Page ${runtime.saveLoadPagination}', 1170),
    pager('Previous Page', 'Previous', 820, { decrementSaveLoadPagination: {} }),
    el('container', 'Slots', { x: 520, y: 220, width: 1300, direction: 'horizontal', gapX: 50, gapY: 60 }, [
      el(
        'container-ref-save-load-slot',
        'Slot',
        {
          width: 400,
          height: 265,
          direction: 'absolute',
          paginationMode: 'paginated',
          paginationSize: 6,
          hover: { inheritToChildren: true },
          click: on(action),
        },
        [
          el('text-ref-save-load-slot-date', 'Slot Date', {
            y: 235,
            text: 'text',
            textStyleId: textStyleIds.Default,
            textStyle: { align: 'left', wordWrapWidth: 400 },
          }),
          el('text', 'Slot Empty', {
            x: 200,
            y: 112,
            ...CENTERED,
            text: 'Empty',
            textStyleId: textStyleIds.Default,
            textStyle: { align: 'center' },
            $when: '!item.savedAt',
          }),
          el('sprite', 'Slot Frame', {
            width: 400,
            height: 225,
            aspectRatioLock: 400 / 225,
            imageId: imageIds.slot_idle,
            hoverImageId: imageIds.slot_selected,
          }),
          el('sprite-ref-save-load-slot-image', 'Slot Image', {
            width: 400,
            height: 225,
            aspectRatioLock: 400 / 225,
            $when: 'item.savedAt',
          }),
        ],
      ),
    ]),
    el('text', `${kind} Heading`, { x: 520, y: 110, text: kind, textStyleId: textStyleIds.Title, textStyle: { align: 'left' } }),
  ];
}

function optionRow(label, y, runtimeId, setter, min) {
  return [
    el('slider', `${label} Slider`, {
      x: 520,
      y: y + 60,
      width: 1160,
      height: 40,
      direction: 'horizontal',
      min,
      max: 100,
      step: 1,
      initialValue: `\${runtime.${runtimeId}}`,
      barImageId: imageIds.slider_bar,
      hoverBarImageId: imageIds.slider_bar_hover,
      thumbImageId: imageIds.slider_thumb,
      hoverThumbImageId: imageIds.slider_thumb_hover,
      change: on({ [setter]: { value: '_event.value' } }),
    }),
    el('text', `${label} Label`, { x: 520, y, text: label, textStyleId: textStyleIds['Menu Item'], textStyle: { align: 'left' } }),
  ];
}

const fragmentRef = (name, layout, extra = {}) => el('fragment-ref', name, { x: 0, y: 0, fragmentLayoutId: layoutIds[layout], ...extra });

// Stored order is topmost first (schema version 2) except inside horizontal and
// vertical containers, whose children are listed in flow order.
const LAYOUTS = [
  ['Default ADV', 'dialogue-adv', false, [
    fragmentRef('Dialogue Menu', 'Dialogue Menu'),
    el('text', 'Skipping', {
      x: 1860,
      y: 40,
      anchorX: 1,
      text: 'Skipping',
      textStyleId: textStyleIds.Default,
      hoverTextStyleId: textStyleIds['Default Hover Yellow'],
      textStyle: { align: 'right' },
      $when: 'runtime.skipMode == true',
      click: on({ stopSkipMode: {} }),
    }),
    el('text-revealing-ref-dialogue-content', 'Dialogue Content', {
      x: 200,
      y: 860,
      width: 1520,
      text: 'text',
      textStyleId: textStyleIds['Dialogue Content'],
      textStyle: { align: 'left', wordWrapWidth: 1520 },
      revealEffect: 'typewriter',
    }),
    el('text-ref-character-name', 'Character Name', {
      x: 200,
      y: 785,
      text: 'text',
      textStyleId: textStyleIds['Dialogue Character Name'],
      textStyle: { align: 'left', wordWrapWidth: 800 },
    }),
    el('sprite', 'Dialogue Box', { x: 0, y: 760, width: 1920, height: 320, aspectRatioLock: 6, imageId: imageIds.dialogue_box }),
  ]],
  ['Default NVL', 'dialogue-nvl', false, [
    fragmentRef('Dialogue Menu', 'Dialogue Menu'),
    el('container', 'Dialogue Lines', { x: 300, y: 150, width: 1320, height: 780, direction: 'vertical', gapX: 0, gapY: 20, anchorToBottom: true }, [
      el('container-ref-dialogue-line', 'Dialogue Line', { width: 1320, height: 120, direction: 'absolute' }, [
        el('text-ref-dialogue-line-content', 'Line Content', {
          y: 44,
          width: 1320,
          text: 'text',
          textStyleId: textStyleIds['Dialogue Content'],
          textStyle: { align: 'left', wordWrapWidth: 1320 },
        }),
        el('text-ref-dialogue-line-character-name', 'Line Character Name', {
          width: 280,
          text: 'text',
          textStyleId: textStyleIds.Default,
          textStyle: { align: 'left', wordWrapWidth: 600 },
          $when: 'line.characterName',
        }),
      ]),
    ]),
    el('sprite', 'NVL Box', { x: 250, y: 113, width: 1420, height: 853, aspectRatioLock: 1420 / 853, imageId: imageIds.dialogue_box_nvl }),
  ]],
  ['Default Choice', 'choice', false, [
    el('container', 'Choices', { x: 250, y: 340, width: 1420, direction: 'vertical', gapX: 0, gapY: 30 }, [
      el('container-ref-choice-item', 'Choice Item', { width: 1420, height: 80, direction: 'absolute', hover: { inheritToChildren: true } }, [
        el('text-ref-choice-item-content', 'Choice Text', {
          x: 710,
          y: 40,
          ...CENTERED,
          text: 'text',
          textStyleId: textStyleIds.Default,
          hoverTextStyleId: textStyleIds['Default Hover Yellow'],
          textStyle: { align: 'center', wordWrapWidth: 1300 },
        }),
        el('sprite', 'Choice Box', {
          width: 1420,
          height: 80,
          aspectRatioLock: 1420 / 80,
          imageId: imageIds.choice_box,
          hoverImageId: imageIds.choice_box_activated,
        }),
      ]),
    ]),
  ]],
  ['Title', 'general', false, [
    el('text', 'Load', {
      x: 960,
      y: 780,
      ...CENTERED,
      text: 'Load',
      textStyleId: textStyleIds['Menu Item'],
      hoverTextStyleId: textStyleIds['Menu Item Selected'],
      clickTextStyleId: textStyleIds['Menu Item Active'],
      textStyle: { align: 'center' },
      click: on(openMenu('load', 'title')),
    }),
    el('text', 'Start', {
      x: 960,
      y: 680,
      ...CENTERED,
      text: 'Start',
      textStyleId: textStyleIds['Menu Item'],
      hoverTextStyleId: textStyleIds['Menu Item Selected'],
      clickTextStyleId: textStyleIds['Menu Item Active'],
      textStyle: { align: 'center' },
      click: on({ sectionTransition: { sceneId: sceneIds.Prologue, sectionId: sectionIds.Prologue } }),
    }),
    el('text', 'Title Text', { x: 960, y: 360, ...CENTERED, text: 'My Visual Novel', textStyleId: textStyleIds.Title, textStyle: { align: 'center' } }),
    el('sprite', 'Background', { x: 0, y: 0, width: 1920, height: 1080, aspectRatioLock: 16 / 9, imageId: imageIds.title_background }),
  ]],
  ['Menu Page', 'general', false, [
    menuButton('Back', 'Back', 820, { popOverlay: {} }),
    menuButton(
      'Title',
      'Title',
      640,
      {
        showConfirmDialog: {
          resourceId: layoutIds['Confirm go to title'],
          confirmActions: { resetStoryAtSection: { sceneId: sceneIds.Title, sectionId: sectionIds.Title } },
          cancelActions: { hideConfirmDialog: {} },
        },
      },
      { $when: fromStory },
    ),
    ...['Options', 'Load', 'Save'].map((page, i) =>
      menuButton(page, page, 540 - i * 100, { setMenuPage: { value: page.toLowerCase() } }, {
        ...(page === 'Save' ? { $when: fromStory } : {}),
        conditionalOverrides: [
          { when: { target: 'runtime.menuPage', op: 'eq', value: page.toLowerCase() }, set: { textStyleId: textStyleIds['Menu Item Active'] } },
        ],
      }),
    ),
    fragmentRef('Options Page', 'Options', { $when: pageIs('options') }),
    fragmentRef('Load Page', 'Load', { $when: pageIs('load') }),
    fragmentRef('Save Page', 'Save', { $when: pageIs('save') }),
    el('sprite', 'Background', { x: 0, y: 0, width: 1920, height: 1080, aspectRatioLock: 16 / 9, imageId: imageIds.menu_background }),
  ]],
  ['Confirm go to title', 'confirmDialog', false, [
    el('container-ref-confirm-dialog-cancel', 'Cancel', { x: 1020, y: 560, width: 200, height: 64, direction: 'absolute', hover: { inheritToChildren: true } }, [
      el('text', 'Cancel Text', {
        x: 100,
        y: 32,
        ...CENTERED,
        text: 'Cancel',
        textStyleId: textStyleIds['Menu Item'],
        hoverTextStyleId: textStyleIds['Menu Item Selected'],
        textStyle: { align: 'center' },
      }),
    ]),
    el('container-ref-confirm-dialog-ok', 'OK', { x: 700, y: 560, width: 200, height: 64, direction: 'absolute', hover: { inheritToChildren: true } }, [
      el('text', 'OK Text', {
        x: 100,
        y: 32,
        ...CENTERED,
        text: 'OK',
        textStyleId: textStyleIds['Menu Item'],
        hoverTextStyleId: textStyleIds['Menu Item Selected'],
        textStyle: { align: 'center' },
      }),
    ]),
    el('text', 'Message', {
      x: 960,
      y: 480,
      ...CENTERED,
      text: 'Return to the title screen?',
      textStyleId: textStyleIds['Menu Item'],
      textStyle: { align: 'center' },
    }),
    el('sprite', 'Confirm Box', { x: 380, y: 420, width: 1160, height: 240, aspectRatioLock: 1160 / 240, imageId: imageIds.confirm_box }),
  ]],
  ['Load', 'save-load', true, slotPage('Load')],
  ['Save', 'save-load', true, slotPage('Save')],
  ['Options', 'general', true, [
    ...optionRow('Sound Volume', 640, 'soundVolume', 'setSoundVolume', 0),
    ...optionRow('Music Volume', 460, 'musicVolume', 'setMusicVolume', 0),
    ...optionRow('Text Speed', 280, 'dialogueTextSpeed', 'setDialogueTextSpeed', 1),
    el('text', 'Options Heading', { x: 520, y: 110, text: 'Options', textStyleId: textStyleIds.Title, textStyle: { align: 'left' } }),
  ]],
  ['Dialogue Menu', 'general', true, [
    smallButton('Menu', 'Menu', 1780, openMenu('options', 'story')),
    smallButton('Skip', 'Skip', 1660, { startSkipMode: {} }),
    smallButton('Load', 'Load', 1540, openMenu('load', 'story')),
    smallButton('Save', 'Save', 1420, openMenu('save', 'story')),
  ]],
];

// A small sketch of the layout: its sprites as boxes and its texts as bars;
// repeating containers are shown a few times and flow containers laid out.
const SKETCH_REPEAT = { 'container-ref-save-load-slot': 6, 'container-ref-choice-item': 3, 'container-ref-dialogue-line': 3 };

function layoutThumbnail(specs, isFragment) {
  const c = isFragment ? canvas(320, 180, rgba('#2B2F45')) : gradient(canvas(320, 180), rgba('#1B2450'), rgba('#14172B'));
  const s = 320 / 1920;
  const drawOne = (spec, x, y) => {
    const f = spec.fields;
    if (spec.type.startsWith('sprite') && f.width && f.height) {
      roundedBox(c, x * s, y * s, f.width * s, f.height * s, 2, { fill: rgba('#C8CCDA', 150), border: EDGE, borderWidth: 1 });
    } else if (spec.type.startsWith('text')) {
      const w = f.width ? f.width * s : Math.max(12, String(f.text ?? '').length * 5);
      roundedBox(c, x * s - w * (f.anchorX ?? 0), y * s - 5 * (f.anchorY ?? 0), w, 5, 2, { fill: ACCENT });
    } else if (spec.type === 'slider') {
      roundedBox(c, x * s, y * s, f.width * s, Math.max(3, f.height * s), 2, { fill: rgba('#8A90A6') });
    }
    if (spec.children) drawList(spec.children, spec, x, y);
  };
  const drawList = (list, parent, ox, oy) => {
    const direction = parent?.fields.direction;
    if (direction === 'horizontal' || direction === 'vertical') {
      const flow = list.flatMap((spec) => Array(SKETCH_REPEAT[spec.type] ?? 1).fill(spec));
      let cx = 0;
      let cy = 0;
      let lineSize = 0;
      for (const spec of flow) {
        const w = spec.fields.width ?? 0;
        const h = spec.fields.height ?? 0;
        if (direction === 'horizontal') {
          if (cx > 0 && parent.fields.width && cx + w > parent.fields.width) {
            cx = 0;
            cy += lineSize + (parent.fields.gapY ?? 0);
            lineSize = 0;
          }
          drawOne(spec, ox + cx, oy + cy);
          cx += w + (parent.fields.gapX ?? 0);
          lineSize = Math.max(lineSize, h);
        } else {
          drawOne(spec, ox + cx, oy + cy);
          cy += h + (parent.fields.gapY ?? 0);
        }
      }
      return;
    }
    // Stored topmost first: draw from the last.
    for (const spec of [...list].reverse()) drawOne(spec, ox + (spec.fields.x ?? 0), oy + (spec.fields.y ?? 0));
  };
  drawList(specs, null, 0, 0);
  return c;
}

{
  const node = folder(state.layouts, 'layouts-folder:Default', 'Default');
  for (const [name, layoutType, isFragment, specs] of LAYOUTS) {
    const item = {
      id: layoutIds[name],
      type: 'layout',
      name,
      layoutType,
      layoutSchemaVersion: 2,
      ...(isFragment ? { isFragment: true } : {}),
      thumbnailFileId: addPicture(`layout-thumbnail:${name}`, 'jpeg', layoutThumbnail(specs, isFragment)),
      elements: elements(name, specs),
    };
    put(state.layouts, node, item);
  }
}

// Control
{
  const node = folder(state.controls, 'controls-folder:Default', 'Default');
  put(state.controls, node, {
    id: controlId,
    type: 'control',
    name: 'Default Control',
    keyboard: {
      space: on({ toggleDialogueUI: {} }),
      enter: on({ nextLine: {} }),
      ctrl: on({ startSkipMode: {} }),
    },
    keyup: { ctrl: on({ stopSkipMode: {} }) },
    elements: elements('Default Control', [
      el('rect', 'main', {
        x: 0,
        y: 0,
        width: 1920,
        height: 1080,
        click: on({ nextLine: {} }),
        rightClick: on(openMenu('options', 'story')),
        scrollUp: on({ rollbackByOffset: { offset: -1 } }),
        scrollDown: on({ nextLine: {} }),
      }),
    ]),
  });
}

// Scenes
{
  const node = folder(state.scenes, 'scenes-folder:Scenes', 'Scenes');
  const lines = (sceneName, actionsList) => {
    const coll = collection();
    actionsList.forEach((actions, i) => {
      const id = idFor(`line:${sceneName}:Section 1:${i + 1}`);
      coll.items[id] = { id, actions };
      coll.tree.push({ id });
    });
    return coll;
  };
  const scene = (name, position, actionsList) => {
    const sections = collection();
    const sid = sectionIds[name];
    sections.items[sid] = { id: sid, name: 'Section 1', lines: lines(name, actionsList) };
    sections.tree.push({ id: sid, children: [] });
    put(state.scenes, node, { id: sceneIds[name], type: 'scene', name, position, sections });
  };
  scene('Title', { x: 200, y: 200 }, [{ background: { resourceId: layoutIds.Title, resourceType: 'layout' } }]);
  scene('Prologue', { x: 450, y: 200 }, [
    {
      dialogue: { gui: { resourceId: layoutIds['Default ADV'] }, mode: 'adv' },
      control: { resourceId: controlId, resourceType: 'control' },
    },
    {},
    {},
    {},
    {},
  ]);
  state.story.initialSceneId = sceneIds.Title;
}

// File records, in the order the files were made
for (const f of files) {
  put(state.files, null, {
    id: f.id,
    type: f.type,
    mimeType: f.mimeType,
    size: f.bytes.length,
    sha256: createHash('sha256').update(f.bytes).digest('hex'),
  });
}

// ---------------------------------------------------------------------------
// Output

const filesDir = path.join(here, 'files');
mkdirSync(filesDir, { recursive: true });
const keep = new Set(['files.json', ...files.map((f) => f.id)]);
for (const name of readdirSync(filesDir)) if (!keep.has(name)) rmSync(path.join(filesDir, name));
for (const f of files) writeFileSync(path.join(filesDir, f.id), f.bytes);
writeFileSync(path.join(filesDir, 'files.json'), `${JSON.stringify({ files: files.map((f) => f.id) }, null, 2)}\n`);
writeFileSync(path.join(here, 'repository.json'), `${JSON.stringify(state, null, 2)}\n`);
console.log(`template: ${files.length} files, ${usedIds.size} ids`);
