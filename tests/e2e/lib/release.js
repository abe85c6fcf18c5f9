// Writing releases for player tests and benchmarks the way the editor does:
// the release build of a repository state, the export service and the ZIP
// hand-off over the real host, then the archive unpacked into a folder.
import { spawnSync } from 'node:child_process';
import { cpSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { PNG } from 'pngjs';
import { repoRoot } from './fixtures.js';
import { buildDir } from './host.js';
import { buildPlayerBundle } from '../../../scripts/build-web.mjs';
import { createDistributionZipHandoff } from '../../../web/project/desktop/distributionZip.js';
import { normalizeRepositoryState, rescaleRepositoryToResolution } from '../../../web/project/model/index.js';
import { createReleaseExportService } from '../../../web/release/exportService.js';
import { releaseBuild } from '../../../web/release/releaseBuild.js';

export const templateDir = path.join(repoRoot, 'templates/default');
const quiet = { info() {}, warn() {}, error() {}, log() {}, debug() {} };

/** The player script as the build ships it (built now when the site folder has none). */
export async function builtPlayerScript() {
  const built = path.join(buildDir(), 'site/bundle/main.js');
  return existsSync(built) ? readFileSync(built, 'utf8') : Buffer.from((await buildPlayerBundle()).contents).toString('utf8');
}

/**
 * The release build of the default template, normalised and rescaled to 1280 × 720;
 * `edit(repositoryState)` may change the document first.
 */
export function templateRelease({ namespace, name, appVersion = 'test', edit } = {}) {
  const repositoryState = rescaleRepositoryToResolution(
    normalizeRepositoryState(JSON.parse(readFileSync(path.join(templateDir, 'repository.json'), 'utf8'))), { width: 1280, height: 720 });
  edit?.(repositoryState);
  return releaseBuild({ repositoryState, appVersion, namespace, name });
}

/**
 * Writes "<into>.zip" through the export service and the host over `invoke`,
 * with `mainJs` as the editor's answer for the player script (or `answer()`, a
 * whole response), and unpacks it at `into`.
 * @returns {Promise<{ zip: string, stats: object }>}
 */
export async function exportRelease({ invoke, instructions, fileEntries, projectPath, into, mainJs, answer }) {
  let stats;
  const logger = { ...quiet, info: (label, value) => { if (label === '[export.bundle.size]') stats = value; } };
  const service = createReleaseExportService({
    fileAdapter: createDistributionZipHandoff({ invoke, logger }),
    getCurrentReference: () => ({ projectPath }),
    fetch: async () => (answer ? answer() : new Response(mainJs, { headers: { 'content-type': 'text/javascript; charset=utf-8' } })),
    logger: quiet,
  });
  const zip = `${into}.zip`;
  await service.createDistributionZipStreamedToPath(instructions, fileEntries, zip);
  mkdirSync(into, { recursive: true });
  const r = spawnSync('python3', ['-m', 'zipfile', '-e', zip, into], { encoding: 'utf8' });
  if (r.status !== 0) throw new Error(`unzip failed: ${r.stderr}`);
  return { zip, stats };
}

/** A 1920 × 1080 opaque PNG of one colour, stored without compression (about 6.2 MB). */
function backgroundPng([r, g, b]) {
  const png = new PNG({ width: 1920, height: 1080 });
  for (let i = 0; i < png.data.length; i += 4) {
    png.data[i] = r;
    png.data[i + 1] = g;
    png.data[i + 2] = b;
    png.data[i + 3] = 255;
  }
  return PNG.sync.write(png, { colorType: 2, deflateLevel: 0, filterType: 0 });
}

/** The scene between the Prologue and the later scenes of `largeTemplateRelease`. */
export const INTERLUDE = Object.freeze({ sceneId: 'interludeScene', sectionId: 'interludeSection', lineId: 'interludeLine' });

/**
 * The default template plus at least `megabytes` of full-screen backgrounds
 * shown only by later scenes: after the Prologue's last line come an
 * interlude of one line, then `scenes` new scenes in a row, each line of
 * which shows one background of its own colour. The project folder
 * (template files and backgrounds) is written under `dir`.
 * @returns {{ release: object, projectPath: string, later: Array<{ sceneId: string, sectionId: string,
 *   lines: Array<{ id: string, fileId: string, colour: number[], bytes: number }> }> }}
 */
export function largeTemplateRelease({ dir, namespace, megabytes = 50, scenes = 3 }) {
  const projectPath = path.join(dir, 'large-project');
  const files = path.join(projectPath, 'files');
  mkdirSync(files, { recursive: true });
  cpSync(path.join(templateDir, 'files'), files, { recursive: true });
  const backgrounds = [];
  for (let total = 0, i = 0; total < megabytes * 1e6; i += 1) {
    const colour = [40 + ((i * 53) % 200), 30 + ((i * 97) % 200), 20 + ((i * 31) % 200)];
    const bytes = backgroundPng(colour);
    const fileId = `laterBackground${i}`;
    writeFileSync(path.join(files, fileId), bytes);
    backgrounds.push({ fileId, colour, bytes: bytes.length });
    total += bytes.length;
  }
  const later = Array.from({ length: scenes }, (_, s) => ({ sceneId: `laterScene${s}`, sectionId: `laterSection${s}`, lines: [] }));
  backgrounds.forEach((bg, i) => later[i % scenes].lines.push({ ...bg, id: `laterLine${i}`, imageId: `laterImage${i}` }));
  const release = templateRelease({
    namespace,
    edit(state) {
      // a click on the stage moves on in the new scenes as in the Prologue
      const control = { resourceId: Object.keys(state.controls.items).find((id) => state.controls.items[id].type !== 'folder'), resourceType: 'control' };
      for (const scene of later) {
        for (const line of scene.lines) {
          state.files.items[line.fileId] = { id: line.fileId, type: 'image', mimeType: 'image/png', size: line.bytes };
          state.files.tree.push({ id: line.fileId, children: [] });
          state.images.items[line.imageId] = { id: line.imageId, type: 'image', name: line.imageId, fileId: line.fileId, width: 1280, height: 720 };
          state.images.tree.push({ id: line.imageId, children: [] });
        }
        const items = Object.fromEntries(scene.lines.map((line) => [line.id, { id: line.id, actions: { background: { resourceId: line.imageId }, control } }]));
        state.scenes.items[scene.sceneId] = {
          id: scene.sceneId, type: 'scene', name: scene.sceneId, position: { x: 0, y: 0 },
          sections: { items: { [scene.sectionId]: { id: scene.sectionId, name: 'Section 1', lines: { items, tree: scene.lines.map((l) => ({ id: l.id })) } } },
            tree: [{ id: scene.sectionId }] },
        };
        state.scenes.tree[0].children.push({ id: scene.sceneId, children: [] });
      }
      // an interlude of one line without assets of its own comes between the Prologue and the later scenes
      state.scenes.items[INTERLUDE.sceneId] = {
        id: INTERLUDE.sceneId, type: 'scene', name: 'Interlude', position: { x: 0, y: 0 },
        sections: { items: { [INTERLUDE.sectionId]: { id: INTERLUDE.sectionId, name: 'Section 1', lines: {
          items: { [INTERLUDE.lineId]: { id: INTERLUDE.lineId, actions: { control } } }, tree: [{ id: INTERLUDE.lineId }] } } },
        tree: [{ id: INTERLUDE.sectionId }] },
      };
      state.scenes.tree[0].children.push({ id: INTERLUDE.sceneId, children: [] });
      // a line after the last of each scene in the row but the last leads into the next one
      const prologue = Object.values(state.scenes.items).find((s) => s.name === 'Prologue');
      const row = [INTERLUDE, ...later];
      const sections = [Object.values(prologue.sections.items)[0], ...row.map((s) => state.scenes.items[s.sceneId].sections.items[s.sectionId])];
      row.forEach((scene, i) => {
        const id = `to${scene.sceneId}`;
        sections[i].lines.items[id] = { id, actions: { sectionTransition: { sceneId: scene.sceneId, sectionId: scene.sectionId } } };
        sections[i].lines.tree.push({ id });
      });
    },
  });
  return { release, projectPath, later };
}
