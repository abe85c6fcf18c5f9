// The front-end build ships the template's data under /templates/default/ and
// leaves its generator and tests behind.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');

/** The site `make` built, or a fresh build into a temporary folder. */
function siteFolder(t) {
  const built = process.env.QZ_BUILD_DIR && path.join(process.env.QZ_BUILD_DIR, 'site');
  if (built && existsSync(path.join(built, 'index.html'))) return built;
  const out = mkdtempSync(path.join(tmpdir(), 'qz-site-'));
  t.after(() => rmSync(out, { recursive: true, force: true }));
  const r = spawnSync(process.execPath, [path.join(root, 'scripts/build-web.mjs'), '--out', out], { encoding: 'utf8' });
  assert.equal(r.status, 0, r.stderr);
  return out;
}

test('the built site carries repository.json, files.json and every listed file byte for byte', (t) => {
  const site = path.join(siteFolder(t), 'templates/default');
  const same = (rel) => assert.ok(readFileSync(path.join(site, rel)).equals(readFileSync(path.join(here, rel))), rel);
  same('repository.json');
  same('files/files.json');
  const list = JSON.parse(readFileSync(path.join(here, 'files/files.json'), 'utf8')).files;
  for (const id of list) same(`files/${id}`);
  assert.deepEqual(readdirSync(path.join(site, 'files')).sort(), ['files.json', ...list].sort());
  assert.deepEqual(readdirSync(site).filter((n) => /\.m?js$/.test(n)), []);
});
