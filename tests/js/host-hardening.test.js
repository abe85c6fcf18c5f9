// What a hostile or broken caller can do to the real host over --bridge-stdio
// and --serve-test: widen its own scope for the next start, set odd file
// modes, empty files it only reads, block on FIFOs, crash it with deep JSON,
// stall it with huge lines or unread bodies.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHmac } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { runHost, startBridgeStdio, startServeTest, tempDir } from '../e2e/lib/host.js';

const writeFile = (host, file, bytes, options = {}) =>
  host.call('plugin:fs|write_file', {}, { body: bytes, headers: { path: encodeURIComponent(file), options: JSON.stringify(options) } });

const replies = (stdout) => stdout.trim().split('\n').filter(Boolean).map((l) => JSON.parse(l));

test('a page cannot reach the app folders or widen its scope for the next start', async () => {
  const work = tempDir();
  const config = path.join(work.dir, 'data');
  const home = path.join(work.dir, 'home');
  mkdirSync(home);
  // The user picks a folder that holds the app's own data folder.
  const first = startBridgeStdio({ configDir: config, args: ['--test-hooks', '--test-dialog-answer', work.dir] });
  try {
    assert.equal(await first.invoke('plugin:dialog|open', { options: { directory: true } }), work.dir);
    assert.equal((await writeFile(first, path.join(home, 'ok.txt'), Buffer.from('ok'))).ok, true);
    const widened = Buffer.from(JSON.stringify({ allowedPaths: [{ path: '/', recursive: true }], forbiddenPaths: [] }));
    const attempts = [
      ['write the grants', () => writeFile(first, path.join(config, '.persisted-scope'), widened)],
      ['read the grants', () => first.call('plugin:fs|read_file', { path: path.join(config, '.persisted-scope') })],
      ['read the key', () => first.call('plugin:fs|read_file', { path: path.join(config, '.persisted-scope-key') })],
      ['remove the folder', () => first.call('plugin:fs|remove', { path: config, options: { recursive: true } })],
      ['list the folder', () => first.call('plugin:fs|read_dir', { path: config })],
      ['through ".."', () => first.call('plugin:fs|read_file', { path: `${home}/../data/.persisted-scope` })],
    ];
    for (const [name, attempt] of attempts) {
      const r = await attempt();
      assert.equal(r.ok, false, name);
      assert.match(r.error, /forbidden path/, name);
    }
  } finally {
    assert.equal(await first.close(), 0);
  }

  // A grants file the host did not sign (an earlier build, another program)
  // is ignored; one it signed never restores "/" or a system folder.
  const key = readFileSync(path.join(config, '.persisted-scope-key'));
  assert.equal(statSync(path.join(config, '.persisted-scope-key')).mode & 0o777, 0o600);
  const sign = (doc) => ({ ...doc, mac: createHmac('sha256', key).update(JSON.stringify(doc)).digest('hex') });
  const cases = [
    { name: 'unsigned', doc: { allowedPaths: [{ path: '/', recursive: true }], forbiddenPaths: [] }, readable: [] },
    { name: 'badly signed', doc: { ...sign({ allowedPaths: [], forbiddenPaths: [] }), allowedPaths: [{ path: '/etc', recursive: true }] }, readable: [] },
    { name: 'signed root and system folders', doc: sign({ allowedPaths: [{ path: '/', recursive: true }, { path: '/etc', recursive: true }, { path: home, recursive: true }], forbiddenPaths: [] }), readable: [home] },
  ];
  for (const c of cases) {
    writeFileSync(path.join(config, '.persisted-scope'), JSON.stringify(c.doc));
    writeFileSync(path.join(config, '.persisted-scope-asset'), JSON.stringify(c.doc));
    const next = startBridgeStdio({ configDir: config });
    try {
      const etc = await next.call('plugin:fs|read_file', { path: '/etc/hostname' });
      assert.match(etc.error ?? '', /forbidden path/, c.name);
      const mine = await next.call('plugin:fs|read_file', { path: path.join(home, 'ok.txt') });
      assert.equal(mine.ok, c.readable.includes(home), c.name);
    } finally {
      await next.close();
    }
  }
  work.remove();
});

test('file modes: permission bits only; truncating needs write; only regular files are opened', { timeout: 30000 }, async () => {
  const work = tempDir();
  const host = startBridgeStdio({ grant: [work.dir] });
  const umask = process.umask();
  try {
    const modes = [
      { mode: 0o4755, ok: false }, { mode: 0o2755, ok: false }, { mode: 0o1777, ok: false },
      { mode: 0o10644, ok: false }, { mode: -1, ok: false }, { mode: '0644', ok: false },
      { mode: 0o640, ok: true }, { mode: 0o777, ok: true },
    ];
    for (const [i, c] of modes.entries()) {
      for (const via of ['write_file', 'open']) {
        const file = path.join(work.dir, `mode-${via}-${i}`);
        const r = via === 'write_file'
          ? await writeFile(host, file, Buffer.from('x'), { mode: c.mode })
          : await host.call('plugin:fs|open', { path: file, options: { write: true, create: true, mode: c.mode } });
        assert.equal(r.ok, c.ok, `${via} ${c.mode}`);
        if (!c.ok) {
          assert.match(r.error, /`mode`.*permission bits/, `${via} ${c.mode}`);
          assert.equal(existsSync(file), false, `${via} ${c.mode}`);
        } else {
          assert.equal(statSync(file).mode & 0o7777, c.mode & ~umask, `${via} ${c.mode}`);
        }
      }
    }

    const kept = path.join(work.dir, 'kept.txt');
    writeFileSync(kept, 'keep this');
    for (const options of [{ read: true, truncate: true }, { truncate: true }, { append: true, truncate: true }]) {
      const r = await host.call('plugin:fs|open', { path: kept, options });
      assert.equal(r.ok, false, JSON.stringify(options));
      assert.match(r.error, /truncate needs write/, JSON.stringify(options));
    }
    assert.equal(readFileSync(kept, 'utf8'), 'keep this');

    // A FIFO (nobody on the other end) and a folder answer at once with an error.
    const fifo = path.join(work.dir, 'pipe');
    execFileSync('mkfifo', [fifo]);
    const special = [
      ['plugin:fs|read_file', { path: fifo }],
      ['plugin:fs|open', { path: fifo, options: { read: true } }],
      ['plugin:fs|open', { path: fifo, options: { write: true } }],
      ['plugin:fs|read_file', { path: work.dir }],
      ['plugin:fs|open', { path: work.dir }],
    ];
    for (const [cmd, args] of special) {
      const r = await host.call(cmd, args);
      assert.equal(r.ok, false, `${cmd} ${JSON.stringify(args)}`);
      assert.match(r.error, /not a regular file|No such device/, `${cmd} ${JSON.stringify(args)}`);
    }
    const out = path.join(work.dir, 'game.zip');
    const zip = await host.call('create_distribution_zip_streamed', {
      outputPath: out, assets: [{ id: 'a', path: fifo }], instructionsJson: '{}',
    });
    assert.equal(zip.ok, false);
    assert.match(zip.error, /Failed to read asset a .*not a regular file/);
    assert.equal(await host.invoke('plugin:fs|exists', { path: kept }), true, 'later commands still answer');
  } finally {
    await host.close();
    work.remove();
  }
});

test('deep JSON and over-long lines are refused; the host stays up', { timeout: 240000 }, async () => {
  const deep = (n) => '['.repeat(n) + ']'.repeat(n);
  const input = [
    `{"id":1,"cmd":"plugin:fs|exists","args":${deep(200000)}}`,
    `{"id":${deep(1000000)},"cmd":"plugin:fs|exists","args":{}}`,
    `{"id":2,"cmd":"plugin:event|emit","args":{"event":"x","payload":${deep(100000)}}}`,
    `{"id":3,"cmd":"plugin:app|version","args":{"deep":${deep(64)}}}`,
    `{"id":4,"cmd":"plugin:app|version","args":{"s":"${'['.repeat(100000)}"}}`,
    `{"id":5,"cmd":"x","args":"${' '.repeat(65 << 20)}"}`,
    '{"id":6,"cmd":"plugin:app|version","args":{}}',
  ].join('\n');
  const config = tempDir('qz-config-');
  const r = await runHost(['--bridge-stdio', '--config-dir', config.dir], { input: `${input}\n` });
  config.remove();
  assert.equal(r.code, 0, r.stderr);
  const all = replies(r.stdout);
  // Too deep to read an id from: answered without one.
  const refused = all.filter((m) => m.id === null).map((m) => m.error);
  assert.equal(refused.filter((e) => /^invalid request line: expected/.test(e)).length, 3, refused.join('\n'));
  assert.deepEqual(refused.filter((e) => /longer than/.test(e)), ['invalid request line: longer than 67108864 bytes']);
  const byId = new Map(all.map((m) => [m.id, m]));
  for (const id of [3, 4, 6]) assert.equal(byId.get(id)?.ok, true, `id ${id}: ${JSON.stringify(byId.get(id))}`);
  assert.equal(byId.has(5), false);

  const st = await startServeTest();
  try {
    const post = (cmd, body) => fetch(`${st.origin}/__quillmere/ipc/${encodeURIComponent(cmd)}`, {
      method: 'POST', headers: { 'x-quillmere-token': st.token, origin: st.origin, 'content-type': 'application/json' }, body,
    });
    const bad = await post('plugin:event|emit', `{"event":"x","payload":${deep(200000)}}`);
    assert.equal(bad.status, 400);
    assert.equal((await post('plugin:app|version', '{}')).status, 200);
  } finally {
    await st.close();
  }
});

test('the test server refuses a wrong token, Origin or Host before reading the body', { timeout: 30000 }, async () => {
  const st = await startServeTest();
  const { port } = new URL(st.origin);
  // Announces half a gigabyte and sends none of it: the answer must come anyway.
  const ask = (headers) => new Promise((resolve, reject) => {
    const s = net.connect(Number(port), '127.0.0.1');
    let got = '';
    s.on('data', (d) => { got += d; });
    s.on('error', reject);
    s.on('close', () => resolve(got.split('\r\n')[0]));
    s.write(`POST /__quillmere/ipc/plugin%3Aapp%7Cversion HTTP/1.1\r\n${headers.join('\r\n')}\r\nContent-Length: 500000000\r\n\r\n{`);
  });
  const host = `Host: 127.0.0.1:${port}`;
  try {
    const cases = [
      { name: 'no token', headers: [host, `Origin: ${st.origin}`], status: '401' },
      { name: 'wrong token', headers: [host, `Origin: ${st.origin}`, 'x-quillmere-token: nope'], status: '401' },
      { name: 'foreign origin', headers: [host, 'Origin: https://evil.example', `x-quillmere-token: ${st.token}`], status: '403' },
      { name: 'wrong host', headers: ['Host: evil.example', `Origin: ${st.origin}`, `x-quillmere-token: ${st.token}`], status: '403' },
    ];
    for (const c of cases) assert.match(await ask(c.headers), new RegExp(`^HTTP/1.1 ${c.status} `), c.name);
  } finally {
    await st.close();
  }
});

test('SQL statements cannot move SQLite\'s process-wide folders', async () => {
  const host = startBridgeStdio();
  try {
    const db = 'sqlite:pragmas.db';
    await host.invoke('plugin:sql|load', { db });
    for (const query of ["PRAGMA temp_store_directory = '/tmp'", "PRAGMA data_store_directory = '/tmp'", 'pragma TEMP_STORE_DIRECTORY']) {
      const r = await host.call('plugin:sql|execute', { db, query, values: [] });
      assert.equal(r.ok, false, query);
      assert.match(r.error, /not authorized/, query);
    }
    assert.deepEqual(await host.invoke('plugin:sql|select', { db, query: 'PRAGMA foreign_keys', values: [] }), [{ foreign_keys: 1 }]);
  } finally {
    await host.close();
  }
});
