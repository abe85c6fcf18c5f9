// Finds the pure JavaScript tests (*.test.js beside their modules, and under
// tests/js) and runs them with node's test runner.
import { readdirSync, statSync } from 'node:fs';
import { availableParallelism } from 'node:os';
import path from 'node:path';
import { spawnSync } from 'node:child_process';

const roots = ['web', 'player', 'templates', 'tests/js', 'scripts'];
const files = [];
function walk(dir) {
  let names;
  try { names = readdirSync(dir); } catch { return; }
  for (const name of names) {
    if (name === 'node_modules') continue;
    const p = path.join(dir, name);
    if (statSync(p).isDirectory()) walk(p);
    else if (name.endsWith('.test.js') || name.endsWith('.test.mjs')) files.push(p);
  }
}
roots.forEach(walk);
files.sort();
if (files.length === 0) process.exit(0);
// Many files wait on a host, a browser or a disk flush more than they compute:
// node's default (one file per core, less one) would run them one by one on
// two cores.
const concurrency = Math.max(4, availableParallelism() - 1);
const r = spawnSync(process.execPath, ['--test', `--test-concurrency=${concurrency}`, '--test-reporter=dot', ...files], { stdio: 'inherit' });
process.exit(r.status ?? 1);
