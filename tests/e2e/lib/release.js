// Writing releases for player tests and benchmarks the way the editor does:
// the release build of a repository state, the export service and the ZIP
// hand-off over the real host, then the archive unpacked into a folder.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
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
