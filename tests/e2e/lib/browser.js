// Debian's headless Chromium driven by playwright-core, with a fresh profile
// per launch and a context per page, and a tiny static server on 127.0.0.1
// for fixture pages.
import { chromium } from 'playwright-core';
import { readFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import path from 'node:path';

export const CHROMIUM_PATH = '/usr/bin/chromium';
export const CHROMIUM_ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--enable-unsafe-swiftshader',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
  // Several tabs share one browser; keep frames and timers running in all of them.
  '--disable-background-timer-throttling',
  '--disable-renderer-backgrounding',
  '--disable-backgrounding-occluded-windows',
];

/**
 * Starts Chromium. Playwright gives the browser a fresh temporary profile, and
 * every page gets a context of its own (cookies, storage and a fake clock
 * installed by one test never reach another).
 * @returns {Promise<{browser: import('playwright-core').Browser, newPage: (opts?: object) => Promise<import('playwright-core').Page>, close: () => Promise<void>}>}
 */
export async function launchBrowser({ viewport = { width: 1280, height: 800 }, args = [] } = {}) {
  const browser = await chromium.launch({ executablePath: CHROMIUM_PATH, headless: true, args: [...CHROMIUM_ARGS, ...args] });
  return {
    browser,
    async newPage(opts = {}) {
      const context = await browser.newContext({ viewport, ...opts });
      const page = await context.newPage();
      page.once('close', () => { context.close().catch(() => {}); });
      return page;
    },
    async close() {
      await browser.close().catch(() => {});
    },
  };
}

const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.css': 'text/css', '.json': 'application/json' };

/**
 * Serves a folder on 127.0.0.1 at a free port. Paths are confined to the folder.
 * `isolated`: the pages are cross-origin isolated, which gives them the
 * browser's fine clock (a benchmark's short blocks need it).
 * @param {string} root
 * @param {{isolated?: boolean}} [o]
 * @returns {Promise<{url: string, close: () => Promise<void>}>}
 */
export async function serveFolder(root, { isolated = false } = {}) {
  const isolation = isolated ? { 'cross-origin-opener-policy': 'same-origin', 'cross-origin-embedder-policy': 'require-corp' } : {};
  const base = path.resolve(root);
  const server = createServer(async (req, res) => {
    const u = new URL(req.url, 'http://127.0.0.1');
    const file = path.resolve(base, `.${decodeURIComponent(u.pathname === '/' ? '/index.html' : u.pathname)}`);
    if (file !== base && !file.startsWith(base + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    try {
      const body = await readFile(file);
      res.writeHead(200, { 'content-type': TYPES[path.extname(file)] ?? 'application/octet-stream', 'cache-control': 'no-store', ...isolation });
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}`,
    close: () => new Promise((resolve) => { server.closeAllConnections?.(); server.close(() => resolve()); }),
  };
}
