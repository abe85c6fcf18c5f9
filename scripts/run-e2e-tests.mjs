// Runs the browser (headless Chromium) and window (WebKitWebDriver under Xvfb)
// tests in tests/e2e; each file starts its own host. Two files run at a time:
// the tests wait on pages far more than they compute, so even two cores keep
// up, while more would make a busy machine's waits the test.
import { readdirSync } from 'node:fs';
import path from 'node:path';
import { spawnSync } from 'node:child_process';

const dir = 'tests/e2e';
let files = [];
try {
  files = readdirSync(dir).filter((f) => f.endsWith('.e2e.js')).sort().map((f) => path.join(dir, f));
} catch { /* no e2e tests yet */ }
if (files.length === 0) process.exit(0);
const r = spawnSync(process.execPath, ['--test', '--test-concurrency=2', '--test-reporter=spec', ...files], { stdio: 'inherit' });
process.exit(r.status ?? 1);
