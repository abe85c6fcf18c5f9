// Builds the front end into a site folder whose paths become the keys of the
// host's built-in file table: the page shell for every route folder, the
// editor script, the UI library's files, the player script and the default
// project template. Incremental work stays in esbuild and files are only
// rewritten when their bytes change, so a rebuild after touching one JS file
// takes about a second and the host re-embeds only that file.
import * as esbuild from 'esbuild';
import { mkdir, writeFile, readFile, rm, readdir, stat } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { viewYamlPlugin } from './esbuild-view-plugin.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const args = process.argv.slice(2);
const outArg = args.indexOf('--out');
const out = path.resolve(root, outArg >= 0 ? args[outArg + 1] : 'build/site');

export const UI_LIBRARY = '/public/@tesselune/ui@1.7.6/dist/tesselune-iife-ui.min.js';
export const CACHE_BUST = '?v=20260224-collab-debug-v2';

/** Route folders that each get the page shell as their "index.html". */
export const ROUTE_FOLDERS = [
  'authenticate', 'projects', 'project', 'project/scenes', 'project/scene-editor', 'project/cgs',
  'project/releases', 'project/releases/versions', 'project/settings/general', 'project/settings/user',
  'project/settings/about', 'project/resources',
  ...['animations', 'audio', 'character-sprites', 'characters', 'colors', 'component-editor', 'fonts', 'images',
    'layout-editor', 'layouts', 'sounds', 'transforms', 'tweens', 'typography', 'variables', 'videos']
    .map((n) => `project/resources/${n}`),
];

/** Bundled entry points: site path (without .js) -> source module. */
const entries = {
  'public/main': 'web/start/main.js',
};

/** Site path of the player script that every distribution ships as "main.js". */
export const PLAYER_BUNDLE = 'bundle/main.js';

/**
 * What the player must never carry: the editor's bridge to the host, the rich
 * text editor, the UI library, the project service, the event store and the
 * editor's graphics service. Matched against esbuild's input paths.
 */
export const PLAYER_EXCLUDED_MODULES = [
  /^web\/host\/bridge\.js$/,
  /(^|\/)node_modules\/(lexical|@lexical\/[^/]+)\//,
  /^web\/ui\//,
  /^web\/project\/service\//,
  /^web\/project\/store\//,
  /^web\/consortine\//,
  /^web\/renderer\/service\//,
];

/** The inputs of a player metafile that the player must not carry. */
export function playerExcludedInputs(metafile) {
  const found = [];
  for (const output of Object.values(metafile.outputs)) {
    for (const input of Object.keys(output.inputs)) if (PLAYER_EXCLUDED_MODULES.some((re) => re.test(input))) found.push(input);
  }
  return found;
}

/**
 * PixiJS modules the player leaves out, each replaced by a module exporting
 * the same names as nothing (or as extensions of no type): the player draws
 * with WebGL only (as the editor's previews do), so the WebGPU and canvas
 * renderers, which PixiJS would load only where WebGL is missing, their
 * systems, the screen-reader overlay of the accessibility extension and the
 * asset loaders the renderer never picks are dead weight (about 115 kB of 1 MB).
 */
export const PLAYER_STUBBED_PIXI_MODULES = [
  { file: /node_modules\/pixi\.js\/lib\/rendering\/renderers\/gpu\/WebGPURenderer\.mjs$/, exports: ['WebGPURenderer'] },
  { file: /node_modules\/pixi\.js\/lib\/rendering\/renderers\/canvas\/CanvasRenderer\.mjs$/, exports: ['CanvasRenderer'] },
  { file: /node_modules\/pixi\.js\/lib\/accessibility\/init\.mjs$/, exports: [] },
  // the canvas renderer's own systems and pipes, which PixiJS registers beside the WebGL ones
  { file: /node_modules\/pixi\.js\/lib\/scene\/graphics\/canvas\/CanvasGraphicsPipe\.mjs$/, extensions: ['CanvasGraphicsPipe'] },
  { file: /node_modules\/pixi\.js\/lib\/scene\/graphics\/canvas\/CanvasGraphicsContextSystem\.mjs$/, extensions: ['CanvasGraphicsContextSystem'] },
  { file: /node_modules\/pixi\.js\/lib\/filters\/CanvasFilterSystem\.mjs$/, exports: ['isCanvasFilterCapable'], extensions: ['CanvasFilterSystem'] },
  // loaders the renderer never picks: it loads images with the texture
  // parser by name and fonts through FontFace
  { file: /node_modules\/pixi\.js\/lib\/scene\/text-bitmap\/asset\/loadBitmapFont\.mjs$/, extensions: ['loadBitmapFont', 'bitmapFontCachePlugin'] },
  { file: /node_modules\/pixi\.js\/lib\/assets\/loader\/parsers\/loadWebFont\.mjs$/, exports: ['getFontFamilyName'], extensions: ['loadWebFont'] },
  { file: /node_modules\/pixi\.js\/lib\/assets\/loader\/parsers\/textures\/loadSVG\.mjs$/, extensions: ['loadSvg'] },
];

// the stubbed modules' file names, for the resolver's filter
const STUBBED_NAMES = new RegExp(`(${PLAYER_STUBBED_PIXI_MODULES.map((s) => s.file.source.match(/([A-Za-z]+)\\\.mjs\$$/)[1]).join('|')})\\.mjs$`);

/**
 * The "debug" logger a dependency of the package reader's type sniffing
 * pulls in reads localStorage as the script starts (a quarter of a second on
 * a fresh profile) for logging a release never turns on: a silent one instead.
 */
export const PLAYER_SILENT_DEBUG = 'export default function createDebug() { const log = () => {}; log.enabled = false; log.extend = () => log; return log; }';

/**
 * A stub module: names exported as nothing, or (for an extension PixiJS
 * registers as its module loads) as an extension of no type, which it skips.
 */
function stubContents({ exports = [], extensions = [] }) {
  const lines = [
    ...exports.map((name) => `export const ${name} = undefined;`),
    ...extensions.map((name) => `export const ${name} = { extension: { type: [], name: ${JSON.stringify(name)} } };`),
  ];
  return lines.join('\n') || 'export {};';
}

function stubPixiModulesPlugin() {
  return {
    name: 'player-pixi-stubs',
    setup(build) {
      build.onResolve({ filter: /^debug$/ }, () => ({ path: 'debug', namespace: 'player-silent-debug' }));
      build.onLoad({ filter: /.*/, namespace: 'player-silent-debug' }, () => ({ contents: PLAYER_SILENT_DEBUG, loader: 'js' }));
      build.onResolve({ filter: STUBBED_NAMES }, (args) => {
        const file = path.resolve(args.resolveDir, args.path);
        const stub = PLAYER_STUBBED_PIXI_MODULES.find((s) => s.file.test(file));
        return stub ? { path: file, namespace: 'player-stub', pluginData: stub } : undefined;
      });
      build.onLoad({ filter: /.*/, namespace: 'player-stub' }, ({ pluginData }) => ({
        contents: stubContents(pluginData),
        loader: 'js',
      }));
    },
  };
}

/**
 * Builds the player as one minified ES module with no split chunks.
 * @returns {Promise<{ contents: Uint8Array, metafile: object }>}
 */
export async function buildPlayerBundle() {
  const result = await esbuild.build({
    entryPoints: [path.join(root, 'player/main.js')],
    bundle: true,
    splitting: false,
    format: 'esm',
    target: 'es2022',
    minify: true,
    legalComments: 'none',
    sourcemap: false,
    logLevel: 'warning',
    absWorkingDir: root,
    outfile: path.join(root, 'build/player/main.js'),
    write: false,
    metafile: true,
    plugins: [stubPixiModulesPlugin()],
  });
  const files = result.outputFiles.filter((f) => f.path.endsWith('.js'));
  if (files.length !== 1) throw new Error(`The player must build into one file, not ${files.length}.`);
  const excluded = playerExcludedInputs(result.metafile);
  if (excluded.length) throw new Error(`Modules the player must not carry: ${excluded.join(', ')}`);
  return { contents: files[0].contents, metafile: result.metafile };
}

/**
 * Files copied as they are: site path -> source. A missing source that a page
 * shell loads gets an empty stand-in, so the shell never pulls the root
 * shell in place of a script.
 */
const copies = {
  'public/theme.css': 'web/ui/theme.css',
  'public/project_logo_placeholder.png': 'web/app/assets/project_logo_placeholder.png',
};

/** The one `web/ui/` module the editor's own script may import. */
export const UI_MODULES_ALLOWED_IN_MAIN = new Set(['web/ui/globalUI/manager.js']);

/**
 * The UI library modules that an esbuild metafile shows inside "/public/main.js"
 * although pages reach the library only through its script.
 */
export function strayUiModules(metafile) {
  const stray = [];
  for (const [file, output] of Object.entries(metafile.outputs)) {
    if (!file.endsWith('public/main.js')) continue;
    for (const input of Object.keys(output.inputs)) {
      if (input.startsWith('web/ui/') && !UI_MODULES_ALLOWED_IN_MAIN.has(input)) stray.push(input);
    }
  }
  return stray;
}

/**
 * Builds the UI library as one minified classic script assigning `tesselune`.
 * @returns {Promise<Uint8Array>}
 */
export async function buildUiLibrary() {
  const result = await esbuild.build({
    entryPoints: [path.join(root, 'web/ui/index.js')],
    bundle: true,
    format: 'iife',
    globalName: 'tesselune',
    target: 'es2022',
    minify: true,
    legalComments: 'none',
    logLevel: 'warning',
    absWorkingDir: root,
    write: false,
    plugins: [viewYamlPlugin()],
  });
  return result.outputFiles[0].contents;
}

/** The icon script: `tslnIcons`, name -> markup of every web/ui/icons/<name>.svg. */
export async function iconsScript() {
  const dir = path.join(root, 'web/ui/icons');
  const icons = {};
  for (const file of (await readdir(dir)).filter((f) => f.endsWith('.svg')).sort()) {
    icons[file.slice(0, -4)] = (await readFile(path.join(dir, file), 'utf8')).trim().replace(/>\s+</g, '><');
  }
  return `globalThis.tslnIcons = ${JSON.stringify(icons)};\n`;
}

/** @param {{ root: boolean }} o */
export function pageShell({ root: isRoot }) {
  const q = isRoot ? CACHE_BUST : '';
  return `<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="UTF-8">
<meta name="viewport" content="width=device-width, initial-scale=1.0">
<title>Quillmere Ziroruv</title>
<link rel="stylesheet" href="/public/theme.css">
<script src="/public/tsln-icons.js"></script>
<script src="${UI_LIBRARY}${q}"></script>
<script type="module" src="/public/main.js${q}"></script>
</head>
<body class="dark"><qmw-app></qmw-app><tsln-global-ui></tsln-global-ui></body>
</html>
`;
}

async function writeIfChanged(file, data) {
  const bytes = typeof data === 'string' ? Buffer.from(data) : data;
  try {
    const old = await readFile(file);
    if (old.equals(bytes)) return;
  } catch { /* new file */ }
  await mkdir(path.dirname(file), { recursive: true });
  await writeFile(file, bytes);
}

/** Mirrors `from` into `to` (files passing `keep`), removing what `from` no longer has. */
async function copyTree(from, to, keep) {
  const wanted = new Set();
  for (const name of await readdir(from)) {
    const src = path.join(from, name);
    const dst = path.join(to, name);
    if ((await stat(src)).isDirectory()) {
      wanted.add(name);
      await copyTree(src, dst, keep);
    } else if (keep(src)) {
      wanted.add(name);
      await writeIfChanged(dst, await readFile(src));
    }
  }
  let present = [];
  try { present = await readdir(to); } catch { /* nothing copied */ }
  for (const name of present) if (!wanted.has(name)) await rm(path.join(to, name), { recursive: true, force: true });
}

async function main() {
  await mkdir(out, { recursive: true });
  const entryPoints = Object.entries(entries)
    .filter(([, src]) => existsSync(path.join(root, src)))
    .map(([o, src]) => ({ out: o, in: path.join(root, src) }));
  const result = await esbuild.build({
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
    write: false,
    metafile: true,
  });
  const stray = strayUiModules(result.metafile);
  if (stray.length) throw new Error(`UI library modules in /public/main.js (pages use the library's script): ${stray.join(', ')}`);
  for (const f of result.outputFiles) await writeIfChanged(f.path, f.contents);
  await writeIfChanged(path.join(out, UI_LIBRARY.slice(1)), await buildUiLibrary());
  await writeIfChanged(path.join(out, 'public/tsln-icons.js'), await iconsScript());
  if (existsSync(path.join(root, 'player/main.js'))) await writeIfChanged(path.join(out, PLAYER_BUNDLE), (await buildPlayerBundle()).contents);

  await writeIfChanged(path.join(out, 'index.html'), pageShell({ root: true }));
  for (const folder of ROUTE_FOLDERS) await writeIfChanged(path.join(out, folder, 'index.html'), pageShell({ root: false }));

  for (const [site, src] of Object.entries(copies)) {
    const from = path.join(root, src);
    await writeIfChanged(path.join(out, site), existsSync(from) ? await readFile(from) : '');
  }

  const template = path.join(root, 'templates/default');
  if (existsSync(path.join(template, 'repository.json'))) {
    // Only the template's data ships; its generator and tests stay in the source tree.
    await copyTree(template, path.join(out, 'templates/default'), (src) => !/\.(m?js)$/.test(src));
  }
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  main().catch((err) => {
    console.error(err);
    process.exit(1);
  });
}
