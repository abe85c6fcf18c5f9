// Builds fixture pages with the same esbuild set-up as the front end (views
// in *.view.yaml included) into a temporary folder, and serves them.
import * as esbuild from 'esbuild';
import { mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { viewYamlPlugin } from '../../../scripts/esbuild-view-plugin.mjs';
import { serveFolder } from './browser.js';
import { UI_LIBRARY, buildUiLibrary, iconsScript } from '../../../scripts/build-web.mjs';

export const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');

/** Writes the built theme, icons and UI library at their shell paths under `out`. */
async function writeUiFiles(out) {
  const put = async (site, data) => {
    const file = path.join(out, site);
    await mkdir(path.dirname(file), { recursive: true });
    await writeFile(file, data);
  };
  await put('public/theme.css', await readFile(path.join(repoRoot, 'web/ui/theme.css')));
  await put('public/tsln-icons.js', await iconsScript());
  await put(UI_LIBRARY.slice(1), await buildUiLibrary());
}

// Bundles each entry into <name>.js beside a <name>.html that loads it.
async function buildInto(out, entries, { ui = false, sourcemap = true } = {}) {
  await esbuild.build({
    entryPoints: Object.entries(entries).map(([name, src]) => ({ out: name, in: path.join(repoRoot, src) })),
    outdir: out,
    bundle: true,
    format: 'esm',
    target: 'es2022',
    sourcemap: sourcemap ? 'inline' : false,
    logLevel: 'warning',
    absWorkingDir: repoRoot,
    plugins: [viewYamlPlugin()],
  });
  if (ui) await writeUiFiles(out);
  const head = ui ? `<link rel="stylesheet" href="/public/theme.css"><script src="/public/tsln-icons.js"></script><script src="${UI_LIBRARY}"></script>` : '';
  const body = ui ? '<body class="dark"><tsln-global-ui></tsln-global-ui>' : '<body>';
  for (const name of Object.keys(entries)) {
    await writeFile(path.join(out, `${name}.html`), `<!DOCTYPE html><html><head><meta charset="utf-8"><title>${name}</title>${head}</head>${body}<script type="module" src="./${name}.js"></script></body></html>\n`);
  }
}

/**
 * @param {Record<string, string>} entries page name → entry module (relative to the repository)
 * @param {{ ui?: boolean, sourcemap?: boolean, isolated?: boolean }} [o]  `ui`: the page loads the built theme, icons and
 *   UI library as the editor's shell does (body "dark", one `tsln-global-ui`); `sourcemap`: large
 *   bundles (the renderer's) load much faster without maps; `isolated`: the pages are
 *   cross-origin isolated (the browser's fine clock)
 * @returns {Promise<{url: (name: string) => string, close: () => Promise<void>}>}
 */
export async function buildFixturePages(entries, o = {}) {
  const out = await mkdtemp(path.join(tmpdir(), 'qz-fixtures-'));
  await buildInto(out, entries, o);
  const server = await serveFolder(out, { isolated: o.isolated === true });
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
 * @param {{ ui?: boolean, sourcemap?: boolean }} [o]  as for `buildFixturePages`
 * @returns {Promise<{ dir: string, hostArgs: string[], path: (name: string) => string, remove: () => Promise<void> }>}
 */
export async function buildHostTestPages(entries, o = {}) {
  const dir = await mkdtemp(path.join(tmpdir(), 'qz-test-pages-'));
  await buildInto(dir, entries, o);
  return {
    dir,
    hostArgs: ['--test-hooks', '--test-pages', dir],
    path: (name) => `/__test__/${name}.html`,
    remove: () => rm(dir, { recursive: true, force: true }),
  };
}
