// The real window under a private Xvfb display, driven by WebKitWebDriver
// (selenium-webdriver as the client). The driver starts `quillmere
// --automation` itself; the host hands its main web view to the session.
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, readFileSync } from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { after } from 'node:test';
import { Builder } from 'selenium-webdriver';
import { executable, tempDir } from './host.js';

/** Starts Xvfb on a free display (it reports the number through -displayfd). */
export function startXvfb() {
  return new Promise((resolve, reject) => {
    const child = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'], {
      stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
    });
    let out = '';
    child.stdio[3].on('data', (d) => {
      out += d;
      if (out.includes('\n')) resolve({ display: `:${out.trim()}`, child, close: () => stop(child) });
    });
    child.on('exit', (code) => reject(new Error(`Xvfb exited with ${code}`)));
  });
}

function stop(child) {
  return new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) return resolve();
    child.once('exit', () => resolve());
    child.kill('SIGTERM');
  });
}

function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.once('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

async function waitForDriver(url, child) {
  for (let i = 0; i < 400; i++) {
    if (child.exitCode !== null) throw new Error('WebKitWebDriver exited');
    try {
      const r = await fetch(`${url}/status`);
      if (r.ok) return;
    } catch { /* not listening yet */ }
    await new Promise((r) => setTimeout(r, 25));
  }
  throw new Error('WebKitWebDriver did not start');
}

/**
 * Opens the real window. Returns the selenium driver and a close() that ends
 * the session, the driver and the display.
 * @param {{ args?: string[], configDir?: string, env?: Record<string,string>, browser?: { name: string, binary: string, args: string[] } }} [o]
 *   extra host arguments; a configuration folder to reuse (kept on close) instead of a fresh one;
 *   `env`: extra environment of the driver and so of the host (a test keyring's bus);
 *   `browser`: another WebKitGTK program to drive in place of the host (MiniBrowser)
 */
export async function openWindow(o = {}) {
  const xvfb = await startXvfb();
  const config = o.configDir ? { dir: o.configDir, remove() {} } : tempDir('qz-config-');
  const port = await freePort();
  const env = { ...process.env, ...(o.env ?? {}), DISPLAY: xvfb.display };
  delete env.WAYLAND_DISPLAY;
  const driverProc = spawn('/usr/bin/WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
    stdio: ['ignore', 'ignore', 'pipe'],
    env,
  });
  let driverLog = '';
  driverProc.stderr.on('data', (d) => { driverLog += d; });
  const url = `http://127.0.0.1:${port}`;
  let driver;
  try {
    await waitForDriver(url, driverProc);
    driver = await new Builder()
      .usingServer(url)
      .forBrowser(o.browser?.name ?? 'Quillmere Ziroruv')
      .withCapabilities({
        browserName: o.browser?.name ?? 'Quillmere Ziroruv',
        'webkitgtk:browserOptions': o.browser
          ? { binary: o.browser.binary, args: o.browser.args }
          : { binary: executable(), args: ['--automation', '--config-dir', config.dir, ...(o.args ?? [])] },
      })
      .build();
  } catch (err) {
    await stop(driverProc);
    await xvfb.close();
    config.remove();
    throw new Error(`${err.message}\n${driverLog}`);
  }
  return {
    driver,
    display: xvfb.display,
    configDir: config.dir,
    async close() {
      try {
        await driver.quit();
      } catch { /* the application may already have ended */ }
      await stop(driverProc);
      await xvfb.close();
      config.remove();
    },
  };
}

/**
 * The URLs the opener handed on so far (with --test-hooks it logs them in the
 * window's data folder instead of starting a program).
 * @param {{ configDir: string }} win
 * @returns {string[]}
 */
export function openedUrls(win) {
  const log = path.join(win.configDir, 'opened-urls.log');
  return existsSync(log) ? readFileSync(log, 'utf8').split('\n').filter(Boolean) : [];
}

/** Script text: the shadow-root node of the editor's page element `tag` matching `selector`, or null. */
export const pageNodeScript = (tag, selector) => `(() => {
  const page = document.querySelector('qmw-app')?.shadowRoot?.querySelector(${JSON.stringify(tag)});
  return page?.shadowRoot?.querySelector(${JSON.stringify(selector)}) ?? null;
})()`;

/** Waits until the editor shows its projects list with the list loaded. */
export async function waitForProjectsPage(driver, timeout = 60000) {
  const script = `return ${pageNodeScript('qmw-projects', '[data-testid="projects-page"]')}?.dataset.loaded === 'true'`;
  await driver.wait(async () => (await driver.executeScript(script)) === true, timeout, 'the projects list loads');
}

/** Calls a host command from the window's page over its ipc scheme; resolves with the value. */
export async function callHost(driver, cmd, args = {}) {
  const r = await driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
    fetch('ipc://localhost/' + encodeURIComponent(${JSON.stringify(cmd)}), {
      method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(${JSON.stringify(args)}) })
      .then(async (res) => done({ ok: res.ok, text: await res.text() }), (e) => done({ ok: false, text: String(e) }));`);
  const value = r.text === '' ? null : JSON.parse(r.text);
  if (!r.ok) throw new Error(`${cmd} failed: ${r.text}`);
  return value;
}

/**
 * Whether a host started with --automation and this configuration folder is
 * still running (a zombie counts as ended).
 * @param {string} configDir
 */
export function automationHostAlive(configDir) {
  for (const pid of readdirSync('/proc').filter((n) => /^\d+$/.test(n))) {
    try {
      const cmd = readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0');
      if (!cmd.includes('--automation') || !cmd.includes(configDir)) continue;
      const state = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1]?.[0];
      if (state !== 'Z') return true;
    } catch { /* gone meanwhile */ }
  }
  return false;
}

/**
 * Runs `body` as an async function in the window's page with `args` bound to
 * the extra arguments; a rejection fails the calling test with its stack.
 */
export async function runInPage(driver, body, ...args) {
  const result = await driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
    const args = Array.prototype.slice.call(arguments, 0, -1);
    (async (...args) => { ${body} })(...args).then(done, (e) => done({ failedInPage: String((e && e.stack) || e) }));`,
    ...args,
  );
  if (result?.failedInPage !== undefined) throw new Error(result.failedInPage);
  return result;
}

/** Resolves after the page has painted twice. */
export const twoFrames = (driver) => driver.executeAsyncScript(
  'const done = arguments[arguments.length - 1]; requestAnimationFrame(() => requestAnimationFrame(() => done()));');

/** Script text: the element reached through a chain of shadow roots (`arguments[0]`: a selector per step), or null. */
export const SHADOW_FIND_SCRIPT = `
  const steps = arguments[0];
  let node = document;
  for (const sel of steps) {
    const root = node.shadowRoot ?? node;
    node = root.querySelector(sel);
    if (!node) return null;
  }
  return node;`;

/** The element at the end of `steps` through shadow roots, or null. */
export const findThroughShadows = (driver, steps) => driver.executeScript(SHADOW_FIND_SCRIPT, steps);

/** Waits until the element at the end of `steps` is there (or, with `present` false, gone); resolves with it. */
export async function waitThroughShadows(driver, steps, present = true) {
  await driver.wait(async () => (await findThroughShadows(driver, steps)) !== null === present, 20000, `${steps.join(' > ')} ${present ? 'appears' : 'goes'}`);
  return findThroughShadows(driver, steps);
}

/** WebKitGTK's own sample browser, for pages served over loopback (`--serve-test`). */
export const MINI_BROWSER = Object.freeze({
  name: 'MiniBrowser',
  binary: '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser',
  args: ['--automation'],
});

/**
 * The folders of a window test that makes a project: a configuration folder
 * to start the window on again, and an empty `story` folder inside a folder
 * of its own. After the file's tests the window `current()` returns is closed
 * first, then both folders go.
 * @param {string} prefix e.g. 'qz-scenes-window' (folders '<prefix>-config-…', '<prefix>-folders-…')
 * @param {() => { close(): Promise<void> } | undefined} current the test's window at that time
 */
export function windowProjectFolders(prefix, current) {
  const config = tempDir(`${prefix}-config-`);
  const folders = tempDir(`${prefix}-folders-`);
  const story = path.join(folders.dir, 'story');
  mkdirSync(story);
  after(async () => {
    await current()?.close();
    config.remove();
    folders.remove();
  });
  return { config, story };
}

/**
 * Script text (async): the centre of the element `find()` returns, once the
 * element is the one hit there and its box has not moved over two frames
 * (layout, a re-centring dialog, an opening animation); else null.
 * @param {string} find source of a function returning the element
 */
const settledCentreScript = (find) => `const done = arguments[arguments.length - 1];
  const el = (${find})();
  if (!el) { done(null); return; }
  el.scrollIntoView({ block: 'nearest' });
  const box = () => { const r = el.getBoundingClientRect(); return [r.x, r.y, r.width, r.height].join(); };
  const before = box();
  requestAnimationFrame(() => requestAnimationFrame(() => {
    const r = el.getBoundingClientRect();
    const x = Math.round(r.x + r.width / 2), y = Math.round(r.y + r.height / 2);
    let hit = document.elementFromPoint(x, y);
    while (hit?.shadowRoot) {
      const inner = hit.shadowRoot.elementFromPoint(x, y);
      if (!inner || inner === hit) break;
      hit = inner;
    }
    let n = hit;
    while (n && n !== el) n = n.parentElement ?? n.getRootNode().host;
    done(n === el && box() === before ? [x, y] : null);
  }));`;

/**
 * Presses the pointer on the centre of the element `find()` returns, once it
 * is there to be pressed (see settledCentreScript). With `focus`, resolves
 * only when that element holds the focus, so keys sent next reach it.
 * @param {import('selenium-webdriver').WebDriver} driver
 * @param {string} find source of a function returning the element
 * @param {{ focus?: boolean, timeout?: number }} [o]
 */
export async function pressSettled(driver, find, { focus = false, timeout = 10000 } = {}) {
  let at = null;
  await driver.wait(async () => (at = await driver.executeAsyncScript(settledCentreScript(find))) !== null, timeout,
    `nothing settled to press at: ${find.slice(0, 160)}`);
  await driver.actions({ async: true }).move({ x: at[0], y: at[1] }).press().release().perform();
  if (!focus) return;
  await driver.wait(async () => driver.executeScript(`const el = (${find})(); let a = document.activeElement;
    while (a?.shadowRoot?.activeElement) a = a.shadowRoot.activeElement;
    return a === el;`), timeout, `the press gave no focus to: ${find.slice(0, 160)}`);
}
