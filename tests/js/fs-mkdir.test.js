// plugin:fs|mkdir and the path forms of the fs commands over --bridge-stdio:
// only the recursive form tolerates a folder that is already there, and a
// URL that is not a file URL is refused with text that ends as documented.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { startBridgeStdio, tempDir } from '../e2e/lib/host.js';

test('mkdir: existing folders, missing parents and files in the way', async () => {
  const work = tempDir();
  const existing = path.join(work.dir, 'existing');
  const file = path.join(work.dir, 'a-file');
  mkdirSync(existing);
  writeFileSync(file, 'x');
  const host = startBridgeStdio({ grant: [work.dir] });
  try {
    const cases = [
      { name: 'existing folder', path: existing, want: /File exists \(os error 17\)/ },
      { name: 'existing folder, recursive', path: existing, recursive: true, want: null },
      { name: 'missing parent', path: path.join(work.dir, 'p', 'q'), want: /No such file or directory/ },
      { name: 'missing parent, recursive', path: path.join(work.dir, 'p', 'q'), recursive: true, want: null },
      { name: 'new folder as a file URL', path: pathToFileURL(path.join(work.dir, 'from url')).href, want: null, made: path.join(work.dir, 'from url') },
      { name: 'a file in the way', path: file, want: /File exists/ },
      { name: 'a file in the way, recursive', path: file, recursive: true, want: /failed to create directory/ },
      { name: 'below a file, recursive', path: path.join(file, 'x'), recursive: true, want: /failed to create directory/ },
    ];
    for (const c of cases) {
      const r = await host.call('plugin:fs|mkdir', { path: c.path, ...(c.recursive ? { options: { recursive: true } } : {}) });
      if (c.want) {
        assert.equal(r.ok, false, c.name);
        assert.match(r.error, c.want, c.name);
      } else {
        assert.equal(r.ok, true, `${c.name}: ${r.error}`);
        assert.ok(statSync(c.made ?? c.path).isDirectory(), c.name);
      }
    }
    assert.ok(statSync(file).isFile(), 'the file in the way is untouched');
  } finally {
    await host.close();
    work.remove();
  }
});

test('a URL other than a file URL is refused, the message ending in the documented text', async () => {
  const work = tempDir();
  const host = startBridgeStdio({ grant: [work.dir] });
  try {
    for (const cmd of ['plugin:fs|exists', 'plugin:fs|mkdir', 'plugin:fs|read_dir']) {
      const r = await host.call(cmd, { path: 'https://quillmere.app/x' });
      assert.equal(r.ok, false, cmd);
      assert.ok(r.error.endsWith('Must be a file URL.'), `${cmd}: ${r.error}`);
    }
    assert.equal(await host.invoke('plugin:fs|exists', { path: pathToFileURL(work.dir).href }), true);
    assert.equal(existsSync(path.join(work.dir, 'x')), false);
  } finally {
    await host.close();
    work.remove();
  }
});
