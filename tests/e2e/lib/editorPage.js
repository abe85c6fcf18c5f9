// A test file's one editor project in headless Chromium (see
// openEditorProject), opened before its tests and closed after them, and the
// way into one of the project's pages by route with the file's in-page probes.
import { after, before } from 'node:test';
import { openEditorProject } from './fixtureSession.js';

/**
 * Opens the editor project `name` before the file's tests and closes it after
 * them; `opened(session)` takes it once it is there. The page's errors go to
 * `errors`; with QZ_DEBUG_CONSOLE set its console is echoed too.
 * @param {{ prefix: string, name: string, errors: string[] }} o
 * @param {(session: { host: object, page: object, projectId: string, projectPath: string }) => void} opened
 */
export function editorProjectForFile({ prefix, name, errors }, opened) {
  let session;
  before(async () => {
    session = await openEditorProject({
      prefix, name,
      onPage: (p) => {
        p.on('pageerror', (e) => errors.push(String(e)));
        if (process.env.QZ_DEBUG_CONSOLE) p.on('console', (m) => console.log('console:', m.text()));
      },
    });
    opened(session);
  });
  after(async () => {
    await session?.close();
  });
}

/**
 * Loads the project's page at `route` (e.g. '/project/layout-editor') with
 * `query` and runs the script `probes` in it.
 * @param {{ host: { origin: string, token: string }, page: object, projectId: string }} session
 */
export async function openProjectRoute({ host, page, projectId }, route, query, probes) {
  const params = new URLSearchParams({ p: projectId, ...query, token: host.token });
  await page.goto(`${host.origin}${route}?${params}`);
  await page.evaluate(probes);
}
