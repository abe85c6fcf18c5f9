// Finds the pure JavaScript tests (*.test.js beside their modules, and under
// tests/js) and runs them with node's test runner.
import { readdirSync, statSync } from 'node:fs';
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
const r = spawnSync(process.execPath, ['--test', '--test-reporter=dot', ...files], { stdio: 'inherit' });
process.exit(r.status ?? 1);
