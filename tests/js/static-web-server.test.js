// Static web servers through the real host over --bridge-stdio: a granted
// release folder is started, served to an HTTP client, listed and stopped.
// Servers start at the shared port 38181, so the test holds the same
// machine-wide lock as the native tests while it runs.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdirSync, writeFileSync, realpathSync } from 'node:fs';
import path from 'node:path';
import { startBridgeStdio, tempDir } from '../e2e/lib/host.js';

function portLock() {
  const child = spawn('flock', ['/tmp/quillmere-static-web-38181.lock', 'sh', '-c', 'echo locked; cat >/dev/null'], {
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  return new Promise((resolve, reject) => {
    child.stdout.once('data', () => resolve({ release: () => child.stdin.end() }));
    child.once('error', reject);
  });
}

// A stuck step must fail the test and end the process, which frees the lock for
// every other checkout's tests.
test('start, serve, list and stop a release folder', { timeout: 120_000 }, async () => {
  const lock = await portLock();
  const tmp = tempDir('qz-static-js-');
  const release = path.join(tmp.dir, 'Release');
  mkdirSync(release);
  writeFileSync(path.join(release, 'index.html'), '<!doctype html><p>release</p>');
  const script = Array.from({ length: 4000 }, (_, i) => `export const v${i} = ${i};`).join('\n');
  writeFileSync(path.join(release, 'main.js'), script);
  const ungranted = tempDir('qz-static-js-other-');
  writeFileSync(path.join(ungranted.dir, 'index.html'), 'not granted');
  const host = startBridgeStdio({ grant: [tmp.dir] });
  try {
    const info = await host.invoke('start_static_web_server', { rootPath: release });
    assert.deepEqual(Object.keys(info), ['serverId', 'rootPath', 'url']);
    assert.equal(info.serverId, '1');
    assert.equal(info.rootPath, realpathSync(release));
    assert.match(info.url, /^http:\/\/127\.0\.0\.1:\d+\/$/);

    const page = await fetch(info.url, { signal: AbortSignal.timeout(30_000) });
    assert.equal(page.status, 200);
    assert.equal(page.headers.get('content-type'), 'text/html; charset=utf-8');
    assert.equal(await page.text(), '<!doctype html><p>release</p>');
    assert.equal((await fetch(`${info.url}missing.js`, { signal: AbortSignal.timeout(30_000) })).status, 404);
    // a browser's Accept-Encoding gets the script gzipped; a client without gzip, the file as it is
    for (const [acceptEncoding, encoding] of [['gzip, deflate, br', 'gzip'], ['identity', null]]) {
      const got = await fetch(`${info.url}main.js`, { headers: { 'accept-encoding': acceptEncoding }, signal: AbortSignal.timeout(30_000) });
      assert.equal(got.status, 200);
      assert.equal(got.headers.get('content-type'), 'application/javascript; charset=utf-8');
      assert.equal(got.headers.get('content-encoding'), encoding, acceptEncoding);
      assert.equal(await got.text(), script);
    }

    const listed = await host.invoke('list_static_web_servers');
    assert.deepEqual(listed, [info]);
    assert.deepEqual(Object.keys(listed[0]), ['serverId', 'rootPath', 'url']);
    await assert.rejects(host.invoke('start_static_web_server', { rootPath: ungranted.dir }),
      (e) => e === 'Please select a valid folder.');
    assert.equal(await host.invoke('stop_static_web_server', { serverId: '1' }), true);
    assert.equal(await host.invoke('stop_static_web_server', { serverId: '1' }), false);
    await assert.rejects(fetch(info.url, { signal: AbortSignal.timeout(30_000) }));
    assert.deepEqual(await host.invoke('list_static_web_servers'), []);
  } finally {
    assert.equal(await host.close(), 0);
    tmp.remove();
    ungranted.remove();
    lock.release();
  }
});
