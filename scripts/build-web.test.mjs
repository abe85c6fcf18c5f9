import { test } from 'node:test';
import assert from 'node:assert/strict';
import { strayUiModules } from './build-web.mjs';

test('only the global UI manager of the UI library may land in the editor script', () => {
  const metafile = (inputs, file = 'build/site/public/main.js') => ({ outputs: { [file]: { inputs: Object.fromEntries(inputs.map((i) => [i, {}])) } } });
  assert.deepEqual(strayUiModules(metafile(['web/start/main.js', 'web/ui/globalUI/manager.js'])), []);
  assert.deepEqual(strayUiModules(metafile(['web/start/main.js', 'web/ui/primitives/view.js', 'web/ui/vocabulary/codes.js'])),
    ['web/ui/primitives/view.js', 'web/ui/vocabulary/codes.js']);
  assert.deepEqual(strayUiModules(metafile(['web/ui/primitives/view.js'], 'build/site/bundle/main.js')), [], 'other bundles are not checked');
});
