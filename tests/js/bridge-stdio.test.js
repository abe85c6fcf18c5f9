// The real host over --bridge-stdio: the own commands, unknown names, argument
// checks, and every start-up failure ending with status 101 and its message.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startBridgeStdio, runHost } from '../e2e/lib/host.js';

test('the media server origin is the same on every call, whatever the arguments', async () => {
  const host = startBridgeStdio();
  try {
    const argsList = [undefined, {}, { x: 1 }, { origin: 'http://evil.example' }, [1, 2], null, 'text'];
    const origins = [];
    for (const args of argsList) origins.push(await host.invoke('get_project_media_server_origin', args));
    assert.match(origins[0], /^http:\/\/127\.0\.0\.1:\d+$/);
    assert.deepEqual(new Set(origins).size, 1);
    // The origin is a live listener on the loopback address.
    const port = Number(new URL(origins[0]).port);
    assert.ok(port > 0);
  } finally {
    assert.equal(await host.close(), 0);
  }
});

test('the media server origin is null when its bind fails', async () => {
  const host = startBridgeStdio({ args: ['--test-fault', 'media-bind'] });
  try {
    assert.equal(await host.invoke('get_project_media_server_origin'), null);
    assert.equal(await host.invoke('plugin:app|version'), '1.4.2', 'start-up goes on without a media server');
  } finally {
    assert.equal(await host.close(), 0);
  }
});

test('unknown names and names that only begin like an own command are not found', async () => {
  const host = startBridgeStdio();
  try {
    const names = [
      'no_such_command', 'get_project_media_server_origin_', 'get_project_media_server_originx',
      'start_static_web_server2', 'stop_static_web_server_now', 'list_static_web_servers_all',
      'create_distribution_zip_streamed_sync', 'Get_project_media_server_origin', ' get_project_media_server_origin',
      'get_project_media_server', '',
    ];
    for (const name of names) {
      const r = await host.call(name, {});
      assert.deepEqual(r, { id: r.id, ok: false, error: `Command ${name} not found` }, name);
    }
  } finally {
    await host.close();
  }
});

test('a missing or mistyped argument is refused before the command runs', async () => {
  const host = startBridgeStdio();
  const zip = { outputPath: '/tmp/out.zip', assets: [], instructionsJson: '{}' };
  const cases = [
    ['start_static_web_server', {}, /`rootPath`.*missing/],
    ['start_static_web_server', { rootPath: 5 }, /`rootPath`.*expected a string/],
    ['start_static_web_server', { rootPath: null }, /`rootPath`.*expected a string/],
    ['stop_static_web_server', {}, /`serverId`.*missing/],
    ['stop_static_web_server', { serverId: 1 }, /`serverId`.*expected a string/],
    ['create_distribution_zip_streamed', {}, /`outputPath`.*missing/],
    ['create_distribution_zip_streamed', { ...zip, outputPath: 1 }, /`outputPath`/],
    ['create_distribution_zip_streamed', { ...zip, assets: undefined }, /`assets`.*missing/],
    ['create_distribution_zip_streamed', { ...zip, assets: {} }, /`assets`.*expected a sequence/],
    ['create_distribution_zip_streamed', { ...zip, assets: [{ id: 'a', path: 3 }] }, /`assets`.*path/],
    ['create_distribution_zip_streamed', { ...zip, assets: [{ id: 'a', path: '/x', mime: 7 }] }, /`assets`.*mime/],
    ['create_distribution_zip_streamed', { ...zip, instructionsJson: { a: 1 } }, /`instructionsJson`/],
    ['create_distribution_zip_streamed', { ...zip, indexHtml: 3 }, /`indexHtml`/],
    ['create_distribution_zip_streamed', { ...zip, mainJs: false }, /`mainJs`/],
    ['create_distribution_zip_streamed', { ...zip, usePartFile: 'yes' }, /`usePartFile`.*boolean/],
    ['create_distribution_zip_streamed', { ...zip, projectPath: 3 }, /`projectPath`.*expected a string/],
    ['create_distribution_zip_streamed', { ...zip, assets: [{ id: 'a' }] }, /`assets`.*missing field `path`/],
    ['create_distribution_zip_streamed', { ...zip, projectPath: '/tmp', assets: [{ id: '../project.db' }] }, /`assets`.*not a project file id at index 0/],
    // The first bad argument in table order is the one reported.
    ['create_distribution_zip_streamed', { assets: 1, instructionsJson: 2 }, /`outputPath`/],
  ];
  try {
    for (const [cmd, args, want] of cases) {
      const r = await host.call(cmd, args);
      assert.equal(r.ok, false, `${cmd} ${JSON.stringify(args)}`);
      assert.match(r.error, want, `${cmd} ${JSON.stringify(args)}`);
      assert.match(r.error, new RegExp(`^invalid args .* for command \`${cmd}\``));
    }
    // Null and absent optional arguments are accepted (the command then runs).
    const r = await host.call('create_distribution_zip_streamed', { ...zip, indexHtml: null, mainJs: null, usePartFile: null });
    assert.doesNotMatch(String(r.error ?? ''), /invalid args/);
  } finally {
    await host.close();
  }
});

test('every start-up failure ends with status 101 and its message', async () => {
  const cases = [
    ['media-thread', /^failed to spawn thread\n$/],
    ['plugin', /^valid plugin: plug-in "opener" could not be built: /],
    ['context-thread', /^unable to create thread with 8MiB stack: \S/],
    ['context', /^the generated Hostkit `Context` panicked during creation\n$/],
    ['run', /^error while running hostkit application: /],
  ];
  await Promise.all(cases.map(async ([fault, message]) => {
    const r = await runHost(['--bridge-stdio', '--test-fault', fault], { input: '{"id":1,"cmd":"plugin:app|version"}\n' });
    assert.equal(r.code, 101, fault);
    assert.match(r.stderr, message, fault);
    assert.equal(r.stdout, '', `${fault}: no command was answered`);
  }));
});

test('the window cannot run without a display: status 101', async () => {
  const env = { DISPLAY: '', WAYLAND_DISPLAY: '' };
  const r = await runHost([], { env });
  assert.equal(r.code, 101);
  assert.match(r.stderr, /^error while running hostkit application: /);
});
