// Runs the browser (headless Chromium) and window (WebKitWebDriver under Xvfb)
// tests in tests/e2e; each file starts its own host. Two files run at a time:
// the tests wait on pages far more than they compute, so even two cores keep
// up, while more would make a busy machine's waits the test.
//
// The slowest files start first, so that the two workers finish together
// instead of one long file running alone at the end. `node --test` sorts the
// files it is given by name; run() keeps the given order, so it is used here.
// The closing table of per-file times is what SLOWEST_FIRST is kept by.
import { readdirSync } from 'node:fs';
import path from 'node:path';
import { run } from 'node:test';
import { spec } from 'node:test/reporters';

// Slowest first, as measured on two cores; the files not named follow by name.
const SLOWEST_FIRST = [
  'resource-views.e2e.js',
  'resource-pages-window.e2e.js',
  'scene-editor-page.e2e.js',
  'player-release.e2e.js',
  'scene-editor-window.e2e.js',
  'layout-editor.e2e.js',
  'ui-library.e2e.js',
  'scene-actions.e2e.js',
  'widgets.e2e.js',
  'ui-window.e2e.js',
  'scene-actions-resources.e2e.js',
  'scene-preview.e2e.js',
  'scene-actions-resources-window.e2e.js',
  'scenes-page-window.e2e.js',
  'renderer.e2e.js',
  'layout-editor-window.e2e.js',
  'scenes-page.e2e.js',
  'framework.e2e.js',
  'layout-pages.e2e.js',
];

const dir = 'tests/e2e';
let names = [];
try {
  names = readdirSync(dir).filter((f) => f.endsWith('.e2e.js')).sort();
} catch { /* no e2e tests yet */ }
if (names.length === 0) process.exit(0);
const rank = (f) => {
  const i = SLOWEST_FIRST.indexOf(f);
  return i === -1 ? SLOWEST_FIRST.length : i;
};
const files = names.sort((a, b) => rank(a) - rank(b)).map((f) => path.resolve(dir, f));

const times = [];
const stream = run({ files, concurrency: 2 });
stream.on('test:fail', () => { process.exitCode = 1; });
// A file's own test completes with the file's path as its name.
stream.on('test:complete', ({ name, file, details }) => {
  if (name === file && files.includes(file)) times.push([path.basename(file), details.duration_ms]);
});
const out = stream.compose(new spec());
out.pipe(process.stdout);
out.on('end', () => {
  const width = Math.max(...times.map(([f]) => f.length));
  console.log('\ne2e files by time:');
  for (const [f, ms] of times.sort((a, b) => b[1] - a[1])) console.log(`  ${f.padEnd(width)} ${(ms / 1000).toFixed(1).padStart(6)}s`);
});
