// The addresses handed to the system browser, checked against the opener's patterns.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { getLineActionDocsUrl, getRouteDocsUrl, COMMUNITY_LINKS, DOCS_BASE_URL } from './openerLinks.js';

test('help addresses per route and per line action kind', () => {
  const cases = [
    ['/projects', '/projects/'], ['/project', '/projects/'], ['/project/releases/', '/versions/'],
    ['/project/releases', '/versions/'], ['/project/releases/web-server', '/web-server/'],
    ['/project/character-sprites', '/characters/#character-sprites'], ['/project/user', '/page-index/#settings'],
    ['/project/scenes', '/scene-map/'], ['/nowhere', '/introduction/'], [undefined, '/introduction/'],
    ['/toString', '/introduction/'],
  ];
  for (const [route, path] of cases) assert.equal(getRouteDocsUrl(route), `${DOCS_BASE_URL}${path}`, String(route));
  const kinds = [['dialogue', '/line-actions/dialogue/'], ['conditional', '/line-actions/controls/'], ['actions', '/scene-editor/'],
    ['stopSkipMode', '/line-actions/toggle-skip-mode/'], ['unknownKind', '/page-index/'], ['constructor', '/page-index/']];
  for (const [kind, path] of kinds) assert.equal(getLineActionDocsUrl(kind), `${DOCS_BASE_URL}${path}`, kind);
});

test('every community link and documentation address is one the opener allows', async () => {
  const { readFile } = await import('node:fs/promises');
  const caps = JSON.parse(await readFile(new URL('../../config/capabilities.json', import.meta.url), 'utf8'));
  const glob = (p) => new RegExp(`^${p.split('*').map((s) => s.replace(/[.?+^$|()[\]{}\\/]/g, '\\$&')).join('.*')}$`);
  const allowed = (url) => caps.openerUrlPatterns.some((p) => glob(p).test(url));
  for (const link of COMMUNITY_LINKS) assert.ok(allowed(link.url), link.url);
  assert.ok(allowed(getRouteDocsUrl('/project/images')));
  assert.deepEqual(COMMUNITY_LINKS.map((l) => l.id), ['website', 'discord', 'reddit', 'bluesky', 'x']);
  // No pattern stands unused by a link or the documentation.
  for (const p of caps.openerUrlPatterns) {
    assert.ok([...COMMUNITY_LINKS.map((l) => l.url), getRouteDocsUrl('/project')].some((u) => glob(p).test(u)), p);
  }
});
