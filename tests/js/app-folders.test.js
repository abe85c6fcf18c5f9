// The application's own folders over --bridge-stdio: "sqlite:app.db" lives in
// the configuration folder that the path resolver names, --config-dir moves
// both, and an app.db an earlier build left in the data folder carries over.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync, existsSync, mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { startBridgeStdio, tempDir } from '../e2e/lib/host.js';

const ID = 'app.quillmere.ziroruv';

/**
 * A settings database as a run that ended abruptly left it: WAL mode, the row
 * still in the log. Returns a function that copies it into a folder.
 */
async function oldAppDb(value) {
  const made = tempDir('qz-old-');
  const host = startBridgeStdio({ configDir: made.dir });
  const db = 'sqlite:app.db';
  await host.invoke('plugin:sql|load', { db });
  await host.invoke('plugin:sql|execute', { db, query: 'create table kv (key text primary key, value text)', values: [] });
  await host.invoke('plugin:sql|execute', { db, query: "insert into kv values ('projectEntries', $1)", values: [value] });
  await host.kill();
  assert.ok(statSync(path.join(made.dir, 'app.db-wal')).size > 0, 'the fixture keeps its row in the write-ahead log');
  return {
    copyTo(dir) {
      mkdirSync(dir, { recursive: true });
      for (const f of ['app.db', 'app.db-wal']) cpSync(path.join(made.dir, f), path.join(dir, f));
    },
    remove: made.remove,
  };
}

const readSetting = async (host) => {
  await host.invoke('plugin:sql|load', { db: 'sqlite:app.db' });
  const rows = await host.invoke('plugin:sql|select', { db: 'sqlite:app.db', query: "select value from kv where key = 'projectEntries'", values: [] });
  return rows.map((r) => r.value);
};
const resolveDir = (host, directory) => host.invoke('plugin:path|resolve_directory', { directory });

test('configuration and data folders follow XDG and the identifier; an old app.db is moved once', async () => {
  const home = tempDir('qz-home-');
  const old = await oldAppDb('["kept"]');
  const layouts = [
    { name: 'XDG folders set', env: { HOME: home.dir, XDG_CONFIG_HOME: path.join(home.dir, 'cfg'), XDG_DATA_HOME: path.join(home.dir, 'data') },
      config: path.join(home.dir, 'cfg', ID), data: path.join(home.dir, 'data', ID) },
    { name: 'HOME only', env: { HOME: path.join(home.dir, 'h'), XDG_CONFIG_HOME: '', XDG_DATA_HOME: '' },
      config: path.join(home.dir, 'h', '.config', ID), data: path.join(home.dir, 'h', '.local', 'share', ID) },
  ];
  try {
    for (const l of layouts) {
      old.copyTo(l.data);
      const first = startBridgeStdio({ configDir: false, env: l.env });
      try {
        assert.equal(await resolveDir(first, 13), l.config, l.name);
        assert.equal(await resolveDir(first, 14), l.data, l.name);
        assert.deepEqual(await readSetting(first), ['["kept"]'], l.name);
        await first.invoke('plugin:sql|execute', { db: 'sqlite:app.db', query: "update kv set value = '[\"newer\"]'", values: [] });
      } finally {
        assert.equal(await first.close(), 0, first.stderr());
      }
      assert.ok(existsSync(path.join(l.config, 'app.db')), l.name);
      assert.equal(existsSync(path.join(l.data, 'app.db')), false, l.name);
      assert.ok(existsSync(path.join(l.data, 'app.db.moved')), `${l.name}: the old file is kept aside`);

      // A stale app.db appearing in the data folder later never replaces the settings in use.
      old.copyTo(l.data);
      const second = startBridgeStdio({ configDir: false, env: l.env });
      try {
        assert.deepEqual(await readSetting(second), ['["newer"]'], l.name);
      } finally {
        await second.close();
      }
    }
  } finally {
    old.remove();
    home.remove();
  }
});

test('--config-dir names the one folder for app.db, the resolver and the data files', async () => {
  const home = tempDir('qz-home-');
  const config = tempDir('qz-config-');
  const env = { HOME: home.dir, XDG_CONFIG_HOME: '', XDG_DATA_HOME: '' };
  const host = startBridgeStdio({ configDir: config.dir, env });
  try {
    for (const d of [13, 14, 15]) assert.equal(await resolveDir(host, d), config.dir, `directory ${d}`);
    assert.equal(await resolveDir(host, 17), path.join(config.dir, 'logs'));
    await host.invoke('plugin:sql|load', { db: 'sqlite:app.db' });
    assert.ok(existsSync(path.join(config.dir, 'app.db')));
    assert.equal(existsSync(path.join(home.dir, '.config', ID)), false, 'nothing is made in the default folders');
  } finally {
    await host.close();
    config.remove();
    home.remove();
  }
});

test('an old app.db that cannot be copied stays where it is and is opened there', async () => {
  const home = tempDir('qz-home-');
  const env = { HOME: home.dir, XDG_CONFIG_HOME: '', XDG_DATA_HOME: '' };
  const data = path.join(home.dir, '.local', 'share', ID);
  const config = path.join(home.dir, '.config', ID);
  mkdirSync(data, { recursive: true });
  const damaged = Buffer.from('not a database, but maybe the author can still rescue it'.repeat(100));
  writeFileSync(path.join(data, 'app.db'), damaged);
  const host = startBridgeStdio({ configDir: false, env });
  try {
    await host.call('plugin:sql|load', { db: 'sqlite:app.db' });
    const r = await host.call('plugin:sql|select', { db: 'sqlite:app.db', query: 'select * from kv', values: [] });
    assert.equal(r.ok, false, 'no empty settings store takes its place');
    assert.match(r.error, /not a database/);
  } finally {
    assert.equal(await host.close(), 0);
  }
  try {
    assert.match(host.stderr(), /could not move/);
    assert.deepEqual(readFileSync(path.join(data, 'app.db')), damaged);
    assert.equal(existsSync(path.join(config, 'app.db')), false);
    assert.equal(existsSync(path.join(config, 'app.db.part')), false);
  } finally {
    home.remove();
  }
});
