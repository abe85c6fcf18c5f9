// Links in the real window: a click on a new-window link (or with Ctrl held)
// goes to the opener, which hands only our own pages on; the page itself
// never navigates away.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { By, Key } from 'selenium-webdriver';
import { openWindow, openedUrls, waitForProjectsPage } from './lib/webkit.js';

let win;
before(async () => {
  win = await openWindow({ args: ['--test-hooks'] });
  const d = win.driver;
  await waitForProjectsPage(d);
});
after(async () => win?.close());

test('link clicks reach the opener and only allowed URLs are opened', async () => {
  const d = win.driver;
  assert.equal(await d.executeScript('return window.__QUILLMERE_LINKS__'), true, 'the link script is in the page');
  await d.executeScript(`
    for (const [id, href, target] of [
      ['foreign', 'https://example.com/elsewhere', '_blank'],
      ['docs', 'https://quillmere.app/docs/start', '_blank'],
      ['plain', 'https://quillmere.app/about', ''],
    ]) {
      const a = document.createElement('a');
      a.id = id; a.href = href; a.textContent = id; a.style.display = 'block';
      if (target) a.target = target;
      document.body.prepend(a);
    }`);
  // Refused by the allow-list first, then an allowed one: the log shows only the latter.
  await d.findElement(By.id('foreign')).click();
  await d.findElement(By.id('docs')).click();
  await d.wait(async () => openedUrls(win).length > 0, 10000);
  // A plain link opens with Ctrl held, and not without it.
  await d.actions().keyDown(Key.CONTROL).click(d.findElement(By.id('plain'))).keyUp(Key.CONTROL).perform();
  await d.wait(async () => openedUrls(win).length > 1, 10000);
  assert.deepEqual(openedUrls(win), ['https://quillmere.app/docs/start', 'https://quillmere.app/about']);
  // No link navigated the page away from the projects list.
  assert.equal(await d.executeScript('return location.href'), 'quillmere://localhost/projects');
});
