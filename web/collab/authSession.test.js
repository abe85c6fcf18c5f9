// The auth helpers over an in-memory stand-in of the credential commands and
// the real user configuration store (its app key-value store kept in memory):
// where the tokens and the account record go, sign-out, and runs without
// credential storage.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createUserConfigStore } from '../app/services/userConfigStore.js';
import { CREDENTIAL_STORAGE_UNAVAILABLE, MEMORY_SESSION_NOTICE, createAuthSessionHelpers, getAuthUser, toAuthUser } from './authSession.js';

const TOKEN = 'tok-51b0aa-secret';
const REFRESH = 'ref-93c2d1-secret';
const PROFILE = { id: 'u1', email: 'a@b.co', creatorDisplayName: 'Ann', creatorDisplayColor: '#112233', creatorDisplayAvatar: 'av.png', projects: [] };

/** The credential commands as data; `failWith` makes every command reject with that value. */
function memoryCredentials() {
  const secrets = new Map();
  const calls = [];
  const run = (name, fn) => async (...args) => {
    calls.push([name, args[0]]);
    if (creds.failWith !== undefined) throw creds.failWith;
    return fn(...args);
  };
  const creds = {
    secrets,
    calls,
    failWith: undefined,
    read: run('read', (key) => secrets.get(key) ?? null),
    write: run('write', (key, secret) => void secrets.set(key, secret)),
    remove: run('remove', (key) => void secrets.delete(key)),
  };
  return creds;
}

/** appService's configuration and alerts over the real configuration store. */
async function appWithConfig() {
  const kv = new Map();
  const config = createUserConfigStore({ keyValueStore: { get: async (k) => kv.get(k), set: async (k, v) => void kv.set(k, v) }, delayMs: 0 });
  await config.initUserConfig();
  const alerts = [];
  return {
    alerts,
    stored: async () => JSON.stringify(await config.flushUserConfig()),
    getUserConfig: config.getUserConfig,
    setUserConfig: config.setUserConfig,
    showAlert: (o) => alerts.push(o),
  };
}

test('toAuthUser: the account record of a profile user, defaults for what is missing', () => {
  assert.deepEqual(toAuthUser(PROFILE), { id: 'u1', email: 'a@b.co', name: 'Ann', displayColor: '#112233', avatar: 'av.png', registered: true });
  const empty = { id: '', email: '', name: '', displayColor: '#E2E8F0', avatar: '', registered: true };
  for (const user of [undefined, null, 'u1', [], { id: 7, email: null, creatorDisplayName: {}, creatorDisplayColor: '', creatorDisplayAvatar: 1 }]) {
    assert.deepEqual(toAuthUser(user), empty, JSON.stringify(user));
  }
});

test('sign-in: the tokens go to the credential storage, the account record to the configuration, never a token into it', async () => {
  const creds = memoryCredentials();
  const auth = createAuthSessionHelpers(creds);
  const app = await appWithConfig();
  assert.equal(await auth.getAuthSession(app), undefined);

  await auth.saveAuthSession(app, { authToken: ` ${TOKEN} `, refreshToken: REFRESH, user: PROFILE });
  assert.deepEqual(JSON.parse(creds.secrets.get('auth.session')), { authToken: ` ${TOKEN} `, refreshToken: REFRESH });
  assert.equal(await auth.getAuthToken(app), TOKEN);
  assert.deepEqual(await auth.getAuthSession(app), { authToken: TOKEN, authUser: toAuthUser(PROFILE) });
  assert.deepEqual(await auth.getSignedInUser(app), toAuthUser(PROFILE));
  assert.deepEqual(auth.getAuthUser(app), toAuthUser(PROFILE));
  const stored = await app.stored();
  assert.match(stored, /"auth":\{"user":\{"id":"u1"/);
  assert.doesNotMatch(stored, /secret|session/);
  assert.deepEqual([...new Set(creds.calls.map(([, key]) => key))], ['auth.session']);

  // A result without tokens keeps empty texts: nobody is signed in.
  await auth.saveAuthSession(app, { user: PROFILE });
  assert.deepEqual(JSON.parse(creds.secrets.get('auth.session')), { authToken: '', refreshToken: '' });
  assert.equal(await auth.getSignedInUser(app), undefined);
});

test('signed in only with a token: blank, missing or unreadable sessions; an account record alone is not enough', async () => {
  const app = await appWithConfig();
  app.setUserConfig('auth.user', toAuthUser(PROFILE));
  for (const stored of [undefined, '', '   ', 'not json', '"text"', '[1]', JSON.stringify({ authToken: '   ' }), JSON.stringify({ authToken: 42 })]) {
    const creds = memoryCredentials();
    if (stored !== undefined) creds.secrets.set('auth.session', stored);
    const auth = createAuthSessionHelpers(creds);
    assert.equal(await auth.getAuthToken(app), '', String(stored));
    assert.equal(await auth.getAuthSession(app), undefined, String(stored));
    assert.equal(await auth.getSignedInUser(app), undefined, String(stored));
  }
  assert.deepEqual(getAuthUser(app), toAuthUser(PROFILE));
  for (const user of ['u1', [1], null]) {
    app.setUserConfig('auth.user', user);
    assert.equal(getAuthUser(app), undefined, JSON.stringify(user));
  }
  // A token without an account record is a session without a user.
  const creds = memoryCredentials();
  creds.secrets.set('auth.session', JSON.stringify({ authToken: TOKEN }));
  app.setUserConfig('auth.user', undefined);
  assert.deepEqual(await createAuthSessionHelpers(creds).getAuthSession(app), { authToken: TOKEN, authUser: undefined });
});

test('sign-out removes the session and the account record', async () => {
  const creds = memoryCredentials();
  const auth = createAuthSessionHelpers(creds);
  const app = await appWithConfig();
  await auth.saveAuthSession(app, { authToken: TOKEN, refreshToken: REFRESH, user: PROFILE });
  await auth.clearAuthSession(app);
  assert.equal(await auth.getAuthToken(app), '');
  assert.equal(auth.getAuthUser(app), undefined);
  assert.equal(creds.secrets.size, 0);
  assert.doesNotMatch(await app.stored(), /auth/);
  await auth.clearAuthSession(app); // signing out twice is harmless
});

test('without credential storage: the session lives in memory for this run, the author is told once', async () => {
  const creds = memoryCredentials();
  creds.failWith = CREDENTIAL_STORAGE_UNAVAILABLE; // host command errors arrive as text
  const auth = createAuthSessionHelpers(creds);
  const app = await appWithConfig();
  assert.equal(await auth.getAuthToken(app), '');
  await auth.saveAuthSession(app, { authToken: TOKEN, refreshToken: REFRESH, user: PROFILE });
  await auth.saveAuthSession(app, { authToken: `${TOKEN}-2`, refreshToken: REFRESH, user: PROFILE });
  assert.deepEqual(app.alerts, [{ message: MEMORY_SESSION_NOTICE }]);
  assert.deepEqual(await auth.getAuthSession(app), { authToken: `${TOKEN}-2`, authUser: toAuthUser(PROFILE) });
  assert.doesNotMatch(await app.stored(), /secret/);
  // The next run (new helpers) finds no session.
  assert.equal(await createAuthSessionHelpers(creds).getAuthToken(app), '');
  await auth.clearAuthSession(app);
  assert.equal(await auth.getAuthToken(app), '');
  assert.equal(auth.getAuthUser(app), undefined);
  // An Error with the same message counts the same.
  creds.failWith = new Error(CREDENTIAL_STORAGE_UNAVAILABLE);
  await auth.saveAuthSession(app, { authToken: TOKEN, user: PROFILE });
  assert.equal(await auth.getAuthToken(app), TOKEN);
  assert.equal(app.alerts.length, 1);
});

test('other credential failures are thrown: no account record without its session, sign-out still forgets the account', async () => {
  const creds = memoryCredentials();
  const auth = createAuthSessionHelpers(creds);
  const app = await appWithConfig();
  await auth.saveAuthSession(app, { authToken: TOKEN, user: PROFILE });
  creds.failWith = 'The keyring refused the request.';
  await assert.rejects(auth.getAuthToken(app), (e) => e === creds.failWith);
  await assert.rejects(auth.clearAuthSession(app), (e) => e === creds.failWith);
  assert.equal(auth.getAuthUser(app), undefined);
  await assert.rejects(auth.saveAuthSession(app, { authToken: TOKEN, user: { ...PROFILE, id: 'u2' } }), (e) => e === creds.failWith);
  assert.equal(auth.getAuthUser(app), undefined);
  assert.deepEqual(app.alerts, []);
});
