// The resource-picking line action editors in headless Chromium, inside a
// real qmw-system-actions on a page the host serves itself (--serve-test),
// over a project made from the built-in template with two sounds added: one
// uploaded with its waveform file, one whose waveform file lacks amplitudes.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { filePart, makeWav } from './lib/mediaFixtures.js';
import { readUntil } from './lib/poll.js';
import { openFixtureSession } from './lib/fixtureSession.js';

let session;
let page;
before(async () => {
  session = await openFixtureSession({ name: 'resources', entry: 'tests/e2e/fixtures/scene-actions-resources/page.js', prefix: 'qz-picking' });
  page = session.page;
  const wav = filePart(makeWav(Array.from({ length: 4000 }, (_, i) => Math.sin(i / 9) * (i / 4000))), 'rain.wav', 'audio/wav');
  await page.evaluate(([projectPath, file]) => window.qa.start('pickingTale', projectPath, file), [session.projectPath, wav]);
});
after(() => session?.close());

const mount = (props) => page.evaluate((p) => { window.qa.mount(p); window.qa.log.length = 0; }, props);
const open = (mode) => page.evaluate((m) => window.qa.host.transformedHandlers.open({ mode: m }), mode);
const events = (type) => page.evaluate((t) => window.qa.events.filter((e) => e.type === t).map((e) => e.detail), type);
async function waitForEvents(type, n) {
  await page.waitForFunction(([t, count]) => window.qa.events.filter((e) => e.type === t).length >= count, [type, n]);
  return events(type);
}
const crumb = (scope, index) => page.locator(`${scope} tsln-breadcrumb #entry${index}`).first().click();
const segment = (scope, field, label) => page.locator(`${scope} tsln-segmented-control[data-field-name="${field}"] .segment`, { hasText: new RegExp(`^${label}$`) }).first().click();
const countOf = async (selector, n) => assert.equal(await readUntil(() => page.locator(selector).count(), (c) => c === n, 5000), n, selector);
const card = (scope, name) => page.locator(`${scope} [data-testid=sound-card]`, { hasText: name }).first();

test('screen: the blur switch shows its fields, each change previews, the submit is one key', async () => {
  await mount({ id: 'stageHost', actions: { screen: { opacity: 0.5 } }, showSelected: true });
  await open('screen');
  const scope = 'qmw-command-line-screen';
  await page.locator(`${scope} [data-field-name="opacity"]`).first().waitFor({ state: 'attached' });
  assert.equal(await page.locator(`${scope} [data-field-name="blurKernelSize"]`).count(), 0);
  await segment(scope, 'blur', 'Blur');
  await page.locator(`${scope} [data-field-name="blurKernelSize"]`).first().waitFor({ state: 'attached' });
  const previews = await waitForEvents('temporary-presentation-state-change', 1);
  assert.deepEqual(previews.at(-1).presentationState.screen.blur, { x: 6, y: 9, quality: 3, kernelSize: 9, repeatEdgePixels: true });
  await page.locator(`${scope} #submitButton`).click();
  const [change] = await waitForEvents('actions-change', 1);
  assert.deepEqual(change, { screen: { opacity: 0.5, blur: { x: 6, y: 9, quality: 3, kernelSize: 9, repeatEdgePixels: true } } });
});

test('BGM: gallery search, waveform cards, playing in the bar, "Remove", and the four keys submitted', async () => {
  await mount({ id: 'stageHost', actions: { bgm: { volume: 800, startDelayMs: 300 } }, showSelected: true });
  await open('bgm');
  const scope = 'qmw-command-line-bgm';
  await page.locator(`${scope} [data-testid=bgm-card]`, { hasText: 'Select BGM' }).waitFor();
  await page.locator(`${scope} [data-testid=bgm-card]`).click();
  await card(scope, 'Rain').waitFor();
  // The uploaded sound draws its waveform; the one without amplitudes stays blank.
  await card(scope, 'Rain').locator('tsln-waveform').waitFor({ state: 'attached' });
  assert.equal(await card(scope, 'Bell').locator('tsln-waveform').count(), 0);
  assert.equal(await card(scope, 'Bell').locator('qmw-waveform-visualizer').count(), 1);

  const search = page.locator(`${scope} [data-testid=gallery-search] input`).first();
  await search.fill('SOFT');
  await countOf(`${scope} [data-testid=sound-card]`, 1);
  await search.fill('.*');
  await countOf(`${scope} [data-testid=gallery-group]`, 0);
  await search.fill('');

  await card(scope, 'Rain').dblclick();
  await page.locator(`${scope} qmw-audio-player`).waitFor({ state: 'attached' });
  assert.equal(await card(scope, 'Rain').getAttribute('data-border'), 'pr');
  await page.locator(`${scope} #selectButton`).click();
  await page.locator(`${scope} [data-testid=bgm-card]`, { hasText: 'Rain' }).waitFor();

  await page.evaluate(() => window.qa.answerDropdown('Remove'));
  await page.locator(`${scope} [data-testid=bgm-card]`).click({ button: 'right' });
  await page.locator(`${scope} [data-testid=bgm-card]`, { hasText: 'Select BGM' }).waitFor();
  assert.deepEqual(await page.evaluate(() => window.qa.log.filter((e) => e.kind === 'dropdown')), [{ kind: 'dropdown', items: ['Remove'], place: 'bs' }]);

  await page.locator(`${scope} [data-testid=bgm-card]`).click();
  await card(scope, 'Rain').click();
  await page.locator(`${scope} #selectButton`).click();
  await page.locator(`${scope} #submitButton`).click();
  const [change] = await waitForEvents('actions-change', 1);
  assert.deepEqual(change, { bgm: { resourceId: 'rainSound', loop: true, volume: 80, startDelayMs: 300 } });
});

test('sound effects: leaving the gallery adds nothing; the same sound twice is written twice', async () => {
  await mount({ id: 'stageHost', actions: {}, showSelected: true });
  await open('sfx');
  const scope = 'qmw-command-line-sound-effects';
  await page.locator(`${scope} #addSound`).click();
  await card(scope, 'Rain').waitFor();
  await crumb(scope, 1);
  await page.locator(`${scope} #addSound`).waitFor();
  assert.equal(await page.locator(`${scope} [data-testid=sfx-row]`).count(), 0);
  for (let i = 0; i < 2; i++) {
    await page.locator(`${scope} #addSound`).click();
    await card(scope, 'Rain').click();
    await page.locator(`${scope} #selectButton`).click();
  }
  await countOf(`${scope} [data-testid=sfx-row]`, 2);
  await page.locator(`${scope} #submitButton`).click();
  const [change] = await waitForEvents('actions-change', 1);
  const items = change.sfx.items;
  assert.deepEqual(items.map(({ id, ...rest }) => rest), [{ resourceId: 'rainSound', volume: 75, loop: false }, { resourceId: 'rainSound', volume: 75, loop: false }]);
  assert.notEqual(items[0].id, items[1].id);

  // stored ids are any text (an imported project's "rain-1"): the rows draw, and their controls still answer
  await mount({ id: 'stageHost', actions: { sfx: { items: [{ id: 'rain-1', resourceId: 'rainSound', volume: 40, loop: false }] } }, showSelected: true });
  await page.evaluate(() => { window.qa.events.length = 0; });
  await open('sfx');
  await countOf(`${scope} [data-testid=sfx-row]`, 1);
  await page.locator(`${scope} #submitButton`).click();
  const [kept] = await waitForEvents('actions-change', 1);
  assert.deepEqual(kept.sfx.items, [{ id: 'rain-1', resourceId: 'rainSound', volume: 40, loop: false }]);
});

test('background: the layouts tab lists general layouts only; the preview carries the temporary choice; "Select" then submit', async () => {
  await mount({ id: 'stageHost', actions: {}, showSelected: true });
  await open('background');
  const scope = 'qmw-command-line-background';
  await page.locator(`${scope} [data-testid=background-card]`, { hasText: 'Select Background' }).click();
  // the explorer beside the cards names every row, each folder as its group of cards
  const rows = page.locator(`${scope} qmw-resource-gallery qmw-base-file-explorer [data-testid=explorer-row] .name`);
  await rows.first().waitFor();
  const names = await rows.allTextContents();
  const images = (await page.evaluate(() => window.qa.projectService.getRepositoryState())).images.items;
  const folders = Object.values(images).filter((i) => i.type === 'folder').map((f) => f.name);
  assert.ok(folders.length > 0 && names.every((n) => n.trim() !== ''), JSON.stringify(names));
  assert.deepEqual(folders.filter((f) => !names.includes(f)), [], 'every folder is a named row');
  await page.locator(`${scope} qmw-resource-gallery .tab[data-tab=layout]`).click();
  const cards = page.locator(`${scope} [data-testid=resource-card]`);
  await cards.first().waitFor();
  const ids = await cards.evaluateAll((els) => els.map((e) => e.dataset.id));
  const state = await page.evaluate(() => window.qa.projectService.getRepositoryState());
  const types = ids.map((id) => state.layouts.items[id]?.layoutType);
  assert.ok(types.length > 0 && types.every((t) => t === 'general'), JSON.stringify(types));
  await cards.first().click();
  const previews = await readUntil(() => events('temporary-presentation-state-change'),
    (list) => list.some((e) => e.presentationState?.background?.resourceId === ids[0]));
  assert.ok(previews.some((e) => e.presentationState?.background?.resourceId === ids[0]));
  await page.locator(`${scope} #selectButton`).click();
  await page.locator(`${scope} #submitButton`).click();
  const [change] = await waitForEvents('actions-change', 1);
  assert.deepEqual(change, { background: { resourceId: ids[0] } });
});

test('dialogue box: a custom speaker name is submitted; a mode without a layout disables "Submit"', async () => {
  await mount({ id: 'stageHost', actions: {}, showSelected: true });
  await open('dialogue');
  const scope = 'qmw-command-line-dialogue-box';
  await page.locator(`${scope} [data-field-name="mode"]`).first().waitFor({ state: 'attached' });
  const state = await page.evaluate(() => window.qa.projectService.getRepositoryState());
  const layouts = Object.values(state.layouts.items);
  const firstAdv = Object.keys(state.layouts.items).find((id) => state.layouts.items[id].layoutType === 'dialogue-adv');
  const hasNvl = layouts.some((l) => l.layoutType === 'dialogue-nvl');
  await segment(scope, 'customCharacterName', 'Yes');
  await page.locator(`${scope} [data-field-name="characterName"] input`).first().fill('Narrator');
  // a write elsewhere (the line's typed text) hands the editor fresh copies of its data: the typed name stays
  await page.locator(scope).first().evaluate((el) => {
    el.layouts = structuredClone(el.layouts);
    el.dialogue = { ...(el.dialogue ?? {}), content: [{ text: 'typed meanwhile' }] };
  });
  // a redraw from stored data (the line's write landing, a preview's state) hands it the stored dialogue,
  // which has no name yet: what the author chose and typed stays until Submit
  await page.locator(scope).first().evaluate((el, ui) => { el.dialogue = { mode: 'adv', ui: { resourceId: ui }, content: [{ text: 'stored' }] }; }, firstAdv);
  assert.equal(await page.locator(`${scope} [data-field-name="characterName"] input`).first().inputValue(), 'Narrator');
  await page.locator(`${scope} #submitButton`).click();
  const [change] = await waitForEvents('actions-change', 1);
  assert.deepEqual(change, { dialogue: { mode: 'adv', ui: { resourceId: firstAdv }, character: { name: 'Narrator' }, persistCharacter: false } });
  if (!hasNvl) {
    await mount({ id: 'stageHost', actions: {}, showSelected: true });
    await open('dialogue');
    await segment(scope, 'mode', 'NVL');
    const disabled = await readUntil(() => page.locator(`${scope} #submitButton`).first().evaluate((b) => b.hasAttribute('disabled')), (d) => d === true);
    assert.equal(disabled, true);
  }
});

const cardNames = (scope) => page.locator(`${scope} [data-testid=resource-card] .caption`).allTextContents();
const galleryTab = (scope, label) => page.locator(`${scope} qmw-resource-gallery .tab`, { hasText: label }).first();
const dropdowns = () => page.evaluate(() => window.qa.log.filter((e) => e.kind === 'dropdown').map((e) => e.items));
const previewed = (test) => readUntil(() => events('temporary-presentation-state-change'), (list) => list.some((e) => test(e.presentationState ?? {})), 5000)
  .then((list) => assert.ok(list.some((e) => test(e.presentationState ?? {})), JSON.stringify(list.at(-1))));
const LEFT = 'kdLoaLcZ3yvF';
const CENTER = 'Bv5CNt4WMdnR';

test('background: an image picked through the image tab, its full preview, then submitted', async () => {
  await mount({ id: 'stageHost', actions: {}, showSelected: true });
  await open('background');
  const scope = 'qmw-command-line-background';
  await page.locator(`${scope} [data-testid=background-card]`).click();
  const image = page.locator(`${scope} [data-testid=image-card]`).first();
  await image.waitFor();
  const id = await image.getAttribute('data-image-id');
  await image.click();
  await previewed((s) => s.background?.resourceId === id);
  await image.dblclick();
  await page.locator(`${scope} [data-testid=full-preview]`).click();
  await countOf(`${scope} [data-testid=full-preview]`, 0);
  await page.locator(`${scope} qmw-resource-gallery #selectButton`).click();
  await page.locator(`${scope} #submitButton`).click();
  const [change] = await waitForEvents('actions-change', 1);
  assert.deepEqual(change, { background: { resourceId: id } });
});

test('characters: added through the transform menu, sprites per tagged group, leaving drops the pending entry, row menus', async () => {
  await mount({ id: 'stageHost', actions: {}, showSelected: true, presentationState: { character: { items: [{ id: 'hero', transformId: LEFT }, { id: 'ghost', transformId: LEFT }] } } });
  await open('character');
  const scope = 'qmw-command-line-characters';
  await countOf(`${scope} [data-testid=character-row]`, 2);
  // The entry drawn last (on top) is listed first.
  assert.deepEqual(await page.locator(`${scope} [data-testid=character-name]`).allTextContents(), ['Unknown Character', 'Hero']);

  await page.evaluate(() => window.qa.answerDropdown('Bottom Center'));
  await page.locator(`${scope} #addCharacter`).click();
  await page.locator(`${scope} [data-testid=resource-card]`, { hasText: 'Hero' }).first().click();
  await galleryTab(scope, 'Face').waitFor();
  assert.deepEqual(await cardNames(scope), ['Standing']);
  await page.locator(`${scope} [data-testid=resource-card]`, { hasText: 'Standing' }).click();
  await previewed((s) => s.character?.items?.[2]?.sprites?.[0]?.resourceId === 'spriteBody');
  await galleryTab(scope, 'Face').click();
  await readUntil(() => cardNames(scope), (names) => names.length === 2);
  assert.deepEqual(await cardNames(scope), ['Smile', 'Frown']);
  await page.locator(`${scope} [data-testid=resource-card]`, { hasText: 'Smile' }).click();
  await page.locator(`${scope} qmw-resource-gallery #selectButton`).click();
  await countOf(`${scope} [data-testid=character-row]`, 3);

  // A character chosen, then sprite selection left through "Characters": no new entry.
  await page.evaluate(() => window.qa.answerDropdown('Bottom Center'));
  await page.locator(`${scope} #addCharacter`).click();
  await page.locator(`${scope} [data-testid=resource-card]`, { hasText: 'Hero' }).first().click();
  await galleryTab(scope, 'Face').waitFor();
  await crumb(scope, 1);
  await countOf(`${scope} [data-testid=character-row]`, 3);

  // The top row is the last entry: no "Move Up" there.
  await page.evaluate(() => window.qa.answerDropdown('Move Down'));
  await page.locator(`${scope} [data-testid=character-name]`).first().click({ button: 'right' });
  await readUntil(() => page.locator(`${scope} [data-testid=character-name]`).allTextContents(), (n) => n[0] === 'Unknown Character');
  assert.deepEqual((await dropdowns()).at(-1), ['Move Down', 'Delete']);
  await page.locator(`${scope} #submitButton`).click();
  const [change] = await waitForEvents('actions-change', 1);
  assert.deepEqual(change, {
    character: {
      items: [
        { id: 'hero', transformId: LEFT },
        { id: 'hero', transformId: CENTER, sprites: [{ id: 'body', resourceId: 'spriteBody' }, { id: 'face', resourceId: 'spriteSmile' }], spriteName: '' },
        { id: 'ghost', transformId: LEFT },
      ],
    },
  });
});

test('visuals: layers, moves within a layer only, "Add Visual" and the warning without a choice', async () => {
  const state = await page.evaluate(() => window.qa.projectService.getRepositoryState());
  const images = Object.keys(state.images.items).filter((k) => state.images.items[k].type === 'image');
  const items = [
    { id: 'v1', resourceId: images[0], resourceType: 'image', layer: 90 },
    { id: 'v2', resourceId: images[1], layer: 50 },
    { id: 'v3', resourceId: images[2], resourceType: 'image', layer: 40 },
    { id: 'v4', resourceId: 'gone', resourceType: 'image', layer: 50 },
  ];
  await mount({ id: 'stageHost', actions: {}, showSelected: true, presentationState: { visual: { items } } });
  await open('visual');
  const scope = 'qmw-command-line-visual';
  await countOf(`${scope} [data-testid=visual-row]`, 4);
  assert.deepEqual(await page.locator(`${scope} [data-testid=visual-layer] > .heading`).allTextContents(), ['Foreground', 'Behind Dialogue']);
  const captions = () => page.locator(`${scope} [data-testid=visual-card] .caption`).allTextContents();
  assert.equal((await captions())[1], 'Unknown Resource');

  // Alone in its layer: only "Delete"; the last of a layer: "Move Down" only.
  await page.locator(`${scope} [data-testid=visual-card]`).nth(0).click({ button: 'right' });
  await readUntil(dropdowns, (d) => d.length === 1);
  await page.evaluate(() => window.qa.answerDropdown('Move Down'));
  await page.locator(`${scope} [data-testid=visual-card]`).nth(1).click({ button: 'right' });
  await readUntil(captions, (c) => c[2] === 'Unknown Resource');
  assert.deepEqual(await dropdowns(), [['Delete'], ['Move Down', 'Delete']]);

  await page.locator(`${scope} #addVisual`).click();
  await page.locator(`${scope} #selectResourceButton`).click();
  await page.locator(`${scope} qmw-resource-gallery #selectButton`).click();
  await readUntil(() => page.evaluate(() => window.qa.log.filter((e) => e.kind === 'alert').length), (n) => n === 1);
  assert.deepEqual(await page.evaluate(() => window.qa.log.filter((e) => e.kind === 'alert').map(({ title, message }) => ({ title, message }))),
    [{ title: 'Warning', message: 'A resource is required.' }]);
  const first = page.locator(`${scope} [data-testid=resource-card]`).first();
  const picked = await first.getAttribute('data-id');
  await first.click();
  await previewed((s) => (s.visual?.items ?? []).some((i) => i.id === 'temporary-visual-preview-image' && i.resourceId === picked && i.layer === 50));
  await page.locator(`${scope} qmw-resource-gallery #selectButton`).click();
  await countOf(`${scope} [data-testid=visual-row]`, 5);
  await page.locator(`${scope} #submitButton`).click();
  const [change] = await waitForEvents('actions-change', 1);
  const written = change.visual.items;
  assert.deepEqual(written.slice(0, 4).map((i) => [i.id, i.layer, i.resourceType]), [['v1', 90, 'image'], ['v2', 50, 'image'], ['v4', 50, 'image'], ['v3', 50, 'image']]);
  assert.match(written[4].id, /^visual-/);
  assert.deepEqual({ ...written[4], id: 'new' }, { id: 'new', resourceId: picked, resourceType: 'image', transformId: LEFT, layer: 50 });
});

test('dialogue box: a sprite picked through character and sprite selection; a breadcrumb exit keeps nothing; NVL takes an NVL layout', async () => {
  await mount({ id: 'stageHost', actions: {}, showSelected: true });
  await open('dialogue');
  const scope = 'qmw-command-line-dialogue-box';
  const state = await page.evaluate(() => window.qa.projectService.getRepositoryState());
  const nvl = Object.keys(state.layouts.items).find((id) => state.layouts.items[id].layoutType === 'dialogue-nvl');
  await page.locator(`${scope} [data-testid=dialogue-sprite-name]`, { hasText: 'No Character' }).waitFor();
  await page.locator(`${scope} [data-testid=dialogue-sprite-box]`).click();
  await page.locator(`${scope} [data-testid=resource-card]`, { hasText: 'Hero' }).first().click();
  await galleryTab(scope, 'Face').waitFor();
  assert.deepEqual(await cardNames(scope), ['Standing']);
  await page.locator(`${scope} [data-testid=resource-card]`, { hasText: 'Standing' }).click();
  await previewed((s) => s.dialogue?.character?.sprite?.items?.[0]?.resourceId === 'spriteBody');
  await page.locator(`${scope} qmw-resource-gallery #selectButton`).click();
  await page.locator(`${scope} [data-testid=dialogue-sprite-name]`, { hasText: 'Hero' }).waitFor();

  await page.locator(`${scope} .groupBox`, { hasText: 'Face' }).click();
  await page.locator(`${scope} [data-testid=resource-card]`, { hasText: 'Smile' }).click();
  await crumb(scope, 1);
  await page.locator(`${scope} [data-testid=dialogue-sprite-name]`, { hasText: 'Hero' }).waitFor();
  await segment(scope, 'mode', 'NVL');
  await previewed((s) => s.dialogue?.mode === 'nvl');
  await page.locator(`${scope} #submitButton`).click();
  const [change] = await waitForEvents('actions-change', 1);
  assert.deepEqual(change, {
    dialogue: { mode: 'nvl', ui: { resourceId: nvl }, character: { sprite: { transformId: LEFT, items: [{ id: 'body', resourceId: 'spriteBody' }] } }, persistCharacter: false },
  });
});
