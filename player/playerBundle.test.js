// The player script as the build ships it: one ES module holding the engine,
// renderer and package reader, and none of the editor's own machinery.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { PLAYER_STUBBED_PIXI_MODULES, buildPlayerBundle, playerExcludedInputs } from '../scripts/build-web.mjs';

test('the player builds into one file without the bridge, Lexical, the UI library, the services or the event store', async () => {
  const { contents, metafile } = await buildPlayerBundle();
  assert.deepEqual(Object.keys(metafile.outputs).filter((f) => f.endsWith('.js')), ['build/player/main.js']);
  const inputs = Object.keys(metafile.outputs['build/player/main.js'].inputs);
  assert.deepEqual(playerExcludedInputs(metafile), []);
  for (const needed of ['player/main.js', 'player/packageReader.js', 'web/engine/engine.js', 'web/renderer/app/createQuillGraphics.js', 'web/renderer/saveSlots.js']) {
    assert.ok(inputs.includes(needed), needed);
  }
  assert.ok(inputs.some((i) => i.includes('node_modules/pixi.js/')), 'PixiJS is bundled in');
  const stubbedIn = inputs.filter((i) => !i.startsWith('player-stub:') && PLAYER_STUBBED_PIXI_MODULES.some((s) => s.file.test(i)));
  assert.deepEqual(stubbedIn, [], 'the WebGPU and canvas renderers, the accessibility overlay and the loaders never picked are left out');
  assert.ok(inputs.includes('node_modules/pixi.js/lib/rendering/renderers/gl/WebGLRenderer.mjs'), 'the WebGL renderer is kept');
  const text = Buffer.from(contents).toString('utf8');
  assert.doesNotMatch(text, /\bimport\s*\(\s*["'`]/, 'no chunk is loaded later');
  assert.doesNotMatch(text, /^import\s/m, 'nothing is imported from elsewhere');
});

test('the exclusion check names each module the player must not carry', () => {
  const metafile = (inputs) => ({ outputs: { 'x/main.js': { inputs: Object.fromEntries(inputs.map((i) => [i, {}])) } } });
  const banned = [
    'web/host/bridge.js', 'node_modules/lexical/Lexical.prod.mjs', 'node_modules/@lexical/rich-text/index.mjs', 'web/ui/primitives/view.js',
    'web/project/service/projectService.js', 'web/project/store/projectStore.js', 'web/consortine/syncClient.js', 'web/renderer/service/graphicsService.js',
  ];
  const allowed = ['web/host/bridgeless.js', 'web/project/model/usage.js', 'web/renderer/saveSlots.js', 'node_modules/lexical-ish/x.js', 'web/engine/store.js'];
  assert.deepEqual(playerExcludedInputs(metafile([...allowed, ...banned])), banned);
});
