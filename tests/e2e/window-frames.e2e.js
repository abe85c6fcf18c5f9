// The real window and what reaches the host from inside it: a sandboxed frame
// (its origin is "null") must not run commands, whatever the page was granted,
// while the page itself keeps working; deep JSON is refused; and an export to
// a file picked in the save dialog (only that file granted) succeeds.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { openWindow, waitForProjectsPage } from './lib/webkit.js';
import { tempDir } from './lib/host.js';

let win;
let work;
let release;
before(async () => {
  work = tempDir('qz-frames-');
  release = tempDir('qz-release-');
  win = await openWindow({
    args: ['--grant-path', work.dir, '--test-hooks', '--test-dialog-answer', path.join(release.dir, 'game.zip')],
  });
  const d = win.driver;
  await waitForProjectsPage(d);
});
after(async () => {
  await win?.close();
  work?.remove();
  release?.remove();
});

// POSTs a command the way a hostile frame can: text/plain, no-cors, no preflight.
const post = (cmd, args) => `
  const done = arguments[arguments.length - 1];
  fetch('ipc://localhost/' + encodeURIComponent(${JSON.stringify(cmd)}), {
    method: 'POST', mode: 'no-cors', headers: { 'Content-Type': 'text/plain' }, body: ${JSON.stringify(JSON.stringify(args))},
  }).then(() => setTimeout(() => done('sent'), 100), (e) => setTimeout(() => done(String(e)), 100));`;

test('a sandboxed srcdoc frame cannot create or remove files; the page still can', async () => {
  const d = win.driver;
  const victim = path.join(work.dir, 'keep-me');
  mkdirSync(victim);
  writeFileSync(path.join(victim, 'work.txt'), 'work');
  const made = path.join(work.dir, 'made-by-frame');

  await d.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const f = document.createElement('iframe');
    f.id = 'hostile';
    f.setAttribute('sandbox', 'allow-scripts');
    f.srcdoc = '<p>frame</p>';
    document.body.appendChild(f);
    // The window keeps navigation on our own pages, so the frame may stay at
    // its first empty document; sandboxed, that one has a null origin too.
    setTimeout(done, 300);`);
  await d.switchTo().frame(await d.findElement({ id: 'hostile' }));
  assert.equal(await d.executeScript('return String(window.origin)'), 'null');
  const calls = [
    ['plugin:fs|mkdir', { path: made }],
    ['plugin:fs|remove', { path: victim, options: { recursive: true } }],
  ];
  // The requests do reach the host (an answer, opaque to the frame, comes back).
  for (const [cmd, args] of calls) assert.equal(await d.executeAsyncScript(post(cmd, args)), 'sent', cmd);
  await d.switchTo().defaultContent();

  assert.equal(existsSync(made), false, 'the frame made a folder');
  assert.equal(existsSync(path.join(victim, 'work.txt')), true, 'the frame removed a folder');

  // The same calls from the page itself (its own origin) do run.
  const status = await d.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    fetch('ipc://localhost/' + encodeURIComponent('plugin:fs|mkdir'), {
      method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ path: ${JSON.stringify(made)} }),
    }).then((r) => done(r.status), (e) => done(String(e)));`);
  assert.equal(status, 200);
  assert.equal(existsSync(made), true);
});

const invoke = (cmd, args) => `
  const done = arguments[arguments.length - 1];
  fetch('ipc://localhost/' + encodeURIComponent(${JSON.stringify(cmd)}), {
    method: 'POST', headers: { 'Content-Type': 'application/json' }, body: ${JSON.stringify(JSON.stringify(args))},
  }).then(async (r) => done({ status: r.status, value: await r.json() }), (e) => done({ error: String(e) }));`;

test('deeply nested JSON from the page is refused and the window keeps answering', async () => {
  const d = win.driver;
  const status = await d.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const n = 200000;
    fetch('ipc://localhost/' + encodeURIComponent('plugin:event|emit'), {
      method: 'POST', headers: { 'Content-Type': 'application/json' },
      body: '{"event":"x","payload":' + '['.repeat(n) + ']'.repeat(n) + '}',
    }).then((r) => done(r.status), (e) => done(String(e)));`);
  assert.equal(status, 400);
  const version = await d.executeAsyncScript(invoke('plugin:app|version', {}));
  assert.deepEqual(version, { status: 200, value: '1.4.2' });
});

test('an export to a file picked in the save dialog writes a whole archive there', async () => {
  const d = win.driver;
  const target = path.join(release.dir, 'game.zip');
  const picked = await d.executeAsyncScript(invoke('plugin:dialog|save', { options: { title: 'Export' } }));
  assert.deepEqual(picked, { status: 200, value: target });
  const exported = await d.executeAsyncScript(invoke('create_distribution_zip_streamed', {
    outputPath: target, assets: [], instructionsJson: '{}', mainJs: 'console.log(1)',
  }));
  assert.equal(exported.status, 200, JSON.stringify(exported));
  assert.equal(exported.value.zipBytes > 0, true);
  execFileSync('unzip', ['-t', '-qq', target]);
  assert.deepEqual(readdirSync(release.dir), ['game.zip'], 'no work file left beside it');
  // Only the picked file was granted, not its folder.
  const other = await d.executeAsyncScript(invoke('create_distribution_zip_streamed', {
    outputPath: path.join(release.dir, 'other.zip'), assets: [], instructionsJson: '{}',
  }));
  assert.equal(other.status, 400);
  assert.match(other.value, /outside the allowed file system scope/);
});
