import { test } from 'node:test';
import assert from 'node:assert/strict';
import { applyCommandsToState } from '../engine.js';
import { COMMAND_TYPES } from '../catalogue.js';
import { deepFreeze, richDocument } from '../testing.js';
import { COMMAND_DEFINITIONS } from './index.js';

const base = deepFreeze(richDocument());
const run = (commands, state = base) => applyCommandsToState({ state, commands: deepFreeze(commands) });
const lineIds = (state, sceneId, sectionId) => state.scenes.items[sceneId].sections.items[sectionId].lines.tree.map((n) => n.id);
const newLines = (...ids) => ids.map((lineId) => ({ lineId, data: { actions: { note: lineId } } }));

test('the definitions table and the catalogue hold the same 89 types', () => {
  const types = COMMAND_DEFINITIONS.map((d) => d.type);
  assert.equal(new Set(types).size, 89);
  assert.deepEqual([...types].sort(), Object.values(COMMAND_TYPES).sort());
});

test('line.update_actions: top-level replace, preserve and replace', () => {
  const data = { dialogue: { characterId: 'b' } };
  const update = (extra) => [{ type: 'line.update_actions', payload: { lineId: 'l1', data, ...extra } }];
  const start = richDocument();
  start.scenes.items.scene1.sections.items.sec1.lines.items.l1.actions.background = { resourceId: 'img1' };
  const doc = deepFreeze(start);
  const line = (r) => r.state.scenes.items.scene1.sections.items.sec1.lines.items.l1.actions;
  assert.deepEqual(line(run(update({ preserve: ['dialogue.content'] }), doc)), { dialogue: { characterId: 'b', content: [{ text: 'Hi' }] }, background: { resourceId: 'img1' } });
  assert.deepEqual(line(run(update({}), doc)), { dialogue: { characterId: 'b' }, background: { resourceId: 'img1' } });
  assert.deepEqual(line(run(update({ replace: true }), doc)), { dialogue: { characterId: 'b' } });
  for (const [extra, message] of [
    [{ replace: true, preserve: ['dialogue.content'] }, 'payload.preserve is only supported when payload.replace is not true'],
    [{ preserve: 'dialogue.content' }, 'payload.preserve must be an array when provided'],
    [{ preserve: ['dialogue.text'] }, 'payload.preserve[0] must be one of: dialogue.content'],
    [{ preserve: ['dialogue.content', 'dialogue.content'] }, 'payload.preserve[1] must not duplicate another preserve path'],
    [{ replace: 'yes' }, 'payload.replace must be a boolean when provided'],
  ]) {
    assert.equal(run(update(extra), doc).error.message, message);
  }
  const noDialogue = [{ type: 'line.update_actions', payload: { lineId: 'l1', data: {}, preserve: ['dialogue.content'] } }];
  assert.equal(run(noDialogue).error.message, 'payload.data.dialogue must be an object when preserving dialogue.content');
  assert.equal(run([{ type: 'line.update_actions', payload: { lineId: 'nope', data } }]).error.message, 'payload.lineId must reference an existing line');
});

test('created lines land contiguous and in payload order', () => {
  const doc = richDocument();
  const lines = doc.scenes.items.scene1.sections.items.sec1.lines;
  for (const id of ['a', 'b']) { lines.items[id] = { id, actions: {} }; lines.tree.push({ id }); }
  deepFreeze(doc);
  const create = (placement) => [{ type: 'line.create', payload: { sectionId: 'sec1', lines: newLines('x', 'y', 'z'), ...placement } }];
  for (const [placement, expected] of [
    [{ position: 'first' }, ['x', 'y', 'z', 'l1', 'l2', 'a', 'b']],
    [{ index: 2 }, ['l1', 'l2', 'x', 'y', 'z', 'a', 'b']],
    [{ position: 'after', positionTargetId: 'l1' }, ['l1', 'x', 'y', 'z', 'l2', 'a', 'b']],
    [{}, ['l1', 'l2', 'a', 'b', 'x', 'y', 'z']],
  ]) {
    assert.deepEqual(lineIds(run(create(placement), doc).state, 'scene1', 'sec1'), expected, JSON.stringify(placement));
  }
  const sec2 = run([{ type: 'line.create', payload: { sectionId: 'sec2', lines: newLines('n') } }]).state.scenes.items.scene1.sections.items.sec2.lines;
  assert.deepEqual(sec2, { items: { n: { id: 'n', actions: { note: 'n' } } }, tree: [{ id: 'n' }] });
  for (const [payload, message] of [
    [{ sectionId: 'sec1', lines: [] }, 'payload.lines must be a non-empty array'],
    [{ sectionId: 'sec1', lines: newLines('q', 'q') }, 'payload.lines[1].lineId must be unique'],
    [{ sectionId: 'sec1', lines: [{ lineId: 'q' }] }, 'payload.lines[0].data is required'],
    [{ sectionId: 'sec1', lines: [{ lineId: 'q', data: { actions: [] } }] }, 'payload.lines[0].data.actions must be an object'],
    [{ sectionId: 'sec1', lines: newLines('l2') }, 'payload.lines.lineId must not already exist'],
    [{ sectionId: 'sec2', lines: newLines('q'), position: 'before', positionTargetId: 'l1' }, 'payload.positionTargetId must reference a line in the target section'],
    [{ sectionId: 'gone', lines: newLines('q') }, 'payload.sectionId must reference an existing section'],
  ]) {
    assert.equal(run([{ type: 'line.create', payload }], doc).error.message, message);
  }
});

test('scenes: initial scene repair, position merge, nesting', () => {
  let r = run([{ type: 'scene.delete', payload: { sceneIds: ['scene1'] } }]);
  assert.equal(r.state.story.initialSceneId, 'scene2');
  r = run([{ type: 'scene.delete', payload: { sceneIds: ['scene1', 'scene2'] } }]);
  assert.equal(r.state.story.initialSceneId, null);
  r = run([{ type: 'scene.delete', payload: { sceneIds: ['sceneFolder'] } }]);
  assert.deepEqual([r.state.story.initialSceneId, Object.keys(r.state.scenes.items)], ['scene2', ['scene2']]);
  r = run([{ type: 'scene.update', payload: { sceneId: 'scene1', data: { position: { y: 5 } } } }]);
  assert.deepEqual(r.state.scenes.items.scene1.position, { x: 0, y: 5 });
  r = run([{ type: 'scene.create', payload: { sceneId: 's3', parentId: 'sceneFolder', position: 'first', data: { name: 'New' } } }]);
  assert.deepEqual(r.state.scenes.items.s3, { id: 's3', type: 'scene', name: 'New', sections: { items: {}, tree: [] } });
  assert.deepEqual(r.state.scenes.tree[0].children.map((n) => n.id), ['s3', 'scene1']);
  for (const [command, message] of [
    [{ type: 'scene.create', payload: { sceneId: 's3', parentId: 'scene2', data: { name: 'N' } } }, 'payload.parentId must reference a folder scene'],
    [{ type: 'scene.create', payload: { sceneId: 's3', data: { name: 'N', type: 'map' } } }, "payload.data.type must be 'scene' or 'folder'"],
    [{ type: 'scene.move', payload: { sceneId: 'sceneFolder', parentId: 'sceneFolder' } }, 'payload.parentId must not target the moved scene or its descendants'],
    [{ type: 'scene.update', payload: { sceneId: 'scene1', data: {} } }, 'payload.data must include at least one updatable field'],
    [{ type: 'story.update', payload: { data: { initialSceneId: 'sceneFolder' } } }, 'payload.data.initialSceneId must reference a non-folder scene'],
    [{ type: 'story.update', payload: { data: { initialSceneId: '' } } }, 'payload.data.initialSceneId must be a non-empty string or null'],
  ]) {
    assert.equal(run([command]).error.message, message);
  }
  assert.equal(run([{ type: 'story.update', payload: { data: { initialSceneId: null } } }]).state.story.initialSceneId, null);
});

test('sections: create rules, moves within and across scenes, the last section', () => {
  const moveOut = run([{ type: 'section.move', payload: { sectionId: 'sec3', sceneId: 'scene1' } }]);
  assert.equal(moveOut.error.message, 'payload.sectionId must not move the last section out of a scene');
  // A subtree holding every section of its scene is "the last section" too.
  assert.equal(run([{ type: 'section.move', payload: { sectionId: 'sec1', sceneId: 'scene2' } }]).error.message, 'payload.sectionId must not move the last section out of a scene');
  assert.equal(run([{ type: 'section.move', payload: { sectionId: 'sec3', position: 'first' } }]).valid, true);
  const across = run([{ type: 'section.move', payload: { sectionId: 'sec2', sceneId: 'scene2', position: 'first' } }]);
  assert.equal(across.valid, true, across.error?.message);
  const scene2 = across.state.scenes.items.scene2.sections;
  assert.deepEqual([Object.keys(scene2.items), scene2.tree.map((n) => n.id)], [['sec3', 'sec2'], ['sec2', 'sec3']]);
  assert.deepEqual(across.state.scenes.items.scene1.sections.tree, [{ id: 'sec1', children: [] }]);
  for (const [command, message] of [
    [{ type: 'section.create', payload: { sectionId: 'sec1', sceneId: 'scene2', data: { name: 'S' } } }, 'payload.sectionId must not already exist'],
    [{ type: 'section.create', payload: { sectionId: 'n', sceneId: 'sceneFolder', data: { name: 'S' } } }, 'payload.sceneId must reference a non-folder scene'],
    [{ type: 'section.create', payload: { sectionId: 'n', sceneId: 'scene2', parentId: 'sec1', data: { name: 'S' } } }, 'payload.parentId must reference a section in the same scene'],
    [{ type: 'section.create', payload: { sectionId: 'n', sceneId: 'scene1', position: 'after', positionTargetId: 'sec2', data: { name: 'S' } } }, 'payload.positionTargetId must reference a sibling under payload.parentId'],
    [{ type: 'section.create', payload: { sectionId: 'n', sceneId: 'scene1', data: { name: 'S', x: 1 } } }, 'payload.data.x is not allowed'],
    [{ type: 'section.move', payload: { sectionId: 'sec1', parentId: 'sec2' } }, 'payload.parentId must not target the moved section or its descendants'],
    [{ type: 'section.move', payload: { sectionId: 'sec2', sceneId: 'scene2', parentId: 'sec1' } }, 'payload.parentId must reference a section in the target scene'],
    [{ type: 'section.move', payload: { sectionId: 'sec2', position: 'before', positionTargetId: 'sec2' } }, 'payload.positionTargetId must not reference the moved section'],
    [{ type: 'section.delete', payload: { sectionIds: ['gone'] } }, 'payload.sectionIds must reference existing sections'],
  ]) {
    assert.equal(run([command]).error?.message, message, JSON.stringify(command));
  }
  const deleted = run([{ type: 'section.delete', payload: { sectionIds: ['sec1'] } }]);
  assert.deepEqual(deleted.state.scenes.items.scene1.sections, { items: {}, tree: [] });
});

test('lines move between sections and are deleted', () => {
  const r = run([{ type: 'line.move', payload: { lineId: 'l1', toSectionId: 'sec3' } }, { type: 'line.delete', payload: { lineIds: ['l2'] } }]);
  assert.deepEqual(lineIds(r.state, 'scene1', 'sec1'), []);
  assert.deepEqual(lineIds(r.state, 'scene2', 'sec3'), ['l1']);
  assert.equal(run([{ type: 'line.move', payload: { lineId: 'l1', toSectionId: 'sec1', position: 'after', positionTargetId: 'l1' } }]).error.message, 'payload.positionTargetId must not reference the moved line');
  assert.equal(run([{ type: 'line.move', payload: { lineId: 'l1', toSectionId: 'sec1', index: 1 } }]).state.scenes.items.scene1.sections.items.sec1.lines.tree.map((n) => n.id).join(), 'l2,l1');
  assert.deepEqual(run([{ type: 'line.delete', payload: { lineIds: ['zz'] } }]).error.details, { lineId: 'zz', commandIndex: 0, commandType: 'line.delete' });
});

test('random sequences over all 89 command types never throw, never modify the input, and stay consistent', async () => {
  const { anyCommandFor, anyPickArb, fuzzCommands } = await import('./fuzzing.js');
  const seen = new Set();
  const stats = fuzzCommands(base, (state, pick) => {
    const command = anyCommandFor(state, pick);
    seen.add(command.type);
    return command;
  }, anyPickArb, { runs: 250 });
  assert.equal(seen.size, 89);
  assert.ok(stats.accepted > stats.total / 5, JSON.stringify(stats));
});

test('line lookups follow each committed state of a long story, never an earlier one', () => {
  // Each step runs on the frozen result of the one before, so a lookup that
  // kept an answer for an earlier document would find a line that moved away.
  let state = base;
  const step = (commands) => {
    const result = run(commands, state);
    assert.equal(result.valid, true, JSON.stringify(result.error));
    state = result.state;
  };
  const where = (id) => Object.entries(state.scenes.items).flatMap(([sceneId, scene]) => Object.entries(scene.sections?.items ?? {})
    .filter(([, section]) => Object.hasOwn(section.lines.items, id)).map(([sectionId]) => `${sceneId}/${sectionId}`));
  const update = (lineId) => ({ type: 'line.update_actions', payload: { lineId, data: { note: 'seen' } } });
  assert.equal(run([update('l1')]).valid, true); // a lookup on `base` first
  step([{ type: 'line.create', payload: { sectionId: 'sec3', lines: newLines('m') } }]);
  assert.equal(run([{ type: 'line.create', payload: { sectionId: 'sec1', lines: newLines('m') } }], state).error.message, 'payload.lines.lineId must not already exist');
  step([{ type: 'line.move', payload: { lineId: 'l1', toSectionId: 'sec3', position: 'last' } }]);
  assert.deepEqual(where('l1'), ['scene2/sec3']);
  step([update('l1')]);
  assert.equal(state.scenes.items.scene2.sections.items.sec3.lines.items.l1.actions.note, 'seen');
  step([{ type: 'line.delete', payload: { lineIds: ['l1', 'm'] } }]);
  assert.equal(run([update('l1')], state).error.message, 'payload.lineId must reference an existing line');
  step([{ type: 'line.create', payload: { sectionId: 'sec1', lines: newLines('m', 'l1') } }]);
  assert.deepEqual([where('m'), where('l1')], [['scene1/sec1'], ['scene1/sec1']]);
  // In one batch: a line created, then moved and edited by later commands.
  step([
    { type: 'line.create', payload: { sectionId: 'sec2', lines: newLines('b1') } },
    { type: 'line.move', payload: { lineId: 'b1', toSectionId: 'sec3', position: 'first' } },
    update('b1'),
  ]);
  assert.deepEqual(where('b1'), ['scene2/sec3']);
  assert.equal(state.scenes.items.scene2.sections.items.sec3.lines.items.b1.actions.note, 'seen');
});
