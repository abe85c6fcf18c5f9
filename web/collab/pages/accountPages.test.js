// The sign-in and registration pages' handlers with the real account client
// against the stand-in account service, the real auth helpers over an
// in-memory credential store and the real user configuration store.
import { after, before, beforeEach, test } from 'node:test';
import assert from 'node:assert/strict';
import { startAccountServer } from '../../../tests/fixtures/account-server/server.js';
import { bindStore } from '../../framework/component/modules.js';
import { createUserConfigStore } from '../../app/services/userConfigStore.js';
import { createAccountApiClient } from '../accountApi.js';
import { createAuthSessionHelpers } from '../authSession.js';
import { authenticateStore } from './authenticate/authenticateStore.js';
import { handlers as signIn } from './authenticate/handlers.js';
import { registerStore } from './register/registerStore.js';
import { handlers as registration } from './register/handlers.js';
import { EMAIL_PATTERN, registerMessage, requestOtpMessage, verifyOtpMessage } from './accountForms.js';

const TOKEN = 'tok-1d8e07-secret';
const USER = { id: 'u9', email: 'new@site.org', creatorDisplayName: 'Nia', creatorDisplayColor: '', creatorDisplayAvatar: '' };
const SIGNED_IN = { authToken: TOKEN, refreshToken: 'ref-55aa01-secret', user: USER };

let stub;
before(async () => { stub = await startAccountServer(); });
after(() => stub?.close());
beforeEach(() => { stub.requests.length = 0; });

/** Answers by JSON-RPC method: a result, or {error} for an error object. */
function answers(table) {
  stub.respond = ({ body }) => {
    const queue = table[body?.method];
    const next = Array.isArray(queue) ? queue.shift() : queue;
    if (next?.error) return { status: 400, json: { jsonrpc: '2.0', id: body.id, error: next.error } };
    return { json: { jsonrpc: '2.0', id: body.id, result: next ?? {} } };
  };
}
const rpcError = (code, message) => ({ error: { code: -32000, message, data: { code } } });
const methods = () => stub.requests.map((r) => [r.body.method, r.body.params]);

async function page(storeModule, { payload = {}, apiService } = {}) {
  const kv = new Map();
  const config = createUserConfigStore({ keyValueStore: { get: async (k) => kv.get(k), set: async (k, v) => void kv.set(k, v) }, delayMs: 0 });
  await config.initUserConfig();
  const secrets = new Map();
  const credentials = { read: async (k) => secrets.get(k) ?? null, write: async (k, v) => void secrets.set(k, v), remove: async (k) => void secrets.delete(k) };
  const alerts = [];
  const visits = [];
  const appService = {
    getUserConfig: config.getUserConfig,
    setUserConfig: config.setUserConfig,
    showAlert: (o) => alerts.push(o),
    navigate: (path) => visits.push(path),
    getPayload: () => payload,
  };
  let renders = 0;
  const deps = {
    appService,
    apiService: apiService ?? createAccountApiClient({ baseUrl: stub.url }),
    authSession: createAuthSessionHelpers(credentials),
    store: bindStore(storeModule),
    render: () => { renders += 1; },
  };
  return {
    deps, alerts, visits, secrets, config,
    renders: () => renders,
    messages: () => alerts.map((a) => a.message),
    stored: async () => JSON.stringify(await config.flushUserConfig()),
  };
}
const act = (handlers, p, actionId, values, valid) => handlers.handleFormAction(p.deps, { _event: { detail: { actionId, values, ...(valid === undefined ? {} : { valid }) } } });

test('the e-mail pattern of the request form: a dot after the at sign, no blanks, one at sign', () => {
  const re = new RegExp(EMAIL_PATTERN);
  for (const ok of ['a@b.co', 'x.y@sub.site.org']) assert.ok(re.test(ok), ok);
  for (const bad of ['a@b', 'a@@b.co', 'a b@c.de', '@b.co', 'a@.', 'a@b.co ']) assert.ok(!re.test(bad), bad);
});

test('messages: by code, else the error\'s own message, else the page\'s fallback', () => {
  const cases = [
    [requestOtpMessage, { code: 'VALIDATION_ERROR', message: 'm' }, 'Please enter a valid email.'],
    [requestOtpMessage, { code: 'OTP_INVALID', message: 'own' }, 'own'],
    [requestOtpMessage, 'Credential storage is unavailable.', 'Credential storage is unavailable.'],
    [requestOtpMessage, { code: 'X', message: '  ' }, 'Failed to request OTP. Please try again.'],
    [verifyOtpMessage, undefined, 'Failed to verify OTP. Please try again.'],
    [verifyOtpMessage, { code: 'toString' }, 'Failed to verify OTP. Please try again.'],
    [registerMessage, { code: 'REGISTER_CODE_INVALID' }, 'Registration session is invalid. Please login again.'],
    [registerMessage, new Error(''), 'Failed to register. Please try again.'],
  ];
  for (const [fn, error, want] of cases) assert.equal(fn(error), want, JSON.stringify(error));
});

test('request-otp: refused forms send nothing; the trimmed e-mail moves to the OTP step; failures by code', async () => {
  answers({ 'user.requestAuthOtp': [rpcError('VALIDATION_ERROR', 'bad'), rpcError('RATE_LIMITED', 'Slow down.'), rpcError('X', ''), {}] });
  const p = await page(authenticateStore);
  await act(signIn, p, 'request-otp', { email: 'a@b' }, false);
  await act(signIn, p, 'request-otp', { email: '   ' }, true);
  assert.deepEqual(stub.requests, [], 'no call for a refused form or a blank address');
  for (let i = 0; i < 4; i++) await act(signIn, p, 'request-otp', { email: '  ann@site.org ' }, true);
  // The client names a failure without a message itself.
  assert.deepEqual(p.messages(), ['Email is required.', 'Please enter a valid email.', 'Slow down.', 'RPC method failed.']);
  assert.deepEqual(methods().at(-1), ['user.requestAuthOtp', { email: 'ann@site.org' }]);
  assert.deepEqual(p.deps.store.selectViewData().isOtpStep, true);
  assert.equal(p.deps.store.selectRequestedEmail(), 'ann@site.org');
});

test('request-otp with no account service: the request error is shown, the page stays', async () => {
  const closed = await startAccountServer();
  await closed.close();
  const p = await page(authenticateStore, { apiService: createAccountApiClient({ baseUrl: closed.url }) });
  await act(signIn, p, 'request-otp', { email: 'ann@site.org' }, true);
  assert.equal(p.alerts.length, 1);
  assert.ok(p.messages()[0].length > 0);
  assert.equal(p.deps.store.selectViewData().isRequestOtpStep, true);
  assert.deepEqual(p.visits, []);
});

test('next: the OTP checks, the failures by code, a new user to the register step, a sign-in to the projects', async () => {
  const p = await page(authenticateStore);
  await act(signIn, p, 'next', { otp: '123' }, true);
  assert.deepEqual(p.messages(), ['Email is required.'], 'no e-mail requested yet');
  p.deps.store.setOtpRequested({ email: 'new@site.org' });
  await act(signIn, p, 'next', { otp: '  ' }, true);
  const codes = [['VALIDATION_ERROR', 'Please enter a valid OTP.'], ['OTP_NOT_FOUND', 'OTP not found. Please request a new OTP.'],
    ['OTP_INVALID', 'Invalid OTP. Please try again.'], ['OTP_EXPIRED', 'OTP expired. Please request a new OTP.'],
    ['OTHER', 'Server says no.'], ['OTHER', 'RPC method failed.']];
  answers({ 'user.authenticate': [...codes.map(([c], i) => rpcError(c, i === 4 ? 'Server says no.' : i === 5 ? '' : 'x')),
    { isNewUser: true }, { isNewUser: true, registerCode: ' rc-1 ' }] });
  for (let i = 0; i < codes.length + 2; i++) await act(signIn, p, 'next', { otp: ' 123 ' }, true);
  assert.deepEqual(p.messages().slice(1), ['OTP is required.', ...codes.map(([, m]) => m), 'Registration failed. Please request OTP again.']);
  assert.deepEqual(methods()[0], ['user.authenticate', { email: 'new@site.org', otp: '123' }]);
  const view = p.deps.store.selectViewData();
  assert.deepEqual([view.isRegisterStep, view.showEmail, view.requestedEmail, p.deps.store.selectRegisterCode()], [true, true, 'new@site.org', 'rc-1']);
  assert.deepEqual(p.visits, []);

  const q = await page(authenticateStore);
  q.deps.store.setOtpRequested({ email: 'old@site.org' });
  answers({ 'user.authenticate': [{ user: USER }, SIGNED_IN] });
  await act(signIn, q, 'next', { otp: '1' }, true);
  assert.deepEqual([q.messages(), q.visits], [['Failed to verify OTP. Please try again.'], []], 'a result without a token signs nobody in');
  await act(signIn, q, 'next', { otp: '1' }, true);
  assert.deepEqual(q.visits, ['/projects']);
  assert.deepEqual(await q.deps.authSession.getAuthSession(q.deps.appService), {
    authToken: TOKEN, authUser: { id: 'u9', email: 'new@site.org', name: 'Nia', displayColor: '#E2E8F0', avatar: '', registered: true },
  });
  assert.ok(!(await q.stored()).includes(TOKEN), 'no token in the user configuration');
});

test('register: both boxes ticked, the session present, one reissue of an expired code, then the registration messages', async () => {
  const ticked = { acceptTerms: true, acceptPrivacy: true };
  const registerStep = async () => {
    const p = await page(authenticateStore);
    p.deps.store.setOtpRequested({ email: 'new@site.org' });
    p.deps.store.setRegisterStep({ registerCode: 'rc-1' });
    return p;
  };

  const p = await page(authenticateStore);
  await act(signIn, p, 'register', { acceptTerms: true, acceptPrivacy: false });
  await act(signIn, p, 'register', ticked);
  assert.deepEqual(p.messages(), ['Please accept Terms and Privacy Policy.', 'Registration session expired. Please login again.']);
  assert.deepEqual(stub.requests, []);

  // Expired once: a new code (its `token`, trimmed), the second try lands on the projects.
  const once = await registerStep();
  answers({ 'user.register': [rpcError('REGISTER_CODE_EXPIRED', 'gone'), SIGNED_IN], 'user.reissueToken': { token: ' rc-2 ' } });
  await act(signIn, once, 'register', ticked);
  assert.deepEqual(methods(), [
    ['user.register', { email: 'new@site.org', registerCode: 'rc-1' }],
    ['user.reissueToken', { email: 'new@site.org', registerCode: 'rc-1' }],
    ['user.register', { email: 'new@site.org', registerCode: 'rc-2' }],
  ]);
  assert.deepEqual([once.messages(), once.visits, once.deps.store.selectRegisterCode()], [[], ['/projects'], 'rc-2']);
  assert.equal(await once.deps.authSession.getAuthToken(), TOKEN);

  // Expired twice: the message, no third register, the page stays.
  const twice = await registerStep();
  stub.requests.length = 0;
  answers({ 'user.register': [rpcError('REGISTER_CODE_NOT_FOUND', 'a'), rpcError('REGISTER_CODE_EXPIRED', 'b')], 'user.reissueToken': { registerCode: 'rc-3' } });
  await act(signIn, twice, 'register', ticked);
  assert.deepEqual(methods().map(([m]) => m), ['user.register', 'user.reissueToken', 'user.register']);
  assert.deepEqual([twice.messages(), twice.visits], [['Registration session expired. Please login again.'], []]);
  assert.equal(await twice.deps.authSession.getAuthToken(), '');

  const cases = [
    [{ 'user.register': rpcError('VALIDATION_ERROR', 'x') }, 'Invalid registration request.', 1],
    [{ 'user.register': rpcError('REGISTER_CODE_INVALID', 'x'), 'user.reissueToken': {} }, 'Registration session expired. Please login again.', 2],
    [{ 'user.register': [rpcError('REGISTER_CODE_INVALID', 'x'), rpcError('REGISTER_CODE_INVALID', 'x')], 'user.reissueToken': { registerCode: 'n' } },
      'Registration session is invalid. Please login again.', 3],
    [{ 'user.register': rpcError('REGISTER_CODE_EXPIRED', 'x'), 'user.reissueToken': rpcError('VALIDATION_ERROR', 'x') }, 'Invalid registration request.', 2],
    [{ 'user.register': rpcError('BROKEN', '') }, 'RPC method failed.', 1],
  ];
  for (const [table, message, calls] of cases) {
    const r = await registerStep();
    stub.requests.length = 0;
    answers(table);
    await act(signIn, r, 'register', ticked);
    assert.deepEqual([r.messages(), r.visits, stub.requests.length], [[message], [], calls], message);
  }
});

test('back buttons: sign-in to the projects, registration to sign-in', async () => {
  const a = await page(authenticateStore);
  signIn.handleBackButtonClick(a.deps);
  const r = await page(registerStore);
  registration.handleBackButtonClick(r.deps);
  assert.deepEqual([a.visits, r.visits], [['/projects'], ['/authenticate']]);
});

test('registration page: the e-mail from the address, then the stored record, marked registered without a call', async () => {
  const r = await page(registerStore, { payload: { email: ' q@site.org ' } });
  registration.handleAfterMount(r.deps);
  assert.equal(r.deps.store.selectEmail(), 'q@site.org');
  registration.handleFormAction(r.deps, { _event: { detail: { actionId: 'other', values: {} } } });
  registration.handleFormAction(r.deps, { _event: { detail: { actionId: 'register', values: { acceptTerms: true } } } });
  r.config.setUserConfig('auth.user', { id: 'u1', email: 'old@site.org', name: 'Q', registered: false });
  registration.handleFormAction(r.deps, { _event: { detail: { actionId: 'register', values: { acceptTerms: true, acceptPrivacy: true } } } });
  assert.deepEqual(r.messages(), ['Please accept Terms and Privacy Policy.']);
  assert.deepEqual(r.config.getUserConfig('auth.user'), { id: 'u1', email: 'q@site.org', name: 'Q', registered: true });
  assert.deepEqual(r.visits, ['/projects']);

  const none = await page(registerStore);
  registration.handleAfterMount(none.deps);
  registration.handleFormAction(none.deps, { _event: { detail: { actionId: 'register', values: { acceptTerms: true, acceptPrivacy: true } } } });
  assert.deepEqual([none.messages(), none.visits], [['Email is required.'], []]);
  none.config.setUserConfig('auth.user', { email: 'kept@site.org' });
  registration.handleFormAction(none.deps, { _event: { detail: { actionId: 'register', values: { acceptTerms: true, acceptPrivacy: true } } } });
  assert.deepEqual(none.config.getUserConfig('auth.user'), { email: 'kept@site.org', registered: true });
  assert.deepEqual(stub.requests, [], 'the registration page calls no account service');
});
