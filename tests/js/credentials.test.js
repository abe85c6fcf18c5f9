// The credential commands of the real host over --bridge-stdio, against a
// private gnome-keyring under dbus-run-session, and once with no session bus.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { startBridgeStdio, tempDir } from '../e2e/lib/host.js';
import { startTestKeyring } from '../e2e/lib/keyring.js';

const KEY = 'auth.session';
const ITEM = { 'xdg:schema': 'app.quillmere.ziroruv', key: KEY };
const SECRET = JSON.stringify({ authToken: 'tok-7f3e21-secret', refreshToken: 'ref-0c9a44-secret' });
const UNAVAILABLE = 'Credential storage is unavailable.';

function filesUnder(dir) {
  return readdirSync(dir).flatMap((name) => {
    const p = path.join(dir, name);
    const st = statSync(p);
    if (st.isDirectory()) return filesUnder(p);
    return st.isFile() ? [p] : [];
  });
}

let keyring;
before(async () => { keyring = await startTestKeyring(); });
after(async () => { await keyring?.close(); });

test('a secret is written, read back by a later host, replaced and removed', async () => {
  const config = tempDir('qz-config-');
  const first = startBridgeStdio({ configDir: config.dir, env: keyring.env });
  try {
    assert.equal(await first.invoke('read_credential', { key: KEY }), null, 'nothing stored yet');
    assert.equal(await first.invoke('remove_credential', { key: KEY }), false, 'nothing to remove');
    assert.equal(await first.invoke('write_credential', { key: KEY, secret: 'first' }), true);
    assert.equal(await first.invoke('write_credential', { key: KEY, secret: SECRET }), true, 'a second write replaces');
    assert.equal(await keyring.lookup(ITEM), SECRET, 'one item of our schema, keyed by name');
  } finally {
    assert.equal(await first.close(), 0);
  }
  const second = startBridgeStdio({ configDir: config.dir, env: keyring.env });
  try {
    assert.equal(await second.invoke('read_credential', { key: KEY }), SECRET, 'the secret outlives the host');
    assert.equal(await second.invoke('remove_credential', { key: KEY }), true);
    assert.equal(await second.invoke('read_credential', { key: KEY }), null);
    assert.equal(await keyring.lookup(ITEM), null);
  } finally {
    const stderr = second.stderr();
    assert.equal(await second.close(), 0);
    assert.ok(!stderr.includes('secret'), 'no secret in the host output');
  }
  // The keyring file on disk is encrypted with the unlock password.
  const files = filesUnder(keyring.dir);
  assert.ok(files.some((f) => f.endsWith('.keyring')), 'the keyring is kept on disk');
  const written = files.map((f) => readFileSync(f, 'latin1')).join('\n');
  assert.ok(!written.includes('tok-7f3e21'), 'no token in clear in the keyring folder');
  config.remove();
});

test('only the session key is accepted, and a secret is checked before it is stored', async () => {
  const host = startBridgeStdio({ env: keyring.env });
  try {
    const cases = [
      ['read_credential', {}, /missing required key key/],
      ['read_credential', { key: 'auth.user' }, /`key`.*not a credential key/],
      ['write_credential', { key: '', secret: 'x' }, /not a credential key/],
      ['remove_credential', { key: 7 }, /invalid type: number/],
      ['write_credential', { key: KEY }, /missing required key secret/],
      ['write_credential', { key: KEY, secret: { authToken: 'x' } }, /invalid type: object/],
      ['write_credential', { key: KEY, secret: 'before\u0000after' }, /NUL character/],
    ];
    for (const [cmd, args, want] of cases) {
      const reply = await host.call(cmd, args);
      assert.equal(reply.ok, false, `${cmd} ${JSON.stringify(args)}`);
      assert.match(reply.error, want);
      assert.ok(!reply.error.includes('before'), 'the error does not quote the secret');
    }
    assert.equal(await keyring.lookup(ITEM), null, 'nothing was stored');
    assert.equal(await keyring.lookup({ 'xdg:schema': ITEM['xdg:schema'], key: 'auth.user' }), null);
  } finally {
    assert.equal(await host.close(), 0);
  }
});

test('without a session bus every credential command answers that the storage is unavailable', async () => {
  const nowhere = tempDir('qz-nobus-');
  // A named bus that is not there, and no bus named at all (nothing may be autolaunched on the display).
  const environments = [
    { DBUS_SESSION_BUS_ADDRESS: `unix:path=${path.join(nowhere.dir, 'no-bus')}` },
    { DBUS_SESSION_BUS_ADDRESS: '', XDG_RUNTIME_DIR: nowhere.dir, DISPLAY: ':9999' },
  ];
  try {
    for (const env of environments) {
      const host = startBridgeStdio({ env });
      try {
        for (const [cmd, args] of [['read_credential', { key: KEY }], ['write_credential', { key: KEY, secret: SECRET }], ['remove_credential', { key: KEY }]]) {
          assert.deepEqual(await host.call(cmd, args).then((r) => [r.ok, r.error]), [false, UNAVAILABLE], `${cmd} ${JSON.stringify(env)}`);
        }
        assert.equal(typeof (await host.invoke('get_project_media_server_origin')), 'string', 'the host goes on');
      } finally {
        const stderr = host.stderr();
        assert.equal(await host.close(), 0);
        assert.ok(!stderr.includes('tok-7f3e21'));
      }
    }
  } finally {
    nowhere.remove();
  }
});
