// The sign-in page in headless Chromium over `--serve-test`, one browser
// session, the host under a private unlocked keyring, the page's
// `apiBaseUrl` pointing at the stand-in account service: the form's own
// e-mail check, a new user's registration with one reissued code, a second
// expiry, where the tokens go (keyring only), and a run with no service.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServeTest, tempDir } from './lib/host.js';
import { launchChromium } from './lib/chromium.js';
import { startTestKeyring } from './lib/keyring.js';
import { takeAlert } from './lib/globalAlert.js';
import { SESSION_ITEM, appDbText, rpcError, scriptAnswers } from './lib/account.js';
import { startAccountServer } from '../fixtures/account-server/server.js';

const TOKEN = 'tok-e2e-6b1f0c-secret';
const REFRESH = 'ref-e2e-2d9a77-secret';
const USER = { id: 'u-new', email: 'new@site.org', creatorDisplayName: 'Nia', creatorDisplayColor: '#336699', creatorDisplayAvatar: '' };

let keyring;
let stub;
let config;
let host;
let browser;
let page;
const consoleLines = [];
const errors = [];

before(async () => {
  keyring = await startTestKeyring();
  stub = await startAccountServer();
  config = tempDir('qz-account-config-');
  host = await startServeTest({ configDir: config.dir, env: keyring.env });
  browser = await launchChromium();
  page = browser.page;
  page.on('console', (m) => consoleLines.push(m.text()));
  page.on('pageerror', (e) => errors.push(String(e)));
});

after(async () => {
  await browser?.close();
  await host?.close();
  await stub?.close();
  await keyring?.close();
  config?.remove();
});

const signInUrl = () => `${host.origin}/authenticate?token=${host.token}&apiBaseUrl=${encodeURIComponent(stub.url)}`;
const field = (name) => page.locator(`qmw-authenticate tsln-input[data-field-name="${name}"] input`);
const press = (form) => page.locator(`qmw-authenticate [data-testid="${form}"] tsln-button[data-index="0"]`).first().click();
const shownEmail = () => page.locator('qmw-authenticate [data-testid="authenticate-email"]').textContent();
const tick = (name) => page.locator(`qmw-authenticate tsln-checkbox[data-field-name="${name}"] label`).click();

async function openSignIn() {
  await page.goto(signInUrl());
  await field('email').waitFor();
}

/** From the request form to the register step of a new user. */
async function toRegisterStep(email, registerCode) {
  scriptAnswers(stub, { 'user.requestAuthOtp': {}, 'user.authenticate': { isNewUser: true, registerCode } });
  await field('email').fill(email);
  await press('request-otp-form');
  await field('otp').fill('424242');
  await press('verify-otp-form');
  await page.locator('qmw-authenticate [data-testid="register-form"] tsln-checkbox label').first().waitFor();
}

test('an address without a dot after the at sign is refused by the form; no call is made', async () => {
  await openSignIn();
  await field('email').fill('ann@site');
  await press('request-otp-form');
  await page.locator('qmw-authenticate [data-testid="request-otp-form"]').getByText('Please enter a valid email address').waitFor();
  assert.deepEqual(stub.requests, []);
  assert.equal(new URL(page.url()).pathname, '/authenticate');

  // A server's message is alert text, never markup.
  const markup = '<img src="x" data-probe="1">Try <b>later</b>';
  scriptAnswers(stub, { 'user.requestAuthOtp': rpcError('RATE_LIMITED', markup) });
  await field('email').fill('ann@site.org');
  await press('request-otp-form');
  await page.waitForFunction(() => document.querySelector('tsln-global-ui')?.shadowRoot?.getElementById('alertDialog')?.hasAttribute('open'));
  const probes = await page.evaluate(() => document.querySelector('tsln-global-ui').shadowRoot.querySelectorAll('[data-probe], b').length);
  assert.equal((await takeAlert(page)).message, markup);
  assert.equal(probes, 0, 'nothing of the message became an element');
  stub.requests.length = 0;
});

test('a new user registers: the e-mail shown, an expired code reissued once, then the projects; tokens only in the keyring', async () => {
  stub.requests.length = 0;
  await openSignIn();
  await toRegisterStep('new@site.org', 'rc-1');
  assert.equal((await shownEmail()).trim(), 'new@site.org');
  for (const label of ['I accept Terms & Conditions', 'I accept Privacy Policy']) {
    assert.ok(await page.locator('qmw-authenticate').getByText(label).isVisible(), `"${label}" shows beside its box`);
  }
  scriptAnswers(stub, {
    'user.register': [rpcError('REGISTER_CODE_EXPIRED', 'Register code expired.'), { authToken: TOKEN, refreshToken: REFRESH, user: USER }],
    'user.reissueToken': { registerCode: 'rc-2' },
  });
  await tick('acceptTerms');
  await tick('acceptPrivacy');
  await press('register-form');
  await page.waitForURL((u) => u.pathname === '/projects');
  assert.deepEqual(stub.requests.map((r) => [r.path, r.body.method, r.body.params]), [
    ['/rpc', 'user.requestAuthOtp', { email: 'new@site.org' }],
    ['/rpc', 'user.authenticate', { email: 'new@site.org', otp: '424242' }],
    ['/rpc', 'user.register', { email: 'new@site.org', registerCode: 'rc-1' }],
    ['/rpc', 'user.reissueToken', { email: 'new@site.org', registerCode: 'rc-1' }],
    ['/rpc', 'user.register', { email: 'new@site.org', registerCode: 'rc-2' }],
  ]);

  assert.deepEqual(JSON.parse(await keyring.lookup(SESSION_ITEM)), { authToken: TOKEN, refreshToken: REFRESH });
  // The account record reaches app.db (its write is debounced); the tokens never do.
  let rows = '';
  for (let i = 0; i < 200 && !rows.includes('u-new'); i += 1) {
    rows = appDbText(config.dir);
    if (!rows.includes('u-new')) await new Promise((r) => setTimeout(r, 25));
  }
  assert.ok(rows.includes('u-new'), 'auth.user is stored');
  for (const secret of [TOKEN, REFRESH]) {
    assert.ok(!rows.includes(secret), 'no token in any row of app.db');
    assert.ok(!consoleLines.some((l) => l.includes(secret)), 'no token on the console');
  }
  const signedIn = await page.evaluate(() => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-projects')?.store.getState().signedInUser);
  assert.equal(signedIn?.email, 'new@site.org', 'the projects page read the signed-in user');
  assert.deepEqual(errors, []);
});

test('a second expiry shows that the registration session expired, and the page stays', async () => {
  stub.requests.length = 0;
  await openSignIn();
  await toRegisterStep('late@site.org', 'rc-7');
  scriptAnswers(stub, {
    'user.register': [rpcError('REGISTER_CODE_EXPIRED'), rpcError('REGISTER_CODE_EXPIRED')],
    'user.reissueToken': { registerCode: 'rc-8' },
  });
  await tick('acceptTerms');
  await tick('acceptPrivacy');
  await press('register-form');
  assert.equal((await takeAlert(page)).message, 'Registration session expired. Please login again.');
  assert.deepEqual(stub.requests.slice(2).map((r) => r.body.method), ['user.register', 'user.reissueToken', 'user.register']);
  assert.equal(new URL(page.url()).pathname, '/authenticate');
  assert.ok(await page.locator('qmw-authenticate [data-testid="register-form"] tsln-checkbox label').first().isVisible());
  assert.deepEqual(JSON.parse(await keyring.lookup(SESSION_ITEM)).authToken, TOKEN, 'the earlier session is kept');
});

test('with the account service stopped the failure shows and nothing else changes', async () => {
  await openSignIn();
  const configRow = () => appDbText(config.dir).split('\n').filter((l) => l.includes('userConfig'));
  const before = configRow();
  await stub.close();
  await field('email').fill('ann@site.org');
  await press('request-otp-form');
  const { message } = await takeAlert(page);
  assert.ok(message.length > 0, 'the request error is shown');
  assert.ok(await field('email').isVisible(), 'still on the request step');
  assert.equal(JSON.parse(await keyring.lookup(SESSION_ITEM)).authToken, TOKEN);
  await page.locator('qmw-authenticate [data-testid="authenticate-back"]').click();
  await page.waitForFunction(() => document.querySelector('qmw-app')?.shadowRoot
    ?.querySelector('qmw-projects')?.shadowRoot?.querySelector('[data-testid="projects-page"]')?.dataset.loaded === 'true');
  assert.deepEqual(configRow(), before, 'the user configuration is as it was');
  assert.deepEqual(errors, []);
});
