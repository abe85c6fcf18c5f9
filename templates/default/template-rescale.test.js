// A project created at another size gets the template rescaled: positions and
// sizes by the width and height ratios, font sizes by the smaller one.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { normalizeRepositoryState, rescaleRepositoryToResolution } from '../../web/project/model/index.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const text = readFileSync(path.join(here, 'repository.json'), 'utf8');
const template = () => JSON.parse(text);

const byName = (coll, type) => Object.fromEntries(Object.values(coll.items).filter((i) => i.type === type).map((i) => [i.name, i]));
const elementByName = (owner, name) => Object.values(owner.elements.items).find((e) => e.name === name);

test('rescaled to 1280 x 720, transforms, text styles and elements follow; the template stays as it was', () => {
  const source = normalizeRepositoryState(template());
  const scaled = rescaleRepositoryToResolution(source, { width: 1280, height: 720 });
  assert.deepEqual(scaled.project, { resolution: { width: 1280, height: 720 } });
  assert.deepEqual(source, normalizeRepositoryState(template()), 'the input is not changed');

  const transforms = byName(scaled.transforms, 'transform');
  assert.deepEqual(
    ['Bottom Left', 'Bottom Center', 'Bottom Right', 'Center Center'].map((n) => [transforms[n].x, transforms[n].y, transforms[n].anchorX, transforms[n].anchorY]),
    [[200, 720, 0.5, 1], [640, 720, 0.5, 1], [1080, 720, 0.5, 1], [640, 360, 0.5, 0.5]],
  );

  const styles = byName(scaled.textStyles, 'textStyle');
  const sizes = Object.fromEntries(Object.entries(styles).map(([n, s]) => [n, [s.fontSize, s.strokeWidth, s.lineHeight]]));
  assert.deepEqual(sizes, {
    Default: [16, 3, 1.2],
    'Default Hover Yellow': [16, 3, 1.5],
    'Dialogue Character Name': [32, 3, 1.5],
    'Dialogue Content': [24, 3, 1.5],
    'Menu Item': [24, 3, 1.5],
    'Menu Item Selected': [24, 3, 1.5],
    'Menu Item Active': [24, 3, 1.5],
    Title: [39, 3, 1.5],
  });

  const layouts = byName(scaled.layouts, 'layout');
  const box = elementByName(layouts['Default ADV'], 'Dialogue Box');
  assert.deepEqual([box.x, box.y, box.width, box.height, box.aspectRatioLock], [0, 507, 1280, 213, 6]);
  const content = elementByName(layouts['Default ADV'], 'Dialogue Content');
  assert.deepEqual(content.textStyle, { align: 'left', wordWrapWidth: 1013 });
  const slots = elementByName(layouts.Save, 'Slots');
  assert.deepEqual([slots.x, slots.width, slots.gapX, slots.gapY], [347, 867, 33, 40]);
  const [main] = Object.values(byName(scaled.controls, 'control')['Default Control'].elements.items);
  assert.deepEqual([main.x, main.y, main.width, main.height], [0, 0, 1280, 720]);

  // Pictures keep their sizes: only the document's layout numbers move.
  assert.deepEqual(scaled.images, source.images);
  assert.deepEqual(scaled.files, source.files);
});
