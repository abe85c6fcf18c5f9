// The editor as the front-end build bundles it: minified for the browser,
// Lexical's production build chosen at bundle time, nothing left that reads
// `process` at run time (the web view has none).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import * as esbuild from 'esbuild';
import { viewYamlPlugin } from '../../../scripts/esbuild-view-plugin.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');

test('the editor and its wrapper bundle for the browser with Lexical inside', async () => {
  const result = await esbuild.build({
    stdin: { contents: "import './web/scenes/documentEditor/index.js'; import './web/scenes/registry.js';", resolveDir: root, loader: 'js' },
    bundle: true, format: 'esm', target: 'es2022', minify: true, write: false, metafile: true, logLevel: 'silent',
    absWorkingDir: root, plugins: [viewYamlPlugin()],
  });
  const inputs = Object.keys(result.metafile.inputs);
  for (const pkg of ['lexical', '@lexical/rich-text', '@lexical/selection', '@lexical/utils']) {
    assert.ok(inputs.some((f) => f.startsWith(`node_modules/${pkg}/`)), `${pkg} is bundled`);
  }
  assert.ok(inputs.some((f) => /node_modules\/lexical\/dist\/Lexical\.prod\.js$/.test(f)));
  assert.ok(!inputs.some((f) => f.includes('@lexical/history')), 'no history plug-in');
  assert.doesNotMatch(result.outputFiles[0].text, /process\.env/);
});
