// Capability checks, the file-system scope with dialog picks and persisted
// grants, and the opener's allow-list, against the real host over --bridge-stdio.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync, existsSync, readFileSync, symlinkSync } from 'node:fs';
import path from 'node:path';
import { startBridgeStdio, tempDir } from '../e2e/lib/host.js';

const writeFile = (host, file, bytes, extra = {}) =>
  host.call('plugin:fs|write_file', {}, { body: bytes, headers: { path: encodeURIComponent(file), options: '{}' }, ...extra });

test('refused calls get the permission error and never reach the plug-in', async () => {
  const work = tempDir();
  const host = startBridgeStdio({ grant: [work.dir] });
  try {
    const target = path.join(work.dir, 'made-by-refused-call');
    const cases = [
      { name: 'not granted', cmd: 'plugin:window|set_size', args: { label: 'main', value: { width: 1, height: 1 } }, want: /not allowed/ },
      { name: 'not granted fs', cmd: 'plugin:fs|ftruncate', args: { rid: 1 }, want: /not allowed/ },
      { name: 'foreign origin', cmd: 'plugin:fs|mkdir', args: { path: target }, extra: { origin: 'https://evil.example' }, want: /not allowed from origin/ },
      { name: 'another window', cmd: 'plugin:fs|mkdir', args: { path: target }, extra: { window: 'other' }, want: /not allowed on window/ },
      { name: 'own command from a foreign origin', cmd: 'get_project_media_server_origin', extra: { origin: 'null' }, want: /not allowed from origin/ },
      { name: 'unknown plug-in', cmd: 'plugin:nope|x', want: /not allowed/ },
    ];
    for (const c of cases) {
      const r = await host.call(c.cmd, c.args ?? {}, c.extra ?? {});
      assert.equal(r.ok, false, c.name);
      assert.match(r.error, c.want, c.name);
    }
    assert.equal(existsSync(target), false, 'the refused mkdir did not run');
    // The same call from the app's own page does run.
    assert.equal((await host.call('plugin:fs|mkdir', { path: target })).ok, true);
    assert.equal(existsSync(target), true);
    // Granted commands this platform cannot carry out say so.
    const menu = await host.call('plugin:menu|new', {});
    assert.deepEqual([menu.ok, menu.error], [false, 'not supported on this platform']);
  } finally {
    await host.close();
    work.remove();
  }
});

test('the file-system scope: empty at first, a dialog pick grants, the grant persists, links out stay out', async () => {
  const work = tempDir();
  const config = tempDir('qz-config-');
  const project = path.join(work.dir, 'project');
  const outside = path.join(work.dir, 'outside');
  mkdirSync(project);
  mkdirSync(outside);
  writeFileSync(path.join(outside, 'secret.txt'), 'secret');
  symlinkSync(outside, path.join(project, 'link-out'));
  const file = path.join(project, 'files', 'a.bin');
  const bytes = Buffer.from([0, 1, 2, 250, 255]);

  const first = startBridgeStdio({ configDir: config.dir, args: ['--test-hooks', '--test-dialog-answer', project] });
  try {
    const before = [
      ['plugin:fs|exists', { path: project }],
      ['plugin:fs|mkdir', { path: path.join(project, 'files'), options: { recursive: true } }],
      ['plugin:fs|read_dir', { path: project }],
      ['plugin:fs|read_file', { path: file }],
      ['plugin:fs|remove', { path: project }],
      ['plugin:fs|open', { path: file, options: { write: true, create: true } }],
      ['plugin:fs|create', { path: file }],
    ];
    for (const [cmd, args] of before) {
      const r = await first.call(cmd, args);
      assert.equal(r.ok, false, cmd);
      assert.match(r.error, /forbidden path/, cmd);
    }
    assert.match((await writeFile(first, file, bytes)).error, /forbidden path/);

    // A folder pick (queued answer) enters the scope as a real one does.
    assert.equal(await first.invoke('plugin:dialog|open', { options: { directory: true, title: 'Pick' } }), project);
    await first.invoke('plugin:fs|mkdir', { path: path.join(project, 'files'), options: { recursive: true } });
    assert.equal((await writeFile(first, file, bytes)).ok, true);
    const read = await first.call('plugin:fs|read_file', { path: file });
    assert.deepEqual(Buffer.from(read.body, 'base64'), bytes);
    assert.equal(await first.invoke('plugin:fs|exists', { path: file }), true);
    const names = (await first.invoke('plugin:fs|read_dir', { path: project })).map((e) => e.name).sort();
    assert.deepEqual(names, ['files', 'link-out']);

    // Streamed writes through a handle.
    const rid = await first.invoke('plugin:fs|open', { path: path.join(project, 'files', 'b.bin'), options: { write: true, create: true, truncate: true } });
    await first.invoke('plugin:fs|write', {}, { body: Buffer.from('ab'), headers: { rid: String(rid) } });
    await first.invoke('plugin:fs|write', {}, { body: Buffer.from('cd'), headers: { rid: String(rid) } });
    await first.invoke('plugin:resources|close', { rid });
    assert.equal(readFileSync(path.join(project, 'files', 'b.bin'), 'utf8'), 'abcd');

    // Escapes: a link from inside to outside, "..", and a sibling folder.
    for (const p of [path.join(project, 'link-out', 'secret.txt'), `${project}/../outside/secret.txt`, path.join(outside, 'secret.txt')]) {
      const r = await first.call('plugin:fs|read_file', { path: p });
      assert.match(r.error ?? '', /forbidden path/, p);
    }
    // What an export meets when a project file is a link out of the project:
    // the refusal says where the link leads and what to do.
    const linked = path.join(project, 'link-out', 'secret.txt');
    assert.equal((await first.call('plugin:fs|exists', { path: linked, options: {} })).error,
      `forbidden path: ${linked} (it leads through a link to ${path.join(outside, 'secret.txt')}, outside the folders this editor may use; replace the link with a copy of the file)`);
    assert.equal((await first.call('plugin:fs|exists', { path: path.join(outside, 'secret.txt'), options: {} })).error,
      `forbidden path: ${path.join(outside, 'secret.txt')} (outside the folders this editor may use)`);
  } finally {
    assert.equal(await first.close(), 0);
  }

  // A new run with the same data folder still has the grant; another data folder does not.
  const second = startBridgeStdio({ configDir: config.dir });
  const fresh = startBridgeStdio();
  try {
    const again = await second.call('plugin:fs|read_file', { path: file });
    assert.deepEqual(Buffer.from(again.body, 'base64'), bytes);
    assert.match((await fresh.call('plugin:fs|read_file', { path: file })).error, /forbidden path/);
    assert.ok(existsSync(path.join(config.dir, '.persisted-scope')));
    assert.ok(existsSync(path.join(config.dir, '.persisted-scope-asset')));
  } finally {
    await second.close();
    await fresh.close();
    config.remove();
    work.remove();
  }
});

test('open_url hands only our own pages to the launcher, never with a chosen program', async () => {
  const host = startBridgeStdio({ args: ['--test-hooks'] });
  const log = path.join(host.configDir, 'opened-urls.log');
  try {
    const cases = [
      { url: 'https://quillmere.app/docs/scenes', ok: true },
      { url: 'https://discord.gg/quillmere', ok: true },
      { url: 'https://example.com/', ok: false },
      { url: 'https://quillmere.app.evil.example/', ok: false },
      { url: 'http://quillmere.app/docs', ok: false },
      { url: 'https://discord.gg/quillmere-other', ok: false },
      { url: 'file:///etc/passwd', ok: false },
      { url: 'https://quillmere.app/docs', with: 'firefox', ok: false },
    ];
    for (const c of cases) {
      const r = await host.call('plugin:opener|open_url', { url: c.url, with: c.with ?? null });
      assert.equal(r.ok, c.ok, c.url);
      if (!c.ok) assert.match(r.error, /Not allowed to open url/, c.url);
    }
    const opened = readFileSync(log, 'utf8').trim().split('\n');
    assert.deepEqual(opened, ['https://quillmere.app/docs/scenes', 'https://discord.gg/quillmere']);
  } finally {
    await host.close();
  }
});

test('path commands', async () => {
  const host = startBridgeStdio();
  try {
    const cases = [
      ['plugin:path|join', { paths: ['/a', 'b', '../c', 'd.txt'] }, '/a/c/d.txt'],
      ['plugin:path|join', { paths: ['/a/', '', 'b/'] }, '/a/b'],
      ['plugin:path|basename', { path: '/a/b/c.txt' }, 'c.txt'],
      ['plugin:path|basename', { path: '/a/b/c.txt', ext: '.txt' }, 'c'],
      ['plugin:path|dirname', { path: '/a/b/c.txt' }, '/a/b'],
      ['plugin:path|extname', { path: '/a/b/c.tar.gz' }, 'gz'],
      ['plugin:path|is_absolute', { path: 'a/b' }, false],
      ['plugin:path|normalize', { path: '/a/./b/../c/' }, '/a/c'],
    ];
    for (const [cmd, args, want] of cases) assert.deepEqual(await host.invoke(cmd, args), want, `${cmd} ${JSON.stringify(args)}`);
    assert.match((await host.call('plugin:path|join', { paths: 'x' })).error, /`paths`/);
  } finally {
    await host.close();
  }
});
