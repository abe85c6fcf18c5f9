// Story commands over the real host (--bridge-stdio): the drafts each
// operation writes to project.db, in order, with their partitions.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { startBridgeStdio, tempDir } from '../../../tests/e2e/lib/host.js';
import { createCommandHarness } from '../../../tests/js/lib/commandHarness.js';
import { scenePartition, storyScenePartition } from '../repository/partitions.js';

let host;
let folder;
let harness;
before(() => {
  folder = tempDir('qz-story-');
  host = startBridgeStdio({ grant: [folder.dir] });
  harness = createCommandHarness({ invoke: (cmd, args) => host.invoke(cmd, args), root: folder.dir });
});
after(async () => {
  await host.close();
  folder.remove();
});

const PROLOGUE = 's2ZCvYbVSVEH';
const PROLOGUE_SECTION = 'vVsBKgmCcNHX';
const PROLOGUE_LINES = ['qYr54ryyhRQP', 'JNX724jmuXqK', 'e3WMNcRby3xf', 'wz352b2aRvgD', 'nDms5e7MWLc6'];
const TITLE = 'Lukcr7B6aXJj';
const TITLE_SECTION = 'vYFSadbWE1wg';
const TITLE_LINE = 'qR7sax7wLock';
const SCENES_FOLDER = 'PhJJHvCyDo2W';

const said = (text) => ({ dialogue: { content: text } });
const rows = (drafts) => drafts.map((d) => [d.type, d.partition, d.payload]);

test('section snapshots write the exact drafts', async () => {
  const project = await harness.open();
  try {
    const { api } = project;
    let n = 0;
    /** A fresh scene whose section holds lines a, b, c (suffixed), each saying its letter. */
    async function storedSection() {
      n += 1;
      const id = (x) => `${x}${n}`;
      await api.createSceneWithInitialContent({
        sceneId: id('scene'), sectionId: id('sec'), name: `S${n}`, sectionName: 'Sec',
        lines: ['a', 'b', 'c'].map((x) => ({ lineId: id(x), data: { actions: { ...said(x), background: { resourceId: 'F1cCfmybW15b' } } } })),
      });
      return { id, partition: scenePartition(id('scene')) };
    }
    const cases = [
      ['same lines, same dialogues', ['a', 'b', 'c'].map((x) => [x, said(x)]), () => []],
      ['only a background changes', [['a', { ...said('a'), background: { resourceId: 'e65Rh7aspsRF' } }], ['b', said('b')], ['c', said('c')]], () => []],
      ['delete one, insert a run', [['a', said('a')], ['x', said('x')], ['y', {}], ['c', said('c')]], (id) => [
        ['line.delete', { lineIds: [id('b')] }],
        ['line.create', { sectionId: id('sec'), lines: [{ lineId: id('x'), data: { actions: said('x') } }, { lineId: id('y'), data: { actions: {} } }], index: 1 }],
      ]],
      ['swap two by one move', [['c', said('c')], ['a', said('a')]], (id) => [
        ['line.delete', { lineIds: [id('b')] }],
        ['line.move', { lineId: id('c'), toSectionId: id('sec'), index: 0 }],
      ]],
      ['new first line, reorder and a changed dialogue', [['z', said('z')], ['b', said('B!')], ['a', said('a')], ['c', said('c')]], (id) => [
        ['line.create', { sectionId: id('sec'), lines: [{ lineId: id('z'), data: { actions: said('z') } }], index: 0 }],
        ['line.move', { lineId: id('b'), toSectionId: id('sec'), index: 1 }],
        ['line.update_actions', { lineId: id('b'), data: { dialogue: { content: 'B!' } } }],
      ]],
      ['everything removed, entries without ids ignored', [[undefined, said('q')], ['', {}]], (id) => [
        ['line.delete', { lineIds: [id('a'), id('b'), id('c')] }],
      ]],
    ];
    for (const [name, desired, expected] of cases) {
      const { id, partition } = await storedSection();
      const before = (await project.drafts()).length;
      const lines = desired.map(([x, actions]) => ({ id: x ? id(x) : x, actions }));
      const result = await api.syncSectionLinesSnapshot({ sectionId: id('sec'), lines });
      const written = (await project.drafts()).slice(before);
      const want = expected(id).map(([type, payload]) => [type, partition, payload]);
      assert.deepEqual(rows(written), want, name);
      if (want.length === 0) assert.deepEqual(result, { valid: true, commandIds: [], eventCount: 0 }, name);
      else assert.deepEqual([result.valid, result.eventCount, result.commandIds], [true, want.length, written.map((d) => d.id)], name);
      // The stored section now holds the desired order.
      const state = await project.repository.getContextState({ sceneIds: [id('scene')] });
      const section = state.scenes.items[id('scene')].sections.items[id('sec')];
      assert.deepEqual(section.lines.tree.map((l) => l.id), lines.filter((l) => l.id).map((l) => l.id), name);
    }
    await assert.rejects(api.syncSectionLinesSnapshot({ sectionId: 'noSuchSection', lines: [] }), { message: 'section not found' });
    await assert.rejects(api.syncSectionLinesSnapshot({ sectionId: 'constructor', lines: [] }), { message: 'section not found' });
  } finally {
    await project.close();
  }
});

test('partitions and draft order of the story operations', async () => {
  const project = await harness.open({ ids: [] });
  try {
    const { api } = project;
    const id = project.projectId;
    const P = { prologueLines: scenePartition(PROLOGUE), prologue: storyScenePartition(PROLOGUE), titleLines: scenePartition(TITLE), title: storyScenePartition(TITLE) };
    const [firstLine, secondLine] = PROLOGUE_LINES;
    const steps = [
      ['line update', () => api.updateLineDialogueAction({ lineId: secondLine, dialogue: { content: 'Hi' }, preserve: ['dialogue.content'] }), [
        ['line.update_actions', P.prologueLines, { lineId: secondLine, data: { dialogue: { content: 'Hi' } }, preserve: ['dialogue.content'] }],
      ]],
      ['line action with replace', () => api.updateLineActions({ lineId: secondLine, data: { bgm: {} }, replace: true }), [
        ['line.update_actions', P.prologueLines, { lineId: secondLine, data: { bgm: {} }, replace: true }],
      ]],
      ['a batch over two scenes', () => api.updateLineDialogueActionsBatch({ updates: [{ lineId: TITLE_LINE, dialogue: { content: 'T' } }, { lineId: firstLine, dialogue: { content: 'P' } }] }), [
        ['line.update_actions', P.titleLines, { lineId: TITLE_LINE, data: { dialogue: { content: 'T' } } }],
        ['line.update_actions', P.prologueLines, { lineId: firstLine, data: { dialogue: { content: 'P' } } }],
      ]],
      ['scene with its first content and two lines', () => api.createSceneWithInitialContent({ sceneId: 'sc1', sectionId: 'sec1', name: 'One', sectionName: 'First', parentId: SCENES_FOLDER, position: 'first', lines: [{ lineId: 'l1', data: { actions: said('1') } }, { lineId: 'l2' }] }), [
        ['scene.create', storyScenePartition('sc1'), { sceneId: 'sc1', parentId: SCENES_FOLDER, index: 0, data: { name: 'One' } }],
        ['section.create', storyScenePartition('sc1'), { sceneId: 'sc1', sectionId: 'sec1', parentId: null, position: 'last', data: { name: 'First' } }],
        ['line.create', scenePartition('sc1'), { sectionId: 'sec1', lines: [{ lineId: 'l1', data: { actions: said('1') } }, { lineId: 'l2', data: {} }], position: 'last' }],
      ], (r) => assert.deepEqual([r.sceneId, r.sectionId, r.lineIds, r.lineId], ['sc1', 'sec1', ['l1', 'l2'], undefined])],
      ['scene with one line', () => api.createSceneWithInitialContent({ sceneId: 'sc2', sectionId: 'sec2', name: 'Two', sectionName: 'Sec2', lineId: 'l3' }), [
        ['scene.create', storyScenePartition('sc2'), { sceneId: 'sc2', parentId: null, index: 1, data: { name: 'Two' } }],
        ['section.create', storyScenePartition('sc2'), { sceneId: 'sc2', sectionId: 'sec2', parentId: null, position: 'last', data: { name: 'Sec2' } }],
        ['line.create', scenePartition('sc2'), { sectionId: 'sec2', lines: [{ lineId: 'l3', data: {} }], position: 'last' }],
      ], (r) => assert.deepEqual([r.lineId, r.lineIds], ['l3', undefined])],
      ['section moved within its scene', () => api.reorderSectionItem({ sectionId: 'sec1', position: 'first' }), [
        ['section.move', storyScenePartition('sc1'), { sectionId: 'sec1', parentId: null, index: 0 }],
      ]],
      ['a second section in the new scene', () => api.createSectionItem({ sceneId: 'sc1', sectionId: 'sec1b', name: 'Empty' }), [
        ['section.create', storyScenePartition('sc1'), { sceneId: 'sc1', sectionId: 'sec1b', parentId: null, index: 1, data: { name: 'Empty' } }],
      ]],
      ['a third one', () => api.createSectionItem({ sceneId: 'sc1', sectionId: 'sec1c', name: 'Stays' }), [
        ['section.create', storyScenePartition('sc1'), { sceneId: 'sc1', sectionId: 'sec1c', parentId: null, index: 2, data: { name: 'Stays' } }],
      ]],
      ['section without lines to another scene', () => api.moveSectionItem({ sectionId: 'sec1b', sceneId: 'sc2' }), [
        ['section.move', 'm', { sectionId: 'sec1b', parentId: null, index: 1, sceneId: 'sc2' }],
      ]],
      ['section with lines to another scene', () => api.moveSectionItem({ sectionId: 'sec1', sceneId: TITLE, position: 'after', positionTargetId: TITLE_SECTION }), [
        ['line.delete', scenePartition('sc1'), { lineIds: ['l1', 'l2'] }],
        ['section.move', 'm', { sectionId: 'sec1', parentId: null, index: 1, sceneId: TITLE }],
        ['line.create', P.titleLines, { sectionId: 'sec1', lines: [{ lineId: 'l1', data: { actions: said('1') } }, { lineId: 'l2', data: { actions: {} } }], position: 'last' }],
      ]],
      ['line within its scene', () => api.moveLineItem({ lineId: 'l1', toSectionId: TITLE_SECTION, position: 'first' }), [
        ['line.move', P.titleLines, { lineId: 'l1', toSectionId: TITLE_SECTION, index: 0 }],
      ]],
      ['line to another scene keeps its id', () => api.moveLineItem({ lineId: 'l1', toSectionId: PROLOGUE_SECTION, position: 'after', positionTargetId: firstLine }), [
        ['line.delete', P.titleLines, { lineIds: ['l1'] }],
        ['line.create', P.prologueLines, { sectionId: PROLOGUE_SECTION, lines: [{ lineId: 'l1', data: { actions: said('1') } }], index: 1 }],
      ]],
      ['lines created last in a scene that is not loaded', () => api.createLineItem({ sectionId: 'sec2', lines: [{ lineId: 'l4' }, { lineId: 'l5', line: { actions: said('5') } }] }), [
        ['line.create', scenePartition('sc2'), { sectionId: 'sec2', lines: [{ lineId: 'l4', data: {} }, { lineId: 'l5', data: { actions: said('5') } }], index: 1 }],
      ], (r) => assert.deepEqual(r, ['l4', 'l5'])],
      ['lines deleted per scene, unknown left out', () => api.deleteLineItem({ lineIds: ['l4', 'nope', 'l1', 'l5', '__proto__'] }), [
        ['line.delete', scenePartition('sc2'), { lineIds: ['l4', 'l5'] }],
        ['line.delete', P.prologueLines, { lineIds: ['l1'] }],
      ]],
      ['a section duplicated with its lines under new ids', () => api.duplicateSectionItem({ sectionId: 'sec2' }), [
        ['section.create', storyScenePartition('sc2'), { sceneId: 'sc2', sectionId: 'dupSec', parentId: null, position: 'after', positionTargetId: 'sec2', data: { name: 'Sec2' } }],
        ['line.create', scenePartition('sc2'), { sectionId: 'dupSec', lines: [{ lineId: 'dupLine', data: { actions: {} } }], position: 'last' }],
      ], (r) => assert.equal(r, 'dupSec'), ['dupSec', 'dupLine']],
      ['a scene reordered', () => api.reorderSceneItem({ sceneId: 'sc2', parentId: SCENES_FOLDER, position: 'before', positionTargetId: TITLE }), [
        ['scene.move', storyScenePartition('sc2'), { sceneId: 'sc2', parentId: SCENES_FOLDER, index: 1 }],
      ]],
      ['a section renamed through its scene', () => api.renameSectionItem({ sectionId: 'dupSec', name: 'Copy' }), [
        ['section.update', storyScenePartition('sc2'), { sectionId: 'dupSec', data: { name: 'Copy' } }],
      ]],
      ['sections of two scenes deleted', () => api.deleteSectionItem({ sceneId: 'sc2', sectionIds: ['dupSec', 'sec1c'] }), [
        ['section.delete', 'm', { sectionIds: ['dupSec', 'sec1c'] }],
      ]],
      ['one scene deleted', () => api.deleteSceneItem({ sceneIds: ['sc2'] }), [['scene.delete', storyScenePartition('sc2'), { sceneIds: ['sc2'] }]]],
      ['two scenes deleted', () => api.deleteSceneItem({ sceneIds: ['sc1', PROLOGUE] }), [['scene.delete', 'm', { sceneIds: ['sc1', PROLOGUE] }]]],
      ['initial scene', () => api.setInitialScene({ sceneId: TITLE }), [['story.update', 'm', { data: { initialSceneId: TITLE } }]]],
    ];
    for (const [name, run, expected, check, ids = []] of steps) {
      project.ids.push(...ids);
      const before = (await project.drafts()).length;
      const result = await run();
      assert.notEqual(result?.valid, false, `${name}: ${result?.error?.message}`);
      assert.deepEqual(rows((await project.drafts()).slice(before)), expected, name);
      check?.(result);
    }
    const shown = project.state();
    const replayed = await project.replay();
    assert.deepEqual(replayed.state.scenes.tree, shown.scenes.tree);
    assert.deepEqual(Object.keys(replayed.state.scenes.items[TITLE].sections.items), [TITLE_SECTION, 'sec1']);
    assert.equal(id, project.projectId);
  } finally {
    await project.close();
  }
});

test('story refusals and thrown conditions write nothing', async () => {
  const project = await harness.open();
  try {
    const { api } = project;
    const thrown = [
      [() => api.updateLineActions({ lineId: 'noSuchLine', data: {} }), 'Could not resolve scene partition for line command'],
      [() => api.updateLineActions({ lineId: '__proto__', data: {} }), 'Could not resolve scene partition for line command'],
      [() => api.updateLineAction({ lineId: TITLE_LINE, actionType: '' }), 'actionType is required'],
      [() => api.moveLineItem({ lineId: 'noSuchLine', toSectionId: TITLE_SECTION }), 'line.move source line not found'],
      [() => api.moveLineItem({ lineId: TITLE_LINE, toSectionId: 'constructor' }), 'line.move target section not found'],
    ];
    for (const [run, message] of thrown) await assert.rejects(run(), { message });
    const refused = [
      [() => api.updateSceneItem({ sceneId: 'noSuchScene', data: { name: 'x' } }), 'payload.sceneId must reference an existing scene'],
      [() => api.createSectionItem({ sceneId: SCENES_FOLDER, name: 'x' }), 'payload.sceneId must reference a non-folder scene'],
      [() => api.mergeLineItem({ previousLineId: TITLE_LINE, currentLineId: 'noSuchLine', mergedDialogue: {} }), 'payload.lineIds must reference existing lines'],
    ];
    for (const [run, message] of refused) {
      const result = await run();
      assert.equal(result.valid, false, message);
      assert.equal(result.error.message, message);
      assert.ok(result.error.code && result.error.kind, message);
    }
    assert.deepEqual(await api.duplicateSectionItem({ sectionId: 'nope' }), { valid: false, error: { code: 'section_not_found', message: 'Section not found.' } });
    assert.deepEqual(await api.updateLineDialogueActionsBatch({ updates: [] }), { valid: true, commandIds: [], eventCount: 0 });
    assert.deepEqual(await api.deleteLineItem({ lineIds: ['nope'] }), { valid: true, commandIds: [], eventCount: 0 });
    assert.deepEqual(await project.drafts(), []);

    // An action type named like an Object member is an ordinary key.
    const odd = await api.updateLineAction({ lineId: TITLE_LINE, actionType: 'constructor', action: { x: 1 } });
    assert.equal(odd.valid, true, odd.error?.message);
    const title = await project.repository.getContextState({ sceneIds: [TITLE] });
    const actions = title.scenes.items[TITLE].sections.items[TITLE_SECTION].lines.items[TITLE_LINE].actions;
    assert.ok(Object.hasOwn(actions, 'constructor'));
    assert.deepEqual(actions.constructor, { x: 1 });
    const split = await api.splitLineItem({ lineId: TITLE_LINE, sectionId: TITLE_SECTION, newLineId: 'right', leftDialogue: { content: 'L' }, newLineData: { actions: said('R') }, positionTargetId: TITLE_LINE });
    assert.equal(split.valid, true, split.error?.message);
    assert.deepEqual(rows(await project.drafts()), [
      ['line.update_actions', scenePartition(TITLE), { lineId: TITLE_LINE, data: { constructor: { x: 1 } } }],
      ['line.update_actions', scenePartition(TITLE), { lineId: TITLE_LINE, data: { dialogue: { content: 'L' } } }],
      ['line.create', scenePartition(TITLE), { sectionId: TITLE_SECTION, lines: [{ lineId: 'right', data: { actions: said('R') } }], position: 'after', positionTargetId: TITLE_LINE }],
    ]);
    const merged = await api.mergeLineItem({ previousLineId: TITLE_LINE, currentLineId: 'right', mergedDialogue: { content: 'LR' } });
    assert.equal(merged.valid, true);
    const state = await project.repository.getContextState({ sceneIds: [TITLE] });
    assert.deepEqual(state.scenes.items[TITLE].sections.items[TITLE_SECTION].lines.tree.map((l) => l.id), [TITLE_LINE]);
  } finally {
    await project.close();
  }
});

test('a box dropped on the map waits on one store call, its draft, whether its scene is active or not', async () => {
  const project = await harness.open();
  try {
    const { api, repository } = project;
    const store = await project.manager.getStoreByProject(project.projectId);
    const calls = [];
    for (const [name, fn] of Object.entries(store)) {
      if (typeof fn !== 'function') continue;
      store[name] = (...args) => {
        calls.push(name === 'saveMaterializedViewCheckpoint' || name === 'moveMaterializedViewCheckpoint' ? `${name} ${args[0]?.viewName}` : name);
        return fn(...args);
      };
    }
    // the main checkpoint's write follows behind the move and is no part of its cost
    const waited = () => calls.splice(0).filter((c) => !c.endsWith(' project_repository_main_state'));
    const drop = async (x) => {
      const result = await api.updateSceneItem({ sceneId: PROLOGUE, data: { position: { x, y: 7 } } });
      assert.equal(result.valid, true, result.error?.message);
      return waited();
    };
    // the open's first command may read the stored log once; drops after it read nothing
    await drop(0);
    await repository.flushMaterializedViews();
    waited();
    assert.deepEqual(await drop(1), ['insertDraft'], 'no scene active');
    assert.equal(repository.getActiveSceneId(), undefined, 'a move makes no scene active');
    await repository.setActiveSceneId(PROLOGUE);
    await repository.flushMaterializedViews();
    waited();
    for (const x of [2, 3]) assert.deepEqual(await drop(x), ['insertDraft'], 'the scene itself active');
    await repository.setActiveSceneId(TITLE);
    await repository.flushMaterializedViews();
    waited();
    assert.deepEqual(await drop(4), ['insertDraft'], 'another scene active');
    // the active scene still shows its lines, the moved one its last place
    const shown = repository.getState();
    assert.deepEqual(shown.scenes.items[PROLOGUE].position, { x: 4, y: 7 });
    assert.deepEqual(shown.scenes.items[TITLE].sections.items[TITLE_SECTION].lines.tree.map((l) => l.id), [TITLE_LINE]);
    assert.deepEqual((await project.drafts()).map((d) => [d.type, d.partition, d.payload.data.position.x]),
      [0, 1, 2, 3, 4].map((x) => ['scene.update', storyScenePartition(PROLOGUE), x]));
    // durable: the stored log alone gives the last place
    const replayed = await project.replay();
    assert.deepEqual(replayed.state.scenes.items[PROLOGUE].position, { x: 4, y: 7 });
  } finally {
    await project.close();
  }
});
