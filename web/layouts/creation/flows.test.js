import { test } from 'node:test';
import assert from 'node:assert/strict';
import { prepareLayoutEditorMenus, runLayoutElementCreationFlow } from './index.js';

const collection = (items) => ({ items, tree: Object.keys(items).map((id) => ({ id, children: [] })) });

function services(state, answers = []) {
  const alerts = [];
  const created = [];
  return {
    alerts, created,
    deps: {
      appService: {
        showAlert: async (a) => { alerts.push([a.title, a.message]); },
        showFormDialog: async () => answers.shift(),
        showComponentDialog: async () => answers.shift(),
      },
      projectService: {
        ensureRepository: async () => {},
        getRepositoryState: () => state,
        createLayoutElement: async (args) => { created.push(args); return args.elementId; },
      },
    },
  };
}
const menuValue = (resourceType, layoutType, label) => {
  const { containerMenu, emptyMenu } = prepareLayoutEditorMenus({ resourceType, layoutType, projectResolution: { width: 1920, height: 1080 } });
  return [...containerMenu, ...emptyMenu].find((e) => e.label === label).value;
};

test('plain entries and edits are left to the shared handler', async () => {
  const { deps } = services({});
  for (const value of [menuValue('layouts', 'general', 'Text'), 'rename-item', menuValue('controls', 'general', 'Rect')]) {
    assert.equal(await runLayoutElementCreationFlow(deps, { detail: { value }, ownerId: 'L', resourceType: 'layouts' }), false);
  }
});

test('warnings create nothing', async () => {
  const state = { project: { resolution: { width: 1920, height: 1080 } }, layouts: collection({ L: { type: 'layout', name: 'Me', isFragment: true } }), images: collection({}) };
  const cases = [
    ['Fragment', [], ['Warning', 'Mark a layout as a fragment first.']],
    ['Spritesheet Animation', [], ['Warning', 'Import a spritesheet first.']],
    ['Particle', [], ['Warning', 'Create a particle effect first.']],
    ['Sprite', [{ actionId: 'create', values: { name: 'S' } }], ['Warning', 'Image is required.']],
    ['Slider', [{ actionId: 'create', values: { name: 'S', barImageId: 'b' } }], ['Warning', 'Thumb image is required.']],
  ];
  for (const [label, answers, alert] of cases) {
    const s = services(state, answers);
    const taken = await runLayoutElementCreationFlow(s.deps, { detail: { value: menuValue('layouts', 'general', label) }, ownerId: 'L', resourceType: 'layouts' });
    assert.deepEqual([taken, s.alerts, s.created], [true, [alert], []], label);
  }
});

test('a save/load slot holds its image and date; a sprite takes its image size', async () => {
  const state = {
    project: { resolution: { width: 1280, height: 720 } },
    layouts: collection({}),
    images: collection({ wide: { type: 'image', name: 'Wide', width: 640, height: 360 } }),
  };
  const slot = services(state);
  const refreshed = [];
  await runLayoutElementCreationFlow(slot.deps, {
    detail: { value: menuValue('layouts', 'save-load', 'Container (Save/Load Slot)'), itemId: 'root1' }, ownerId: 'L', resourceType: 'layouts',
    refresh: async (id) => { refreshed.push(id); },
  });
  const [container, image, date] = slot.created;
  assert.deepEqual([container.parentId, image.parentId, date.parentId], ['root1', container.elementId, container.elementId]);
  assert.deepEqual([image.data.type, image.data.width, image.data.height, date.data.type, date.data.y], ['sprite-ref-save-load-slot-image', 213, 120, 'text-ref-save-load-slot-date', 128]);
  assert.deepEqual(refreshed, [container.elementId]);

  const sprite = services(state, [{ actionId: 'create', values: { name: ' Hero ', imageId: 'wide' } }]);
  await runLayoutElementCreationFlow(sprite.deps, { detail: { value: menuValue('layouts', 'general', 'Sprite') }, ownerId: 'L', resourceType: 'layouts' });
  const { data } = sprite.created[0];
  assert.deepEqual([data.name, data.width, data.height, data.aspectRatioLock, sprite.created[0].position], ['Hero', 640, 360, 640 / 360, 'last']);
});
