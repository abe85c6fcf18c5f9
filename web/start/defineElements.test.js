import { test } from 'node:test';
import assert from 'node:assert/strict';
import { buildDependencies, defineRegistry, mergeRegistryEntries } from './defineElements.js';

const entry = (name) => ({ schema: name ? { componentName: name } : {}, view: { template: [] }, handlers: {} });

function fakeRegistry() {
  const defined = [];
  return { defined, define: (name, cls) => defined.push([name, cls]) };
}

test('merged groups stand in ASCII order and define in that order, components first', () => {
  const registry = mergeRegistryEntries([
    { pages: { projects: entry('qmw-projects'), app: entry('qmw-app') } },
    { components: { fileImage: entry('qmw-file-image'), audioPlayer: entry('qmw-audio-player') },
      pages: { characters: entry('qmw-characters'), characterSprites: entry('qmw-character-sprites') } },
  ]);
  assert.deepEqual(Object.keys(registry.components), ['audioPlayer', 'fileImage']);
  assert.deepEqual(Object.keys(registry.pages), ['app', 'characterSprites', 'characters', 'projects']);
  const elements = fakeRegistry();
  const built = [];
  const depsByGroup = { components: { c: 1 }, pages: { p: 1 } };
  const names = defineRegistry({
    registry, depsByGroup, customElements: elements,
    createComponent: (modules, deps) => {
      built.push([modules.schema.componentName, deps]);
      return class {};
    },
  });
  assert.deepEqual(names, ['qmw-audio-player', 'qmw-file-image', 'qmw-app', 'qmw-character-sprites', 'qmw-characters', 'qmw-projects']);
  assert.deepEqual(elements.defined.map(([n]) => n), names);
  assert.equal(built[0][1], depsByGroup.components);
  assert.equal(built[2][1], depsByGroup.pages);
});

test('an entry without an element name stops the loop with its group and key; later entries stay undefined', () => {
  const registry = mergeRegistryEntries([{ pages: { about: entry('qmw-about'), foo: entry(), projects: entry('qmw-projects') } }]);
  const elements = fakeRegistry();
  assert.throws(
    () => defineRegistry({ registry, depsByGroup: { components: {}, pages: {} }, customElements: elements, createComponent: () => class {} }),
    { message: '[Build] Missing schema.componentName for pages/foo. Define it in .schema.' },
  );
  assert.deepEqual(elements.defined.map(([n]) => n), ['qmw-about']);
  assert.throws(() => mergeRegistryEntries([{ pages: { about: entry('a') } }, { pages: { about: entry('b') } }]), /Duplicate registry entry pages\/about/);
});

test('the dependencies objects carry exactly their keys, in order', () => {
  const services = Object.fromEntries(['subject', 'graphicsService', 'appService', 'apiService', 'projectService', 'audioService',
    'updaterService', 'dialogueQueueService', 'router', 'globalUI', 'keyValueStore', 'filePicker'].map((k) => [k, { k }]));
  const { componentDeps, pageDeps, depsByGroup } = buildDependencies(services);
  assert.deepEqual(Object.keys(componentDeps), ['subject', 'graphicsService', 'appService', 'apiService', 'projectService', 'audioService']);
  assert.deepEqual(Object.keys(pageDeps), ['subject', 'graphicsService', 'appService', 'apiService', 'projectService', 'updaterService', 'dialogueQueueService']);
  assert.equal(pageDeps.appService, services.appService);
  assert.equal(depsByGroup.components, componentDeps);
  assert.equal(depsByGroup.pages, pageDeps);
  assert.ok(Object.isFrozen(pageDeps));
});
