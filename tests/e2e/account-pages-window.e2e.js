// Signing in in the real window (WebKitGTK under Xvfb), the host under a
// private unlocked keyring and the page's address carrying the stand-in
// account service's `apiBaseUrl`: a project created from the default
// template, a sign-in, then a restart of the host, after which the session is
// still found and the project opens as before.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { callHost, openWindow, pageNodeScript, waitForProjectsPage, windowProjectFolders } from './lib/webkit.js';
import { startTestKeyring } from './lib/keyring.js';
import { SESSION_ITEM, appDbText, scriptAnswers } from './lib/account.js';
import { startAccountServer } from '../fixtures/account-server/server.js';

const TOKEN = 'tok-win-93d0e4-secret';
const USER = { id: 'u-old', email: 'old@site.org', creatorDisplayName: 'Ola', creatorDisplayColor: '', creatorDisplayAvatar: '' };

let win;
let keyring;
let stub;
const { config, story } = windowProjectFolders('qz-account-window', () => win);
before(async () => {
  keyring = await startTestKeyring();
  stub = await startAccountServer();
});
after(async () => {
  await stub?.close();
  await keyring?.close();
});

const node = (tag, selector) => win.driver.executeScript(`return ${pageNodeScript(tag, selector)}`);
const textIn = (tag, selector) => win.driver.executeScript(`return ${pageNodeScript(tag, selector)}?.textContent?.trim() ?? null`);
const clickIn = (tag, selector) => win.driver.executeScript(`${pageNodeScript(tag, selector)}.click()`);
/** The inner <input> of a field of a tsln-form on the sign-in page. */
const inputScript = (name) => `return ${pageNodeScript('qmw-authenticate', 'tsln-form')}?.shadowRoot
  ?.querySelector('tsln-input[data-field-name="${name}"]')?.shadowRoot?.querySelector('input') ?? null`;
const pressFormButton = () => win.driver.executeScript(`${pageNodeScript('qmw-authenticate', 'tsln-form')}.shadowRoot.querySelector('tsln-button[data-index="0"]').click()`);

async function type(name, text) {
  await win.driver.wait(async () => Boolean(await win.driver.executeScript(inputScript(name))), 30000, `the ${name} field shows`);
  await (await win.driver.executeScript(inputScript(name))).sendKeys(text);
}

const clickListed = (name) => win.driver.executeScript(`const root = document.querySelector('qmw-app')?.shadowRoot?.querySelector('qmw-projects')?.shadowRoot;
  const row = [...(root?.querySelectorAll('[data-testid="project-row"]') ?? [])]
    .find((r) => r.querySelector('[data-testid="project-name"]')?.textContent?.trim() === arguments[0]);
  row?.click();
  return Boolean(row);`, name);

async function openListedProject(name) {
  await win.driver.wait(() => clickListed(name), 30000, `${name} is listed`);
  await win.driver.wait(async () => (await textIn('qmw-project', '[data-testid="project-title"]')) === name, 60000);
  return win.driver.executeScript('return new URLSearchParams(location.search).get("p")');
}

const signedInUser = () => win.driver.executeScript(`return document.querySelector('qmw-app')?.shadowRoot
  ?.querySelector('qmw-projects')?.store?.getState().signedInUser ?? null`);

test('a project from the default template, a sign-in, a restart: the session is still found and the project opens', async () => {
  win = await openWindow({ configDir: config.dir, env: keyring.env, args: ['--test-hooks', '--test-dialog-answer', story] });
  const d = win.driver;
  await waitForProjectsPage(d);
  await clickIn('qmw-projects', '[data-testid="create-project-button"]');
  const body = pageNodeScript('qmw-projects', 'qmw-project-create-dialog');
  const nameInput = `return ${body}?.shadowRoot?.querySelector('tsln-form')?.shadowRoot
    ?.querySelector('tsln-input[data-field-name="name"]')?.shadowRoot?.querySelector('input') ?? null`;
  await d.wait(async () => Boolean(await d.executeScript(nameInput)), 30000);
  await (await d.executeScript(nameInput)).sendKeys('Signed Tale');
  await d.executeScript(`${body}.shadowRoot.querySelector('[data-testid="project-path-browse"]').click()`);
  await d.wait(async () => (await d.executeScript(`return ${body}.store.getState().projectPath`)) === story, 30000);
  await clickIn('qmw-projects', '[data-testid="create-project-submit"]');
  await d.wait(async () => (await textIn('qmw-projects', '[data-testid="project-name"]')) === 'Signed Tale', 60000);
  assert.ok(existsSync(path.join(story, 'project.db')), 'made from the template');
  const id = await openListedProject('Signed Tale');
  assert.equal(await signedInUser(), null);

  // The window's own address, with the account service's base URL in its query.
  const origin = await d.executeScript('return location.origin');
  assert.equal(new URL(origin).hostname, 'localhost');
  await d.get(`${origin}/authenticate?apiBaseUrl=${encodeURIComponent(stub.url)}`);
  scriptAnswers(stub, { 'user.requestAuthOtp': {}, 'user.authenticate': { authToken: TOKEN, refreshToken: 'ref-win-1', user: USER } });
  await type('email', 'old@site.org');
  await pressFormButton();
  await type('otp', '777000');
  await pressFormButton();
  await d.wait(async () => (await d.executeScript('return location.pathname')) === '/projects', 30000, 'back on the projects');
  await waitForProjectsPage(d);
  await d.wait(async () => (await signedInUser())?.email === 'old@site.org', 30000, 'the projects page reads the user');
  assert.deepEqual(stub.requests.map((r) => r.body.method), ['user.requestAuthOtp', 'user.authenticate']);
  assert.equal(JSON.parse(await keyring.lookup(SESSION_ITEM)).authToken, TOKEN);
  await d.wait(() => appDbText(config.dir).includes('u-old'), 30000, 'the account record is stored');
  assert.ok(!appDbText(config.dir).includes(TOKEN), 'no token in app.db');
  await win.close();
  win = undefined;

  win = await openWindow({ configDir: config.dir, env: keyring.env });
  await waitForProjectsPage(win.driver);
  const session = JSON.parse(await callHost(win.driver, 'read_credential', { key: 'auth.session' }));
  assert.equal(session.authToken, TOKEN, 'the session outlives the host');
  await win.driver.wait(async () => (await signedInUser())?.email === 'old@site.org', 30000, 'still signed in after the restart');
  assert.equal(await openListedProject('Signed Tale'), id);
  assert.ok(await node('qmw-sidebar', '[data-testid="app-sidebar"]'), 'the project page shows as before');
});
