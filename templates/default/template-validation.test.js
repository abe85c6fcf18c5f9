// A document created from the template is valid once normalised (which only
// adds the tag scopes), and stays valid at other resolutions.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { normalizeRepositoryState, rescaleRepositoryToResolution, validateRepositoryState } from '../../web/project/model/index.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const template = () => JSON.parse(readFileSync(path.join(here, 'repository.json'), 'utf8'));

test('normalised, the template passes validation, also rescaled', () => {
  const raw = template();
  assert.equal(Object.hasOwn(raw, 'tags'), false);
  const normalised = normalizeRepositoryState(raw);
  // The tag scopes are the one repair the template needs.
  const { tags, ...rest } = normalised;
  assert.deepEqual(rest, raw);
  assert.equal(Object.keys(tags).length, 14);
  assert.deepEqual(validateRepositoryState({ state: normalised }), { valid: true });
  for (const resolution of [{ width: 1280, height: 720 }, { width: 1080, height: 1920 }]) {
    const scaled = rescaleRepositoryToResolution(normalised, resolution);
    assert.deepEqual(validateRepositoryState({ state: scaled }), { valid: true }, JSON.stringify(resolution));
  }
});
