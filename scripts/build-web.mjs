// Builds the front end into a site folder whose paths become the keys of the
// host's built-in file table. Incremental work stays in esbuild, so a rebuild
// after touching one file takes well under a second.
import * as esbuild from 'esbuild';
import { mkdir, writeFile, cp, rm } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { viewYamlPlugin } from './esbuild-view-plugin.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const args = process.argv.slice(2);
const outArg = args.indexOf('--out');
const out = path.resolve(root, outArg >= 0 ? args[outArg + 1] : 'build/site');

/** Entry points: site path (without .js) -> source module. */
const entries = {
  'public/main': 'web/app/main.js',
};

async function main() {
  await mkdir(out, { recursive: true });
  const entryPoints = Object.entries(entries)
    .filter(([, src]) => existsSync(path.join(root, src)))
    .map(([o, src]) => ({ out: o, in: path.join(root, src) }));
  await esbuild.build({
    entryPoints,
    outdir: out,
    bundle: true,
    format: 'esm',
    target: 'es2022',
    minify: true,
    sourcemap: false,
    logLevel: 'warning',
    absWorkingDir: root,
    plugins: [viewYamlPlugin()],
  });
  await writeFile(path.join(out, 'index.html'), pageShell());
  const template = path.join(root, 'templates/default');
  if (existsSync(path.join(template, 'repository.json'))) {
    await rm(path.join(out, 'templates/default'), { recursive: true, force: true });
    // Only the template's data ships; its generator and tests stay in the source tree.
    await cp(template, path.join(out, 'templates/default'), {
      recursive: true,
      filter: (src) => !/\.(m?js)$/.test(src),
    });
  }
}

function pageShell() {
  return `<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="UTF-8">
<meta name="viewport" content="width=device-width, initial-scale=1.0">
<title>Quillmere Ziroruv</title>
<script type="module" src="/public/main.js"></script>
</head>
<body class="dark"><qmw-app></qmw-app><tsln-global-ui></tsln-global-ui></body>
</html>
`;
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
