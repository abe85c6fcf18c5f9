// The account API client against the stand-in account service on 127.0.0.1:
// base URLs, what each call sends, how answers and failures become results
// and errors, and where tokens may and may not go.
import { after, before, beforeEach, test } from 'node:test';
import assert from 'node:assert/strict';
import { startAccountServer } from '../../tests/fixtures/account-server/server.js';
import { DEFAULT_LOCAL_API_BASE_URL, DEFAULT_REMOTE_API_BASE_URL, createAccountApiClient, resolveApiBaseUrl } from './accountApi.js';

const TOKEN = 'tok-7c41e9-secret';
let stub;
before(async () => {
  stub = await startAccountServer();
});
after(() => stub?.close());
beforeEach(() => {
  stub.requests.length = 0;
  stub.respond = ({ body }) => ({ json: { jsonrpc: '2.0', id: body?.id ?? null, result: { ok: true } } });
});

const client = () => createAccountApiClient({ baseUrl: stub.url });
const answer = (reply) => {
  stub.respond = () => reply;
};

test('resolveApiBaseUrl: by the page it runs on', () => {
  const local = DEFAULT_LOCAL_API_BASE_URL;
  const remote = DEFAULT_REMOTE_API_BASE_URL;
  const q = (v) => `?apiBaseUrl=${encodeURIComponent(v)}`;
  const cases = [
    [undefined, local],
    [null, local],
    ['', local],
    ['not a url', local],
    ['http://localhost:5173/', local],
    ['quillmere://localhost/index.html', local],
    [`quillmere://localhost/index.html${q('http://localhost:9100')}`, 'http://localhost:9100'],
    [`http://127.0.0.1:4000/${q('  http://127.0.0.1:9000///  ')}`, 'http://127.0.0.1:9000'],
    [`http://[::1]:4000/${q('https://[::1]:9443/rpc/')}`, 'https://[::1]:9443/rpc'],
    [`http://LOCALHOST/${q('http://127.0.0.1:9000/v1')}`, 'http://127.0.0.1:9000/v1'],
    [`http://localhost/${q('http://api.example.com')}`, local],
    [`http://localhost/${q('https://127.0.0.2:9000')}`, local],
    [`http://localhost/${q('ftp://127.0.0.1')}`, local],
    [`http://localhost/${q('127.0.0.1:9000')}`, local],
    [`http://localhost/${q('   ')}`, local],
    [`https://app.example.com/${q('http://127.0.0.1:9000')}`, remote],
    [`http://127.0.0.2/${q('http://127.0.0.1:9000')}`, remote],
    ['http://localhost.example.com/', remote],
  ];
  for (const [page, expected] of cases) assert.equal(resolveApiBaseUrl(page), expected, String(page));
  assert.equal(resolveApiBaseUrl(new URL(`http://localhost/${q('http://localhost:1/')}`)), 'http://localhost:1');
});

test('creation: trimmed base URL without trailing slashes, "/rpc" kept or appended; empty and insecure ones refused', () => {
  const made = [
    ['http://127.0.0.1:9/', 'http://127.0.0.1:9', 'http://127.0.0.1:9/rpc'],
    ['  https://api.example.com/v1///  ', 'https://api.example.com/v1', 'https://api.example.com/v1/rpc'],
    ['https://api.example.com/rpc', 'https://api.example.com/rpc', 'https://api.example.com/rpc'],
    ['https://api.example.com/rpc//', 'https://api.example.com/rpc', 'https://api.example.com/rpc'],
    ['http://localhost:8787', 'http://localhost:8787', 'http://localhost:8787/rpc'],
    ['http://[::1]:8787', 'http://[::1]:8787', 'http://[::1]:8787/rpc'],
    ['http://127.8.0.1', 'http://127.8.0.1', 'http://127.8.0.1/rpc'],
  ];
  for (const [baseUrl, base, rpc] of made) {
    const c = createAccountApiClient({ baseUrl });
    assert.deepEqual([c.getBaseUrl(), c.getRpcUrl()], [base, rpc], baseUrl);
  }
  for (const baseUrl of ['', '   ', '///', ' / ']) {
    assert.throws(() => createAccountApiClient({ baseUrl }), { message: 'API base URL is not configured.' }, baseUrl);
  }
  const insecure = 'API base URL must use https unless it is a loopback address.';
  for (const baseUrl of ['http://api.example.com', 'http://10.0.0.2:8787', 'http://localhost.example.com', 'http://127.0.0.1.example.com', 'ftp://127.0.0.1', 'ws://127.0.0.1', 'api.example.com', '/api']) {
    assert.throws(() => createAccountApiClient({ baseUrl }), { message: insecure }, baseUrl);
  }
  // Without a base URL the page decides; without a page the local default.
  assert.equal(createAccountApiClient().getBaseUrl(), DEFAULT_LOCAL_API_BASE_URL);
  assert.equal(createAccountApiClient(null).getBaseUrl(), DEFAULT_LOCAL_API_BASE_URL);
  assert.equal(createAccountApiClient({ baseUrl: null, pageUrl: 'https://app.example.com/' }).getRpcUrl(), `${DEFAULT_REMOTE_API_BASE_URL}/rpc`);
  assert.equal(createAccountApiClient({ pageUrl: `http://localhost/?apiBaseUrl=${stub.url}/` }).getRpcUrl(), `${stub.url}/rpc`);
});

test('each operation: its method and params, ids counting from 1, the bearer header only with a token', async () => {
  const c = client();
  const calls = [
    [() => c.requestAuthOtp({ email: 'a@b.co' }), 'user.requestAuthOtp', { email: 'a@b.co' }, null],
    [() => c.authenticate({ email: 'a@b.co', otp: '123456' }), 'user.authenticate', { email: 'a@b.co', otp: '123456' }, null],
    [() => c.register({ email: 'a@b.co', registerCode: 'rc1' }), 'user.register', { email: 'a@b.co', registerCode: 'rc1' }, null],
    [() => c.reissueRegisterToken({ email: 'a@b.co', registerCode: 'rc1' }), 'user.reissueToken', { email: 'a@b.co', registerCode: 'rc1' }, null],
    [() => c.getProfile({ authToken: `  ${TOKEN} ` }), 'user.getProfile', {}, `Bearer ${TOKEN}`],
    [() => c.getProfile({ authToken: '   ' }), 'user.getProfile', {}, null],
    [() => c.getProfile({}), 'user.getProfile', {}, null],
    [() => c.createProject({ authToken: TOKEN, name: ' Moon ', description: '  a story  ' }), 'project.createProject', { name: ' Moon ', description: 'a story' }, `Bearer ${TOKEN}`],
    [() => c.createProject({ authToken: TOKEN, name: 'Moon', description: '   ' }), 'project.createProject', { name: 'Moon' }, `Bearer ${TOKEN}`],
    [() => c.createProject({ authToken: TOKEN, name: 'Moon', description: 7 }), 'project.createProject', { name: 'Moon' }, `Bearer ${TOKEN}`],
    [() => c.addMembers({ authToken: TOKEN, projectId: 'p1', memberEmails: ['x@y.co'], role: ' editor ' }), 'project.addMembers', { projectId: 'p1', memberEmails: ['x@y.co'], role: 'editor' }, `Bearer ${TOKEN}`],
    [() => c.addMembers({ authToken: TOKEN, projectId: 'p1', memberEmails: 'x@y.co', role: '  ' }), 'project.addMembers', { projectId: 'p1', memberEmails: [] }, `Bearer ${TOKEN}`],
    [() => c.rpcCall({ method: 'user.custom', headers: { 'x-extra': '1' } }), 'user.custom', {}, null],
  ];
  for (const [run] of calls) await run();
  assert.equal(stub.requests.length, calls.length);
  calls.forEach(([, method, params, authorization], i) => {
    const r = stub.requests[i];
    assert.equal(r.method, 'POST');
    assert.equal(r.path, '/rpc');
    assert.equal(r.headers['content-type'], 'application/json');
    assert.deepEqual(r.body, { jsonrpc: '2.0', id: i + 1, method, params }, method);
    assert.equal(r.headers.authorization ?? null, authorization, `${method} #${i + 1}`);
  });
  assert.equal(stub.requests.at(-1).headers['x-extra'], '1');
  // A second client counts on its own.
  await client().getProfile({ authToken: TOKEN });
  assert.equal(stub.requests.at(-1).body.id, 1);
});

test('results: the `result` as it comes, whatever the HTTP status; `requestAuthOtp` resolves with nothing', async () => {
  const c = client();
  answer({ json: { jsonrpc: '2.0', id: 1, result: { isNewUser: true, registerCode: 'rc9' } } });
  assert.deepEqual(await c.authenticate({ email: 'a@b.co', otp: '1' }), { isNewUser: true, registerCode: 'rc9' });
  answer({ status: 201, json: { jsonrpc: '2.0', id: 2, result: null } });
  assert.equal(await c.rpcCall({ method: 'm' }), null);
  answer({ json: { jsonrpc: '2.0', id: 3, error: null, result: 0 } });
  assert.equal(await c.rpcCall({ method: 'm' }), 0);
  answer({ json: { jsonrpc: '2.0', id: 4, result: { sent: true } } });
  assert.equal(await c.requestAuthOtp({ email: 'a@b.co' }), undefined);
});

test('errors: code, message, details, status and method of every failing answer', async () => {
  const rpc = (fields) => ({ jsonrpc: '2.0', id: 1, ...fields });
  const cases = [
    [{ json: rpc({ error: { code: -32000, message: 'x', data: { code: 'OTP_INVALID' } } }) }, { code: 'OTP_INVALID', message: 'x', details: {}, status: 200 }],
    [{ status: 400, json: rpc({ error: { code: -32602, message: 'Bad email', data: { code: 'VALIDATION_ERROR', details: { field: 'email' } } } }) }, { code: 'VALIDATION_ERROR', message: 'Bad email', details: { field: 'email' }, status: 400 }],
    [{ status: 500, json: rpc({ error: { code: -32603, message: 'boom' } }) }, { code: -32603, message: 'boom', details: {}, status: 500 }],
    [{ json: rpc({ error: { data: { code: '', details: ['not', 'an object'] } } }) }, { code: 'RPC_METHOD_ERROR', message: 'RPC method failed.', details: {}, status: 200 }],
    [{ json: rpc({ error: 'text' }) }, { code: 'RPC_METHOD_ERROR', message: 'RPC method failed.', details: {}, status: 200 }],
    [{ json: rpc({}) }, { code: 'RPC_NO_RESULT', message: 'RPC response is missing result.', details: {}, status: 200 }],
    [{ status: 404, json: { message: 'not here' } }, { code: 'RPC_NO_RESULT', message: 'RPC response is missing result.', details: {}, status: 404 }],
    [{ text: 'null' }, { code: 'RPC_NO_RESULT', message: 'RPC response is missing result.', details: {}, status: 200 }],
    [{ text: '[{"result":1}]' }, { code: 'RPC_NO_RESULT', message: 'RPC response is missing result.', details: {}, status: 200 }],
  ];
  for (const [reply, expected] of cases) {
    answer(reply);
    const error = await client().authenticate({ email: 'a@b.co', otp: '1' }).then(() => assert.fail('resolved'), (e) => e);
    assert.ok(error instanceof Error);
    const { code, message, details, status, method } = error;
    assert.deepEqual({ code, message, details, status, method }, { ...expected, method: 'user.authenticate' }, JSON.stringify(reply));
  }
});

test('RPC_INVALID_JSON: the status, the method and the parse failure as its cause, without the quoted body', async () => {
  for (const [status, text] of [[502, '<html>Bad gateway</html>'], [200, ''], [200, '{"jsonrpc":"2.0","id":1,"result":{"authToken":"abc-secret-123","b":x}}']]) {
    answer({ status, text });
    let native;
    try {
      JSON.parse(text);
    } catch (e) {
      native = e.message;
    }
    const error = await client().register({ email: 'a@b.co', registerCode: 'rc' }).then(() => assert.fail('resolved'), (e) => e);
    assert.deepEqual([error.code, error.message, error.status, error.method], ['RPC_INVALID_JSON', 'Server returned an invalid JSON response.', status, 'user.register'], text);
    assert.deepEqual(Object.keys(error.details), ['cause']);
    const cause = error.details.cause;
    assert.ok(cause.length > 0 && cause.startsWith(native.split('"')[0]), cause);
    assert.doesNotMatch(cause, /123|html/, cause);
  }
});

test('tokens: never in an error, never in the URL; refused redirects keep the header from other addresses', async () => {
  answer({ status: 401, json: { jsonrpc: '2.0', id: 1, error: { message: `token ${TOKEN} expired`, data: { code: 'UNAUTHORIZED', details: { token: TOKEN, seen: [`Bearer ${TOKEN}`] } } } } });
  const error = await client().getProfile({ authToken: TOKEN }).then(() => assert.fail('resolved'), (e) => e);
  assert.equal(error.code, 'UNAUTHORIZED');
  assert.equal(error.message, 'token [redacted] expired');
  assert.deepEqual(error.details, { token: '[redacted]', seen: ['Bearer [redacted]'] });
  assert.doesNotMatch(JSON.stringify({ ...error, stack: error.stack }), new RegExp(TOKEN));
  assert.equal(stub.requests.at(-1).path, '/rpc');
  assert.doesNotMatch(stub.requests.at(-1).text, new RegExp(TOKEN));

  const elsewhere = await startAccountServer();
  try {
    for (const status of [301, 307, 308]) {
      answer({ status, headers: { location: `${elsewhere.url}/rpc` }, text: '' });
      await assert.rejects(client().getProfile({ authToken: TOKEN }), (e) => e instanceof TypeError, String(status));
    }
    assert.equal(elsewhere.requests.length, 0);
  } finally {
    await elsewhere.close();
  }
});

test('a request that cannot be made is thrown as it comes', async () => {
  const gone = await startAccountServer();
  await gone.close();
  const c = createAccountApiClient({ baseUrl: gone.url });
  const error = await c.requestAuthOtp({ email: 'a@b.co' }).then(() => assert.fail('resolved'), (e) => e);
  assert.ok(error instanceof TypeError, String(error));
  assert.equal(error.code, undefined);
});
