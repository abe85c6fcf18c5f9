// The scene editor preview in headless Chromium on a page the host serves
// itself (--serve-test --test-pages), with a project made from the built-in
// template, the real graphics service and engine: the canvas follows edits 50 ms
// after they stop, a click on the preview moves the selection to the line the
// engine reaches, a line with a section transition is shown in place, muted
// previews decode and play no audio, the editor preview comes back after the
// full preview, and a canvas that never mounts is reported.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import pixelmatch from 'pixelmatch';
import { PNG } from 'pngjs';
import { openHostPage } from './lib/fixtureSession.js';
import { makeWav } from './lib/mediaFixtures.js';
import { readUntil } from './lib/poll.js';

const PROLOGUE = 's2ZCvYbVSVEH';

let session;
let projectPath;
let host;
let page;
let prologue;

before(async () => {
  session = await openHostPage({
    name: 'scenePreview', entry: 'tests/e2e/fixtures/scene-preview/scene-preview-page.js', build: { sourcemap: false }, prefix: 'qz-scene-preview',
    onPage: (p) => {
      p.on('pageerror', (e) => console.error('page error:', e));
      return p.setViewportSize({ width: 800, height: 600 });
    },
  });
  ({ host, page } = session);
  projectPath = path.join(session.granted.dir, 'Preview tale');
  const { scenes } = await page.evaluate((p) => window.scenePreview.setUp({ projectId: 'previewTale', projectPath: p, resolution: { width: 960, height: 540 } }), projectPath);
  const scene = scenes[PROLOGUE];
  const sectionId = scene.initialSectionId;
  prologue = { sceneId: PROLOGUE, sectionId, lineIds: scene.sections[sectionId].lines.map((l) => l.id) };
});

after(async () => {
  await page?.evaluate(() => window.scenePreview.unmount()).catch(() => {});
  await session?.close();
});

const log = () => page.evaluate(() => structuredClone(window.scenePreview.log));
const selection = () => page.evaluate(() => window.scenePreview.state().lineId);
const shot = async () => PNG.sync.read(await page.locator('qmw-scene-editor-preview-canvas #previewBox').screenshot());
const differing = (a, b) => pixelmatch(a.data, b.data, null, a.width, a.height, { threshold: 0.1 });
const say = (text) => ({ dialogue: { mode: 'adv', ui: { resourceId: 'uZJXyWr52c8Q' }, content: [{ text }] } });
/** Waits for the paint count to pass `count`, then for the renders to settle. */
async function paintedAfter(count) {
  const l = await readUntil(log, (v) => v.paints.length > count, 10000);
  assert.ok(l.paints.length > count, 'the preview painted');
  await page.evaluate(() => window.scenePreview.whenIdle());
  return l;
}

test('the preview starts at the line and repaints once, 50 ms after edits stop; typed text is shown as typed', async () => {
  const started = await page.evaluate((s) => window.scenePreview.mount({ ...s, lineId: s.lineIds[0], aspect: '960 / 540' }), prologue);
  assert.equal(started, true, JSON.stringify(await page.evaluate(() => window.scenePreview.logged)));
  const box = await page.evaluate(() => {
    const el = document.querySelector('qmw-scene-editor-preview-canvas');
    const root = el.getCanvasRoot();
    return { height: Math.round(el.shadowRoot.querySelector('#previewBox').getBoundingClientRect().height), canvas: root.querySelector('canvas') !== null, inShadow: root.getRootNode() === el.shadowRoot };
  });
  assert.deepEqual(box, { height: 270, canvas: true, inShadow: true });
  // a second paint follows the start by itself, a second later
  let l = await readUntil(log, (v) => v.renderRequests.length > 0, 5000);
  assert.deepEqual(l.renderRequests.map((r) => r.payload), [{}]);
  await page.waitForTimeout(100);
  await page.evaluate(() => window.scenePreview.whenIdle());
  l = await log();
  assert.equal(l.paints.length, 2);
  assert.deepEqual(l.reports[0], { sectionId: prologue.sectionId, lineId: prologue.lineIds[0] });
  assert.equal(l.paints.at(-1).skipAnimations, true);
  const empty = await shot();

  // three keystrokes 20 ms apart: one paint, no sooner than 50 ms after the last
  const painted = l.paints.length;
  const lastEdit = await page.evaluate(async ({ lineId, texts }) => {
    let at = 0;
    for (const text of texts) {
      window.scenePreview.editLine(lineId, { dialogue: { mode: 'adv', ui: { resourceId: 'uZJXyWr52c8Q' }, content: [{ text }] } });
      at = performance.now();
      await new Promise((resolve) => { setTimeout(resolve, 20); });
    }
    return at;
  }, { lineId: prologue.lineIds[0], texts: ['H', 'He', 'Hello there, preview'] });
  l = await paintedAfter(painted);
  await page.waitForTimeout(200);
  l = await log();
  const fresh = l.paints.slice(painted);
  assert.equal(fresh.length, 1, JSON.stringify(fresh));
  assert.ok(fresh[0].at >= lastEdit + 50, `painted ${fresh[0].at - lastEdit} ms after the last edit`);
  const typed = await shot();
  assert.ok(differing(empty, typed) > 200, 'the typed line shows on the canvas');
  assert.ok((await page.evaluate(() => window.scenePreview.engineView().text)).includes('Hello there, preview'));

  await page.evaluate(({ lineId, actions }) => window.scenePreview.editLine(lineId, actions), { lineId: prologue.lineIds[0], actions: say('${1+1} #{x}') });
  await paintedAfter(fresh.length + painted);
  const view = await page.evaluate(() => window.scenePreview.engineView().text);
  assert.ok(view.includes('"text":"${1+1} #{x}"'), view.slice(0, 400));
});

test('a click on the preview moves the selection to the line the engine reaches; a report without input is ignored', async () => {
  const [first, second] = prologue.lineIds;
  // a speaker name and a choice that look like template syntax are previewed as typed, and the story goes on past them
  const first_ = say('${1+1} #{x}');
  first_.dialogue.character = { name: 'Agent #{7}' };
  await page.evaluate(({ lineId, actions }) => window.scenePreview.editLine(lineId, actions), { lineId: first, actions: first_ });
  await paintedAfter((await log()).paints.length);
  const second_ = { ...say('The second line'), choice: { resourceId: '8tAUiA4JKC41', items: [{ content: 'Use key #{1}', events: { click: { actions: { nextLine: {} } } } }] } };
  await page.evaluate(({ lineId, actions }) => window.scenePreview.editLine(lineId, actions), { lineId: second, actions: second_ });
  await paintedAfter((await log()).paints.length);
  assert.equal(await selection(), first);

  // the engine's report alone does not move the selection
  await page.evaluate(({ sectionId, lineId }) => window.scenePreview.env().subject.dispatch('sceneEditor.runtimeCurrentLineChanged', { sectionId, lineId }), { sectionId: prologue.sectionId, lineId: second });
  await page.waitForTimeout(100);
  assert.equal(await selection(), first);

  const canvas = page.locator('qmw-scene-editor-preview-canvas #previewBox');
  let now = first;
  for (let i = 0; i < 3 && now === first; i++) {
    await canvas.click({ position: { x: 240, y: 135 } });
    now = await readUntil(selection, (v) => v !== first, 1000);
  }
  assert.equal(now, second);
  const l = await log();
  assert.deepEqual(l.reports.at(-1), { sectionId: prologue.sectionId, lineId: second });
  const shown = await page.evaluate(() => window.scenePreview.engineView().text);
  assert.ok(shown.includes('The second line'));
  assert.ok(shown.includes('Use key #{1}'), shown.slice(0, 400));
});

test('a line with a section transition is previewed in place', async () => {
  const [first] = prologue.lineIds;
  await page.evaluate(({ sceneId, sectionId }) => {
    const { projectData } = window.scenePreview.env();
    projectData.story.scenes[sceneId].sections.elsewhere = { name: 'Elsewhere', lines: [{ id: 'far1', actions: { dialogue: { mode: 'adv', ui: { resourceId: 'uZJXyWr52c8Q' }, content: [{ text: 'Far away' }] } } }], initialLineId: 'far1' };
    void sectionId;
  }, prologue);
  await page.evaluate((lineId) => window.scenePreview.select(lineId), first);
  await paintedAfter((await log()).paints.length);
  const plain = await shot();

  const before = (await log()).paints.length;
  await page.evaluate(({ lineId, actions }) => window.scenePreview.editLine(lineId, actions), { lineId: first, actions: { sectionTransition: { sectionId: 'elsewhere' } } });
  const l = await paintedAfter(before);
  assert.deepEqual(l.reports.at(-1), { sectionId: prologue.sectionId, lineId: first });
  const text = await page.evaluate(() => window.scenePreview.engineView().text);
  assert.ok(!text.includes('Far away'), 'the target section is not shown');
  const inPlace = await shot();
  assert.ok(differing(plain, inPlace) < 50, `the line looks as it does without the transition (${differing(plain, inPlace)})`);
  // the page's own data keeps the transition
  const kept = await page.evaluate(({ sceneId, sectionId, lineId }) => window.scenePreview.env().projectData.story.scenes[sceneId].sections[sectionId].lines.find((x) => x.id === lineId).actions.sectionTransition, { ...prologue, lineId: first });
  assert.deepEqual(kept, { sectionId: 'elsewhere' });
});

test('a muted preview decodes and plays no audio; unmuted it plays the line music', async () => {
  writeFileSync(path.join(projectPath, 'files', 'toneWav'), makeWav(Array.from({ length: 4000 }, (_, i) => Math.sin(i / 5) * 0.5)));
  const [, second] = prologue.lineIds;
  await page.evaluate(({ lineId }) => {
    const sp = window.scenePreview;
    sp.env().projectData.resources.sounds.toneSound = { fileId: 'toneWav', fileType: 'audio/wav', name: 'Tone' };
    sp.state().muted = true;
    sp.log.ensureAudio = 0;
    sp.audioStarts.length = 0;
    sp.editLine(lineId, { bgm: { resourceId: 'toneSound' }, sectionTransition: undefined });
  }, { lineId: second });
  await page.evaluate((lineId) => window.scenePreview.select(lineId), second);
  let l = await paintedAfter((await log()).paints.length);
  await page.waitForTimeout(500);
  l = await log();
  assert.equal(l.paints.at(-1).skipAudio, true);
  assert.equal(l.ensureAudio, 0, 'nothing decoded');
  assert.deepEqual(await page.evaluate(() => window.scenePreview.audioStarts), []);

  await page.evaluate(() => {
    window.scenePreview.state().muted = false;
    window.scenePreview.env().subject.dispatch('sceneEditor.renderCanvas', {});
  });
  await paintedAfter(l.paints.length);
  const starts = await readUntil(() => page.evaluate(() => window.scenePreview.audioStarts), (v) => v.length > 0, 5000);
  assert.ok(starts.length >= 1, 'the music plays when not muted');
  assert.ok((await log()).ensureAudio >= 1);
});

test('the full preview takes the service; closing it brings the editor preview back on its canvas', async () => {
  await page.evaluate(() => { window.scenePreview.state().muted = true; });
  await page.evaluate(() => window.scenePreview.env().subject.dispatch('sceneEditor.renderCanvas', {}));
  await paintedAfter((await log()).paints.length);
  const before = await shot();
  await page.evaluate(() => window.scenePreview.openFull());
  await page.waitForFunction(() => document.querySelector('qmw-vn-preview')?.shadowRoot?.querySelector('#previewSurface')?.getAttribute('data-preview-ready') === 'true', null, { timeout: 30000 });
  const painted = (await log()).paints.length;
  await page.evaluate(() => window.scenePreview.env().subject.dispatch('sceneEditor.renderCanvas', {}));
  await page.waitForTimeout(200);
  assert.equal((await log()).paints.length, painted, 'no editor repaint under the full preview');

  assert.equal(await page.evaluate(() => window.scenePreview.closeFull()), true);
  const back = await page.evaluate(() => ({
    canvas: document.querySelector('qmw-scene-editor-preview-canvas').getCanvasRoot().querySelector('canvas') !== null,
    full: document.querySelector('qmw-vn-preview') !== null,
  }));
  assert.deepEqual(back, { canvas: true, full: false });
  await page.waitForTimeout(100);
  assert.ok(differing(before, await shot()) < 50, 'the same picture as before the full preview');
});

test('a canvas that never mounts is logged and alerted; a later mount works', async () => {
  const started = await page.evaluate(async (s) => {
    await window.scenePreview.unmount();
    window.scenePreview.log.alerts.length = 0;
    return window.scenePreview.mount({ ...s, lineId: s.lineIds[0], detached: true });
  }, prologue);
  assert.equal(started, false);
  assert.deepEqual((await log()).alerts, [{ title: 'Error', message: 'Scene editor canvas failed to mount' }]);
  const logged = await page.evaluate(() => window.scenePreview.logged.map((e) => e[1]));
  assert.ok(logged.some((m) => m.startsWith('[sceneEditor] Failed to start scene preview')), logged.join('\n'));
  const again = await page.evaluate(async (s) => {
    await window.scenePreview.unmount();
    return window.scenePreview.mount({ ...s, lineId: s.lineIds[0] });
  }, prologue);
  assert.equal(again, true);
});
