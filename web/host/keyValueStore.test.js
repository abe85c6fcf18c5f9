// The key-value store and the host command adapters over the real host
// (--bridge-stdio): app.db in the configuration folder, a granted folder for
// the file-system commands.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import path from 'node:path';
import { startBridgeStdio, tempDir } from '../../tests/e2e/lib/host.js';
import { createKeyValueStore } from './keyValueStore.js';
import { fsExists, fsMkdir, fsReadDir, fsWriteFile, getAppVersion, toHostFileUrl } from './hostCommands.js';
import { createFilePicker } from './filePicker.js';

let host;
let granted;
let outside;
const calls = [];
const invoke = (cmd, args, extra) => {
  calls.push(cmd);
  return host.invoke(cmd, args, extra);
};
before(() => {
  granted = tempDir('qz-kv-granted-');
  outside = tempDir('qz-kv-outside-');
  host = startBridgeStdio({ grant: [granted.dir] });
});
after(async () => {
  await host.close();
  granted.remove();
  outside.remove();
});

test('app.db in the configuration folder: JSON values, bare text, queued gets, reconnect after a close', async () => {
  const store = createKeyValueStore({ invoke });
  await assert.rejects(store.get('userConfig'), { message: 'Db not initialized. Call init() first.' });

  const init = store.init();
  const gets = [store.get('missing'), store.get('also-missing')];
  await init;
  const [a, b] = await Promise.all(gets);
  assert.deepEqual([a, b], [null, null], 'gets issued before init finishes queue behind it');
  assert.ok(existsSync(path.join(host.configDir, 'app.db')));
  assert.deepEqual(await invoke('plugin:sql|select', { db: 'sqlite:app.db', query: "SELECT name FROM sqlite_master WHERE type = 'table'", values: [] }), [{ name: 'kv' }]);

  const cases = [
    ['text', 'hello'],
    ['number', 42],
    ['object', { auth: { user: { name: "O'Brien" } }, '__proto__': 1 }],
    ['list', [{ id: 'p1', projectPath: '/x' }]],
    ["key'); DROP TABLE kv; --", true],
  ];
  for (const [key, value] of cases) await store.set(key, value);
  for (const [key, value] of cases) assert.deepEqual(await store.get(key), value, key);
  const raw = await invoke('plugin:sql|select', { db: 'sqlite:app.db', query: 'SELECT value FROM kv WHERE key = $1', values: ['text'] });
  assert.deepEqual(raw, [{ value: '"hello"' }], 'a string keeps its JSON quotes');

  await invoke('plugin:sql|execute', { db: 'sqlite:app.db', query: 'INSERT INTO kv (key, value) VALUES ($1, $2)', values: ['bare', 'not json {'] });
  assert.equal(await store.get('bare'), 'not json {');

  await store.remove('text');
  assert.equal(await store.get('text'), null);

  // Another holder closes the bridge's pool: the next call reconnects once and succeeds.
  await host.invoke('plugin:sql|close', { db: 'sqlite:app.db' });
  calls.length = 0;
  assert.equal(await store.get('number'), 42);
  assert.equal(calls.filter((c) => c === 'plugin:sql|load').length, 1);

  await assert.rejects(
    invoke('plugin:sql|execute', { db: 'sqlite:app.db', query: 'INSERT INTO nowhere VALUES (1)', values: [] }),
    (err) => typeof err === 'string' && /no such table/.test(err),
  );
});

test('file-system adapters work in a granted folder and are refused outside it', async () => {
  const file = path.join(granted.dir, 'sub', 'a b#.txt');
  await fsMkdir(path.join(granted.dir, 'sub'), { recursive: true }, { invoke });
  await fsMkdir(path.join(granted.dir, 'sub'), { recursive: true }, { invoke });
  assert.equal(await fsExists(file, {}, { invoke }), false);
  await fsWriteFile(file, new Uint8Array([104, 105]), {}, { invoke });
  await fsWriteFile(file, 'hello', {}, { invoke });
  assert.equal(readFileSync(file, 'utf8'), 'hello', 'a write replaces the file');
  assert.equal(await fsExists(file, {}, { invoke }), true);
  const entries = await fsReadDir(path.join(granted.dir, 'sub'), {}, { invoke });
  assert.deepEqual(entries.map((e) => e.name), ['a b#.txt']);

  mkdirSync(path.join(outside.dir, 'd'));
  writeFileSync(path.join(outside.dir, 'f'), 'x');
  const refused = [
    () => fsExists(path.join(outside.dir, 'f'), {}, { invoke }),
    () => fsReadDir(path.join(outside.dir, 'd'), {}, { invoke }),
    () => fsWriteFile(path.join(outside.dir, 'new'), 'x', {}, { invoke }),
    () => fsWriteFile(path.join(granted.dir, '..', path.basename(outside.dir), 'new'), 'x', {}, { invoke }),
    () => fsMkdir(path.join(outside.dir, 'm'), {}, { invoke }),
  ];
  for (const call of refused) await assert.rejects(call(), (err) => typeof err === 'string' && /forbidden path/.test(err));
  assert.equal(existsSync(path.join(outside.dir, 'new')), false);
  await assert.rejects(fsExists('https://example.com/x', {}, { invoke }), (err) => String(err).includes('Must be a file URL.'));
  assert.equal(typeof (await getAppVersion({ invoke })), 'string');
});

test('file picker sends frozen options with its defaults; asset URLs per transport', async () => {
  const sent = [];
  const picker = createFilePicker({ invoke: async (cmd, args) => (sent.push([cmd, args]), null) });
  assert.equal(await picker.openFolderPicker({ title: 'Pick' }), null);
  assert.equal(await picker.saveFilePicker({ defaultPath: '/x/game.zip' }), null);
  assert.deepEqual(sent[0], ['plugin:dialog|open', { options: { directory: true, multiple: false, title: 'Pick', recursive: true } }]);
  assert.ok(Object.isFrozen(sent[0][1].options));
  assert.deepEqual(sent[1][1].options, { title: 'Save File', filters: [], defaultPath: '/x/game.zip' });
  const failing = createFilePicker({ invoke: async () => { throw 'dialog failed'; } });
  const logged = [];
  const original = console.error;
  console.error = (...a) => logged.push(a);
  try {
    await assert.rejects(failing.openFilePicker(), (e) => e === 'dialog failed');
  } finally {
    console.error = original;
  }
  assert.equal(logged[0][0], 'Error opening file dialog:');

  assert.equal(toHostFileUrl('/home/a b/ü#1.png', 'asset', { transport: 'ipc' }), 'asset://localhost/%2Fhome%2Fa%20b%2F%C3%BC%231.png');
  assert.equal(toHostFileUrl('/p/x.png', 'asset', { transport: 'http', token: 't&1' }), '/__quillmere/asset?path=%2Fp%2Fx.png&token=t%261');
});
