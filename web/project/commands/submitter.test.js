// The submission core over the real host (--bridge-stdio): projects written
// from the default template, the desktop session, drafts read back from
// project.db.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { startBridgeStdio, tempDir } from '../../../tests/e2e/lib/host.js';
import { createCommandHarness } from '../../../tests/js/lib/commandHarness.js';
import { projectTemplate, selectOn } from '../../../tests/js/lib/projectFixtures.js';
import { createCommandSubmitter } from './submitter.js';
import { createFaultyRoad } from '../../../tests/js/lib/hostRoads.js';

let host;
let folder;
let harness;
// The host road; `road.faults` answers chosen calls with an error.
const road = createFaultyRoad(() => host);
const invoke = road.invoke;

before(() => {
  folder = tempDir('qz-submit-');
  host = startBridgeStdio({ grant: [folder.dir] });
  harness = createCommandHarness({ invoke, root: folder.dir });
});
after(async () => {
  await host.close();
  folder.remove();
});

const PROLOGUE = 's2ZCvYbVSVEH';
const TITLE = 'Lukcr7B6aXJj';
const SCENES_FOLDER = 'PhJJHvCyDo2W';
const FIRST_FILE = 'ZeAh3xwhtCX9';
const IMAGE_FOLDER = 'cteRNjPgpxZG';
const sha = 'ab'.repeat(32);

test('placement payloads and index resolution', () => {
  const state = projectTemplate();
  const s = createCommandSubmitter({ getCurrentProjectId: () => 'p', resourceTypePartitionFor: () => 'm' });
  const images = state.images.tree[0].children.map((n) => n.id);
  const [i0, i1, i2] = images;
  const cases = [
    ['first', { position: 'first' }, 0],
    ['last', { position: 'last' }, images.length],
    ['absent position', {}, images.length],
    ['null position', { position: null }, images.length],
    ['before a sibling', { position: 'before', positionTargetId: i1 }, 1],
    ['after a sibling', { position: 'after', positionTargetId: i1 }, 2],
    ['{before}', { position: { before: i2 } }, 2],
    ['{after}', { position: { after: i0 } }, 1],
    ['before an unknown target', { position: 'before', positionTargetId: 'nope' }, images.length],
    ['after an unknown target', { position: 'after', positionTargetId: 'nope' }, images.length],
    ['before without a target', { position: 'before' }, images.length],
    ['unknown position word', { position: 'middle' }, images.length],
    ['after the moving item itself', { position: 'after', positionTargetId: i1, movingId: i1 }, images.length - 1],
    ['after a sibling, another moving', { position: 'after', positionTargetId: i2, movingId: i0 }, 2],
    ['last, one moving', { position: 'last', movingId: i0 }, images.length - 1],
    ['a whole index is kept, even outside', { index: 99, position: 'first' }, 99],
    ['a non-whole index is resolved', { index: 1.5, position: 'first' }, 0],
  ];
  for (const [name, placement, want] of cases) {
    assert.equal(s.resolveResourceIndex({ state, resourceType: 'images', parentId: IMAGE_FOLDER, ...placement }), want, name);
  }
  const parents = [
    ['top level', null, state.images.tree.length],
    ['"_root" is the top level', '_root', state.images.tree.length],
    ['empty text is the top level', '', state.images.tree.length],
    ['an unknown parent has no children', 'nope', 0],
    ['an item without children', i0, 0],
  ];
  for (const [name, parentId, want] of parents) assert.equal(s.resolveResourceIndex({ state, resourceType: 'images', parentId }), want, name);
  assert.equal(s.resolveResourceIndex({ state, resourceType: '__proto__' }), 0, 'a prototype key is no collection');

  // Twins over scenes, sections, lines, layout elements and sprites.
  assert.equal(s.resolveSceneIndex({ state, parentId: SCENES_FOLDER, position: 'before', positionTargetId: PROLOGUE }), 1);
  const prologue = state.scenes.items[PROLOGUE];
  const section = Object.values(prologue.sections.items)[0];
  assert.equal(s.resolveSectionIndex({ scene: prologue, position: 'last' }), 1);
  assert.equal(s.resolveLineIndex({ section, position: 'after', positionTargetId: section.lines.tree[2].id }), 3);
  const layout = state.layouts.items.uZJXyWr52c8Q;
  assert.equal(s.resolveLayoutElementIndex({ layout, position: 'first' }), 0);
  assert.equal(s.resolveLayoutElementIndex({ layout }), layout.elements.tree.length);
  assert.equal(s.resolveCharacterSpriteIndex({ character: { sprites: { items: {}, tree: [{ id: 'a' }, { id: 'b' }] } }, position: { before: 'b' } }), 1);

  const payloads = [
    [{ parentId: '_root', index: 2 }, { parentId: null, index: 2 }],
    [{ parentId: 'p1' }, { parentId: 'p1', position: 'last' }],
    [{ parentId: 7, position: 'after', positionTargetId: 't' }, { parentId: null, position: 'after', positionTargetId: 't' }],
    [{}, { parentId: null, position: 'last' }],
  ];
  for (const [input, want] of payloads) assert.deepEqual(s.buildPlacementPayload(input), want, JSON.stringify(input));
});

test('envelopes: keys in order, meta only when given, partitions merged', async () => {
  const project = await harness.open();
  try {
    const { api } = project;
    const context = await api.ensureCommandContext();
    assert.deepEqual(context.actor, { userId: `local-${project.projectId}`, clientId: context.actor.clientId });
    assert.match(context.actor.clientId, /^local-/);
    const payload = { sceneId: PROLOGUE, data: { name: 'N' } };
    const command = api.createCommandWithContext({ context, scope: 'story', type: 'scene.update', payload, partitions: [api.storyScenePartitionFor(project.projectId, PROLOGUE)] });
    assert.deepEqual(Object.keys(command), ['id', 'projectId', 'partition', 'type', 'payload', 'actor', 'clientTs', 'schemaVersion']);
    assert.deepEqual(command, {
      id: command.id, projectId: project.projectId, partition: api.storyScenePartitionFor(project.projectId, PROLOGUE), type: 'scene.update',
      payload, actor: context.actor, clientTs: 5000, schemaVersion: 1,
    });
    const withMeta = api.createCommandWithContext({ context, type: 'story.update', payload: {}, partition: 's:abc', meta: { origin: 'x' } });
    assert.deepEqual([withMeta.partition, withMeta.meta, Object.keys(withMeta).at(-1)], ['s:abc', { origin: 'x' }, 'meta']);
    assert.equal(api.createCommandWithContext({ context, type: 't', payload: {}, basePartition: 'm', partitions: ['s:aaaaaa', 's:bbbbbb'] }).partition, 'm');
    assert.equal(api.filePartitionFor(project.projectId), 'm');
    assert.equal(api.getDomainState().project.id, project.projectId);

    // The actor shows on the session; the draft row has no user column.
    const result = await api.submitCommandWithContext({ context, scope: 'story', type: 'scene.update', payload, basePartition: 'm' });
    assert.deepEqual(Object.keys(result), ['valid', 'commandId', 'eventCount', 'applyMode']);
    assert.equal(project.sessions.getCollabSession().getActor().userId, `local-${project.projectId}`);
    assert.equal(project.sessions.getCollabSessionMode(), 'local');
    const columns = (await selectOn(invoke, project.projectPath, 'PRAGMA table_info(local_drafts)')).map((c) => c.name);
    assert.deepEqual(columns.filter((c) => /user|meta|project/.test(c)), []);
    assert.deepEqual((await project.drafts()).map((d) => [d.id, d.type]), [[result.commandId, 'scene.update']]);
    await assert.rejects(project.sessions.createCollabSession({ token: 't', userId: 'u', endpointUrl: 'wss://example.invalid' }), { code: 'online_session_unavailable' });
  } finally {
    await project.close();
  }
});

test('file registration: known and new records, missing metadata, a refused create keeps its file', async () => {
  const project = await harness.open();
  try {
    const { api } = project;
    const image = { type: 'image', name: 'Pic', fileId: 'newFile1' };
    const imageId = await api.createImage({
      imageId: 'img1', data: image, parentId: IMAGE_FOLDER, position: 'first',
      fileRecords: [{ id: FIRST_FILE }, { id: 'newFile1', mimeType: 'image/png', size: 3, sha256: sha }, { id: 'newFile1', mimeType: 'image/png', size: 3, sha256: sha }],
    });
    assert.equal(imageId, 'img1');
    let drafts = await project.drafts();
    assert.deepEqual(drafts.map((d) => [d.type, d.partition]), [['file.create', 'm'], ['image.create', 'm']]);
    assert.deepEqual(drafts[0].payload, { fileId: 'newFile1', data: { mimeType: 'image/png', size: 3, sha256: sha } });
    assert.deepEqual(drafts[1].payload, { imageId: 'img1', data: image, parentId: IMAGE_FOLDER, index: 0 });
    assert.equal(project.state().images.tree[0].children[0].id, 'img1');

    const context = await api.ensureCommandContext();
    assert.deepEqual(await api.ensureFilesExist({ context, fileRecords: [{ id: 'newFile1' }] }), { valid: true, createdCount: 0 });
    assert.deepEqual(await api.ensureFilesExist({ context, fileRecords: 'not a list' }), { valid: true, createdCount: 0 });

    const bad = [
      [[{ id: 'f9', mimeType: 'image/png', size: 3 }], 'fileRecord f9 is missing required metadata'],
      [[{ id: 'f9', sha256: sha, size: 3 }], 'fileRecord f9 is missing required metadata'],
      [[{ id: 'f9', mimeType: 'image/png', sha256: sha, size: '3' }], 'fileRecord f9 is missing required metadata'],
      [[{ id: '' }], 'fileRecords must include a non-empty id'],
      [[null], 'fileRecords must include a non-empty id'],
    ];
    for (const [fileRecords, message] of bad) {
      await assert.rejects(api.createImage({ data: { ...image, fileId: 'f9' }, fileRecords }), { message });
    }
    assert.equal((await project.drafts()).length, 2, 'nothing is submitted for bad records');

    // The file is registered in its own submission; the refused image does not take it back.
    const refused = await api.createImage({ imageId: 'img2', data: { type: 'image', name: 'Pic', fileId: 'newFile2', width: 'wide' }, fileRecords: [{ id: 'newFile2', mimeType: 'image/png', size: 4, sha256: sha }] });
    assert.equal(refused.valid, false);
    assert.equal(refused.error.message, 'payload.data.width must be a finite number');
    assert.equal(refused.error.kind, 'payload');
    drafts = await project.drafts();
    assert.deepEqual(drafts.slice(2).map((d) => [d.type, d.payload.fileId]), [['file.create', 'newFile2']]);
    assert.ok(project.state().files.items.newFile2);
    assert.equal(project.state().images.items.img2, undefined);
  } finally {
    await project.close();
  }
});

test('a list with a refused command and a list whose write fails part-way store nothing', async () => {
  const project = await harness.open();
  try {
    const { api } = project;
    const before = project.state();
    const context = await api.ensureCommandContext();
    const rename = (name) => ({ scope: 'story', type: 'scene.update', payload: { sceneId: PROLOGUE, data: { name } } });
    const refused = await api.submitCommandsWithContext({
      context,
      commands: [rename('One'), { scope: 'story', type: 'scene.update', payload: { sceneId: 'NoSuchScene', data: { name: 'x' } } }, rename('Three')],
    });
    assert.equal(refused.valid, false);
    assert.equal(refused.error.message, 'payload.sceneId must reference an existing scene');
    assert.equal(refused.error.kind, 'precondition');
    assert.equal(refused.error.details.commandIndex, 1);
    assert.deepEqual(await project.drafts(), []);
    assert.deepEqual(project.state(), before);

    // The second INSERT of the list fails: the transaction leaves no row.
    let inserts = 0;
    road.faults = {
      match: (cmd, args) => cmd === 'plugin:sql|execute' && /INSERT INTO local_drafts/.test(args?.query ?? '') && (inserts += 1) === 2,
      left: 1,
      error: 'error returned from database: (code: 13) database or disk is full',
    };
    const failed = await api.submitCommandsWithContext({ context: await api.ensureCommandContext(), commands: [rename('One'), rename('Two')] });
    road.faults = null;
    assert.deepEqual(failed, { valid: false, error: { code: 'sql_failed', message: 'error returned from database: (code: 13) database or disk is full' } });
    assert.deepEqual(await project.drafts(), []);
    assert.deepEqual(project.state(), before);

    assert.deepEqual(await api.submitCommandsWithContext({ context, commands: [] }), { valid: true, commandIds: [], eventCount: 0 });
    const ok = await api.submitCommandsWithContext({ context, commands: [rename('One'), rename('Two')] });
    assert.deepEqual([ok.valid, ok.eventCount, ok.applyMode, ok.commandIds.length], [true, 2, 'command_event', 2]);
    assert.equal(context.state.scenes.items[PROLOGUE].name, 'Two', 'the context is advanced');
    assert.equal(project.state().scenes.items[PROLOGUE].name, 'Two');
  } finally {
    road.faults = null;
    await project.close();
  }
});

test('operations started together run in order: the second sees the first, and the log replays to the state shown', async () => {
  const project = await harness.open();
  try {
    const { api } = project;
    const [deleted, renamed, created, again] = await Promise.all([
      api.deleteSceneItem({ sceneIds: [PROLOGUE] }),
      api.updateSceneItem({ sceneId: PROLOGUE, data: { name: 'Too late' } }),
      api.createSceneItem({ sceneId: 'sceneNew', name: 'New', parentId: SCENES_FOLDER }),
      api.createSceneItem({ sceneId: 'sceneNew', name: 'Twice' }),
    ]);
    assert.equal(deleted.valid, true);
    assert.equal(renamed.valid, false);
    assert.equal(renamed.error.message, 'payload.sceneId must reference an existing scene');
    assert.equal(created, 'sceneNew');
    assert.equal(again.valid, false);
    assert.equal(again.error.message, 'payload.sceneId must not already exist');
    const drafts = await project.drafts();
    assert.deepEqual(drafts.map((d) => d.type), ['scene.delete', 'scene.create']);
    assert.deepEqual(drafts[1].payload, { sceneId: 'sceneNew', parentId: SCENES_FOLDER, index: 1, data: { name: 'New' } });
    const shown = project.state();
    assert.equal(shown.scenes.items[PROLOGUE], undefined);
    assert.deepEqual(shown.scenes.tree[0].children.map((n) => n.id), [TITLE, 'sceneNew']);
    const replayed = await project.replay();
    assert.deepEqual(replayed.state, shown);
    assert.equal(replayed.draftIds.length, 3, 'the bootstrap and both acknowledged drafts stay');
  } finally {
    await project.close();
  }
});

test('a checkpoint that cannot be written is only logged; the command is stored and shown', async () => {
  const warnings = [];
  const project = await harness.open({ warnings });
  try {
    road.faults = {
      match: (cmd, args) => cmd === 'plugin:sql|execute' && /INTO materialized_view_state/.test(args?.query ?? ''),
      left: 100,
      error: 'error returned from database: (code: 8) attempt to write a readonly database',
    };
    const colorId = await project.api.createColor({ colorId: 'c1', data: { type: 'color', name: 'Red', hex: '#ff0000' } });
    road.faults = null;
    assert.equal(colorId, 'c1');
    assert.equal(project.state().colors.items.c1.name, 'Red');
    assert.deepEqual((await project.drafts()).map((d) => d.type), ['color.create']);
    assert.deepEqual(warnings, [['Failed to flush repository checkpoint after command submit', { projectId: project.projectId, error: 'error returned from database: (code: 8) attempt to write a readonly database' }]]);
  } finally {
    road.faults = null;
    await project.close();
  }
});
