// The layer table of the README against the imports of web/: no module
// imports from a higher layer, and a planted import that runs back up is named.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { checkLayers, readLayerTable } from './lib/layers.js';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

test('no module of web/ imports from a higher layer, and every folder has its layer', async () => {
  const { table, violations } = await checkLayers(root);
  assert.deepEqual(table.map((row) => row.layer), table.map((_, i) => i + 1), 'layers numbered from 1 up');
  assert.deepEqual(violations, []);
});

test('an import that runs back up, a module outside the table and an import of tests/ are named', async () => {
  const folder = { dir: mkdtempSync(path.join(tmpdir(), 'qz-layers-')) };
  try {
    const put = (file, text) => {
      mkdirSync(path.dirname(path.join(folder.dir, file)), { recursive: true });
      writeFileSync(path.join(folder.dir, file), text);
    };
    put('README.md', readFileSync(path.join(root, 'README.md'), 'utf8'));
    put('web/values/values.js', 'export const isText = (v) => typeof v === "string";\n');
    put('web/host/bridge.js', "import { isText } from '../values/values.js';\nexport const invoke = (c) => isText(c);\n");
    put('web/app/page.js', "import { invoke } from '../host/bridge.js';\nexport const open = () => invoke('x');\n");
    put('web/start/main.js', "import { open } from '../app/page.js';\nopen();\n");
    put('web/project/service.js', "export const load = () => import('../app/page.js');\n");
    put('web/project/service.test.js', "import '../start/main.js';\n");
    put('web/values/lookup.js', "import { invoke } from '../host/bridge.js';\nexport { invoke };\n");
    put('web/stray/x.js', 'export const x = 1;\n');
    put('web/host/fixtureUse.js', "export { story } from '../../tests/story.js';\n");
    put('tests/story.js', 'export const story = {};\n');
    const { violations } = await checkLayers(folder.dir);
    assert.deepEqual(violations, [
      'web/host/fixtureUse.js imports tests/story.js, which is outside the front end',
      'web/project/service.js (layer 4, projects) imports web/app/page.js (layer 7, the shell), a higher layer',
      "web/stray/x.js: its folder is in no layer of the README's table",
      'web/values/lookup.js (layer 1, plain values) imports web/host/bridge.js (layer 2, host adapters), a higher layer',
    ]);
  } finally {
    rmSync(folder.dir, { recursive: true, force: true });
  }
});

test('the table is read from its section only, and a row without a folder is refused', () => {
  const readme = (rows) => `# x\n\n## Layers of the front end\n\n| layer | folders | what |\n|---|---|---|\n${rows}\n## Next\n\n| 9 | \`web/later/\` | no |\n`;
  assert.deepEqual(readLayerTable(readme('| 1 | `web/a/`, `web/b/` | ground |\n| 2 | `web/c/` | top |\n')), [
    { layer: 1, name: 'ground', folders: ['web/a/', 'web/b/'] },
    { layer: 2, name: 'top', folders: ['web/c/'] },
  ]);
  assert.throws(() => readLayerTable(readme('| 1 | none | ground |\n')), /layer 1 of the table names no web\/ folder/);
  assert.throws(() => readLayerTable('# x\n'), /no "Layers of the front end" section/);
});
