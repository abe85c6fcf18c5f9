// Typing on the scene editor page in headless Chromium over `--serve-test`,
// on a project created from the default template with two generated scenes:
// one whose section is empty (the baseline) and one of 5,000 lines. Each key,
// 30 ms apart, is timed from its dispatch to the next frame; then the preview's
// repaint after typing stops (the "render-canvas.complete" entry of the
// performance log, from the last key). Target: at most 2x, same run.
// QZ_BENCH_PROFILE=<file> also writes a CPU profile of the long scene's typing.
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { startServeTest, tempDir } from '../tests/e2e/lib/host.js';
import { launchChromium } from '../tests/e2e/lib/chromium.js';

const LINES = 5000;
const KEYS = 60;
const config = tempDir('qz-bench-scene-config-');
const folders = tempDir('qz-bench-scene-folders-');
const tale = path.join(folders.dir, 'tale');
mkdirSync(tale);
const host = await startServeTest({ configDir: config.dir, args: ['--test-hooks', '--test-dialog-answer', tale] });
const browser = await launchChromium();
const page = browser.page;
page.on('pageerror', (e) => console.error('page error:', e.message));
const appPage = (tag) => `document.querySelector('qmw-app').shadowRoot.querySelector('${tag}')`;

try {
  await page.goto(host.url);
  await page.locator('[data-testid="create-project-button"]').first().click();
  await page.locator('tsln-input[data-field-name="name"] input').first().fill('Bench Tale');
  await page.locator('[data-testid="project-path-browse"]').first().click();
  await page.waitForFunction(`${appPage('qmw-projects')}.shadowRoot.querySelector('qmw-project-create-dialog')?.store.getState().projectPath.endsWith('/tale')`);
  await page.locator('[data-testid="create-project-submit"]').first().click();
  await page.locator('[data-testid="project-row"]').first().click();
  await page.waitForFunction(() => location.pathname === '/project' && new URLSearchParams(location.search).get('p'));
  const projectId = new URL(page.url()).searchParams.get('p');
  await page.waitForFunction(`${appPage('qmw-project')}?.shadowRoot?.querySelector('[data-testid="project-title"]')?.textContent === 'Bench Tale'`);

  // the generated scenes, written through the project's own commands
  const scenes = await page.evaluate(async ({ lines, tag }) => {
    const el = document.querySelector('qmw-app').shadowRoot.querySelector(tag);
    const ps = el[Symbol.for('tslnElementFields')].deps.projectService;
    const made = {};
    for (const [name, count] of [['Empty', 0], ['Long', lines]]) {
      const sceneId = `bench${name}`;
      await ps.createSceneItem({ sceneId, data: { type: 'scene', name }, position: 'last' });
      await ps.createSectionItem({ sceneId, sectionId: `${sceneId}S`, position: 'last', data: { name: 'Main' } });
      const all = Array.from({ length: Math.max(count, 1) }, (_, i) => ({ lineId: `${sceneId}L${i}`, data: { actions: { dialogue: { content: [{ text: count ? `Line ${i} of the long scene.` : '' }] } } } }));
      for (let i = 0; i < all.length; i += 500) await ps.createLineItem({ sectionId: `${sceneId}S`, lines: all.slice(i, i + 500), position: 'last' });
      made[name] = { sceneId, lineId: all[Math.floor(all.length / 2)].lineId };
    }
    return made;
  }, { lines: LINES, tag: 'qmw-project' });

  async function measure({ sceneId, lineId }, { profile } = {}) {
    const params = new URLSearchParams({ p: projectId, s: sceneId, lineId, token: host.token });
    await page.goto(`${host.origin}/project/scene-editor?${params}`);
    await page.waitForFunction((tag) => {
      // the app may not have its shadow root yet right after the navigation
      const el = document.querySelector('qmw-app')?.shadowRoot?.querySelector(tag);
      return el?.store.getState().isScenePageLoading === false;
    }, 'qmw-scene-editor-lexical', { timeout: 120000 });
    await page.evaluate(({ tag, id }) => {
      const el = document.querySelector('qmw-app').shadowRoot.querySelector(tag);
      const raw = el.shadowRoot.querySelector('qmw-scene-document-editor-lexical').shadowRoot.querySelector('qmw-lexical-scene-document-editor');
      window.__QMW_DEBUG_SCENE_EDITOR_PERF__ = true;
      window.__benchKeys = [];
      window.__benchRepaints = [];
      const log = console.log.bind(console);
      console.log = (label, entry, ...rest) => {
        if (label === '[qmw.debug.scene-editor-perf]' && entry?.event === 'render-canvas.complete') window.__benchRepaints.push(performance.now());
        else log(label, entry, ...rest);
      };
      window.addEventListener('keydown', () => {
        const t0 = performance.now();
        requestAnimationFrame(() => window.__benchKeys.push(performance.now() - t0));
      }, true);
      raw.focusLine(id, -1);
    }, { tag: 'qmw-scene-editor-lexical', id: lineId });
    await page.waitForTimeout(1500); // the preview's start-up repaint passes
    const cdp = profile ? await browser.context.newCDPSession(page) : null;
    if (cdp) {
      await cdp.send('Profiler.enable');
      await cdp.send('Profiler.setSamplingInterval', { interval: 100 });
      await cdp.send('Profiler.start');
    }
    for (let i = 0; i < KEYS; i += 1) {
      await page.keyboard.type(String.fromCharCode(97 + (i % 26)));
      await page.waitForTimeout(30);
    }
    const lastKeyAt = await page.evaluate(() => performance.now());
    await page.waitForFunction((t) => window.__benchRepaints.some((at) => at > t), lastKeyAt, { timeout: 30000 }).catch(() => {});
    if (cdp) {
      const { profile: data } = await cdp.send('Profiler.stop');
      writeFileSync(profile, JSON.stringify(data));
      await cdp.detach();
    }
    return page.evaluate((t) => {
      const keys = window.__benchKeys.slice(5).sort((a, b) => a - b);
      const repaint = window.__benchRepaints.find((at) => at > t);
      return { median: keys[Math.floor(keys.length / 2)], mean: keys.reduce((a, b) => a + b, 0) / keys.length, repaint: repaint === undefined ? NaN : repaint - t };
    }, lastKeyAt);
  }

  const small = await measure(scenes.Empty);
  const large = await measure(scenes.Long, { profile: process.env.QZ_BENCH_PROFILE });
  const f = (x) => `${x.toFixed(2)} ms`;
  console.log(`empty scene:       key to next frame median ${f(small.median)}, mean ${f(small.mean)}; repaint after the last key ${f(small.repaint)}`);
  console.log(`${LINES.toLocaleString('en')}-line scene: key to next frame median ${f(large.median)}, mean ${f(large.mean)}; repaint after the last key ${f(large.repaint)}`);
  console.log(`ratio ${LINES}/empty: key to next frame ${(large.median / small.median).toFixed(2)} (target at most 2), repaint ${(large.repaint / small.repaint).toFixed(2)}`);
} finally {
  await browser.close();
  await host.close();
  folders.remove();
  config.remove();
}
