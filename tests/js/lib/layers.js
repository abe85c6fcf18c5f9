// Reads the layer table of the README and the imports of the front end's
// modules, and names every import that runs against the table. The imports
// come from esbuild's own resolution (the build's resolver), so a dynamic
// import with a literal path counts as much as a static one.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import * as esbuild from 'esbuild';

/**
 * The rows of the table under the README's "Layers of the front end": each
 * row's number and the `web/...` folders named in its second column.
 * @returns {{ layer: number, name: string, folders: string[] }[]}
 */
export function readLayerTable(readme) {
  const start = readme.indexOf('## Layers of the front end');
  if (start < 0) throw new Error('the README has no "Layers of the front end" section');
  const rows = [];
  for (const line of readme.slice(start).split('\n').slice(1)) {
    if (line.startsWith('## ')) break;
    const cells = line.split('|').map((c) => c.trim());
    const layer = Number.parseInt(cells[1], 10);
    if (!Number.isInteger(layer)) continue;
    const folders = [...cells[2].matchAll(/`(web\/[^`]*\/)`/g)].map((m) => m[1]);
    if (folders.length === 0) throw new Error(`layer ${layer} of the table names no web/ folder`);
    rows.push({ layer, name: (cells[3] ?? '').split(':')[0], folders });
  }
  if (rows.length === 0) throw new Error('the layer table has no rows');
  return rows;
}

const isTestFile = (file) => /\.test\.m?js$/.test(file);

function modulesOf(root, dir, out = []) {
  for (const name of readdirSync(path.join(root, dir))) {
    const rel = `${dir}/${name}`;
    if (statSync(path.join(root, rel)).isDirectory()) modulesOf(root, rel, out);
    else if (/\.m?js$/.test(name) && !isTestFile(name)) out.push(rel);
  }
  return out;
}

// Views are data; only the JavaScript import edges matter here.
const viewsAsData = {
  name: 'views-as-data',
  setup(build) {
    build.onLoad({ filter: /\.view\.yaml$/ }, () => ({ contents: 'export default {};', loader: 'js' }));
  },
};

/**
 * The modules of web/ (tests excluded) and every import between files of the
 * repository that they make ({ from, to }), as paths relative to `root`.
 */
export async function importEdges(root) {
  const entryPoints = modulesOf(root, 'web');
  const result = await esbuild.build({
    absWorkingDir: root,
    entryPoints,
    bundle: true,
    splitting: true,
    format: 'esm',
    platform: 'neutral',
    packages: 'external',
    external: ['node:*'],
    loader: { '.png': 'empty', '.svg': 'empty', '.css': 'empty' },
    plugins: [viewsAsData],
    outdir: path.join(root, 'build', 'layers-check'),
    write: false,
    metafile: true,
    logLevel: 'silent',
  });
  const edges = [];
  for (const [from, input] of Object.entries(result.metafile.inputs)) {
    if (!from.startsWith('web/') || isTestFile(from)) continue;
    for (const imported of input.imports) {
      if (imported.external) continue;
      edges.push({ from, to: imported.path });
    }
  }
  return { modules: entryPoints, edges };
}

/** The messages of every module outside the table and every import that runs against it (empty: none). */
export function layerViolations({ modules, edges }, table) {
  const layerOf = (file) => table.find((row) => row.folders.some((folder) => file.startsWith(folder)));
  const problems = new Set();
  for (const file of modules) if (!layerOf(file)) problems.add(`${file}: its folder is in no layer of the README's table`);
  for (const { from, to } of edges) {
    const a = layerOf(from);
    if (!a) continue;
    if (!to.startsWith('web/')) {
      problems.add(`${from} imports ${to}, which is outside the front end`);
      continue;
    }
    const b = layerOf(to);
    if (!b) problems.add(`${to}: its folder is in no layer of the README's table`);
    else if (b.layer > a.layer) problems.add(`${from} (layer ${a.layer}, ${a.name}) imports ${to} (layer ${b.layer}, ${b.name}), a higher layer`);
  }
  return [...problems].sort();
}

/** The table of `root`'s README and the violations of `root`'s web/. */
export async function checkLayers(root) {
  const table = readLayerTable(readFileSync(path.join(root, 'README.md'), 'utf8'));
  return { table, violations: layerViolations(await importEdges(root), table) };
}
