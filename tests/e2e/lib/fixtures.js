// Builds fixture pages with the same esbuild set-up as the front end (views
// in *.view.yaml included) into a temporary folder, and serves them.
import * as esbuild from 'esbuild';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { viewYamlPlugin } from '../../../scripts/esbuild-view-plugin.mjs';
import { serveFolder } from './browser.js';

export const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');

// Bundles each entry into <name>.js beside a <name>.html that loads it.
async function buildInto(out, entries) {
  await esbuild.build({
    entryPoints: Object.entries(entries).map(([name, src]) => ({ out: name, in: path.join(repoRoot, src) })),
    outdir: out,
    bundle: true,
    format: 'esm',
    target: 'es2022',
    sourcemap: 'inline',
    logLevel: 'warning',
    absWorkingDir: repoRoot,
    plugins: [viewYamlPlugin()],
  });
  for (const name of Object.keys(entries)) {
    await writeFile(path.join(out, `${name}.html`), `<!DOCTYPE html><html><head><meta charset="utf-8"><title>${name}</title></head><body><script type="module" src="./${name}.js"></script></body></html>\n`);
  }
}

/**
 * @param {Record<string, string>} entries page name → entry module (relative to the repository)
 * @returns {Promise<{url: (name: string) => string, close: () => Promise<void>}>}
 */
export async function buildFixturePages(entries) {
  const out = await mkdtemp(path.join(tmpdir(), 'qz-fixtures-'));
  await buildInto(out, entries);
  const server = await serveFolder(out);
  return {
    url: (name) => `${server.url}/${name}.html`,
    async close() {
      await server.close();
      await rm(out, { recursive: true, force: true });
    },
  };
}

/**
 * Builds fixture pages for the host to serve itself (`--test-hooks --test-pages dir`)
 * under "/__test__/" on the app's own origin, where they reach the real bridge.
 * @param {Record<string, string>} entries page name → entry module (relative to the repository)
 * @returns {Promise<{ dir: string, hostArgs: string[], path: (name: string) => string, remove: () => Promise<void> }>}
 */
export async function buildHostTestPages(entries) {
  const dir = await mkdtemp(path.join(tmpdir(), 'qz-test-pages-'));
  await buildInto(dir, entries);
  return {
    dir,
    hostArgs: ['--test-hooks', '--test-pages', dir],
    path: (name) => `/__test__/${name}.html`,
    remove: () => rm(dir, { recursive: true, force: true }),
  };
}
