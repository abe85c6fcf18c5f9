// Typing on the scene editor page in headless Chromium over `--serve-test`,
// on a project created from the default template with two generated scenes:
// one whose section is empty (the baseline) and one of 5,000 lines. Each key,
// 30 ms apart, is timed from its dispatch to the next frame (the scripts of the
// key and of that frame) and to the end of that frame (its style, layout and
// paint too); then the preview's repaint after typing stops: the first
// "render-canvas.complete" entry of the performance log whose render began after
// the last key was handled, timed from that key's dispatch. Both times are taken
// in the page: a clock read from the bench after the last key waits for the
// page's main thread, and in a long scene the last key's repaint is over by then.
// Target: at most 2x each, same run.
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
      window.__benchFrames = [];
      window.__benchKeyDowns = [];
      window.__benchKeyUps = [];
      window.__benchRepaints = [];
      const log = console.log.bind(console);
      console.log = (label, entry, ...rest) => {
        if (label === '[qmw.debug.scene-editor-perf]' && entry?.event === 'render-canvas.complete') {
          const at = performance.now();
          window.__benchRepaints.push({ at, startedAt: at - (entry.durationMs ?? 0) });
        } else log(label, entry, ...rest);
      };
      window.addEventListener('keydown', () => {
        const t0 = performance.now();
        window.__benchKeyDowns.push(t0);
        requestAnimationFrame(() => {
          window.__benchKeys.push(performance.now() - t0);
          // a task posted from the frame's callbacks runs once the frame's rendering is done
          const channel = new MessageChannel();
          channel.port1.onmessage = () => window.__benchFrames.push(performance.now() - t0);
          channel.port2.postMessage(0);
        });
      }, true);
      window.addEventListener('keyup', () => window.__benchKeyUps.push(performance.now()), true);
      // the first repaint whose render began after the last key was handled
      window.__benchRepaintAfterLastKey = () => window.__benchRepaints.find((r) => r.startedAt >= window.__benchKeyUps.at(-1));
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
    await page.waitForFunction(() => window.__benchRepaintAfterLastKey() !== undefined, undefined, { timeout: 30000 }).catch(() => {});
    if (cdp) {
      const { profile: data } = await cdp.send('Profiler.stop');
      writeFileSync(profile, JSON.stringify(data));
      await cdp.detach();
    }
    return page.evaluate(() => {
      const repainted = window.__benchRepaintAfterLastKey();
      const sorted = (list) => list.slice(5).sort((a, b) => a - b);
      const median = (list) => list[Math.floor(list.length / 2)];
      const mean = (list) => list.reduce((a, b) => a + b, 0) / list.length;
      const keys = sorted(window.__benchKeys);
      const frames = sorted(window.__benchFrames);
      const downs = window.__benchKeyDowns;
      return {
        median: median(keys), mean: mean(keys), frameMedian: median(frames), frameMean: mean(frames),
        keyGap: (downs.at(-1) - downs[0]) / (downs.length - 1),
        repaint: repainted === undefined ? NaN : repainted.at - downs.at(-1),
      };
    });
  }

  const small = await measure(scenes.Empty);
  const large = await measure(scenes.Long, { profile: process.env.QZ_BENCH_PROFILE });
  const f = (x) => `${x.toFixed(2)} ms`;
  const line = (name, m) => `${name} key to next frame median ${f(m.median)}, mean ${f(m.mean)}; to the end of that frame median ${f(m.frameMedian)}, mean ${f(m.frameMean)}; one key every ${f(m.keyGap)}; repaint after the last key ${f(m.repaint)}`;
  console.log(line('empty scene:      ', small));
  console.log(line(`${LINES.toLocaleString('en')}-line scene:`, large));
  console.log(`ratio ${LINES}/empty: key to next frame ${(large.median / small.median).toFixed(2)} (target at most 2), to the end of that frame ${(large.frameMedian / small.frameMedian).toFixed(2)} (target at most 2), repaint ${(large.repaint / small.repaint).toFixed(2)} (target at most 2)`);
} finally {
  await browser.close();
  await host.close();
  folders.remove();
  config.remove();
}
