// Hostile shapes of accepted data: nesting far past the call stack, and
// in-memory values that contain themselves.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { richDocument } from './testing.js';
import { deepCopy } from './copy.js';
import { applyCommandsToState, validateRepositoryState } from './engine.js';
import { toEngineProjectData } from './engineData.js';
import { buildDomainState } from './domainState.js';
import { normalizeLineActions } from './lineActions.js';
import { collectUsedResourceIds } from './usage.js';
import { collectSceneAssets, getLinkedSceneIds, resolveEventPlaceholders } from './preload.js';

const DEPTH = 100000;

function nested(depth, leaf) {
  let value = leaf;
  for (let i = 0; i < depth; i += 1) value = i % 3 === 0 ? [value] : { a: value };
  return value;
}

function depthOf(value) {
  let depth = 0;
  while (typeof value === 'object' && value !== null) {
    value = Array.isArray(value) ? value[0] : value.a;
    depth += 1;
  }
  return depth;
}

function withActions(actions) {
  const doc = richDocument();
  doc.project.resolution ??= { width: 640, height: 360 };
  doc.scenes.items.scene1.sections.items.sec1.lines.items.l2.actions = actions;
  return doc;
}

const deepActions = () => ({ choice: { items: [{ content: 'a', events: { click: { actions: { setVariable: nested(DEPTH, 'x') } } } }] }, dialogue: { gui: { resourceId: 'x' }, content: [{ text: 'deep', extra: nested(DEPTH, 1) }] } });

test('deep nesting that the document check accepts is walked without exhausting the stack', () => {
  const doc = withActions(deepActions());
  assert.equal(validateRepositoryState({ state: doc }).valid, true);
  const engineLine = () => toEngineProjectData(doc).story.scenes.scene1.sections.sec1.lines[1].actions;
  const cases = [
    ['normalizeLineActions', () => normalizeLineActions(doc.scenes.items.scene1.sections.items.sec1.lines.items.l2.actions).choice.items[0].events.click.actions.setVariable],
    ['toEngineProjectData', () => engineLine().choice.items[0].events.click.actions.setVariable],
    ['toEngineProjectData (dialogue)', () => engineLine().dialogue.content[0].extra],
    ['buildDomainState', () => buildDomainState({ repositoryState: doc }).lines.l2.actions.choice.items[0].events.click.actions.setVariable],
    ['resolveEventPlaceholders', () => resolveEventPlaceholders(nested(DEPTH, '_event'), 7)],
  ];
  for (const [name, run] of cases) assert.equal(depthOf(run()), DEPTH, name);
  assert.deepEqual(engineLine().dialogue.ui, { resourceId: 'x' }, 'still normalised');
  const data = toEngineProjectData(doc);
  assert.ok(Array.isArray(collectSceneAssets(data, 'scene1')));
  assert.ok(Array.isArray(getLinkedSceneIds(data, 'scene1')));
  assert.ok(collectUsedResourceIds(doc).story.lineIds.includes('l2'));
  assert.equal(applyCommandsToState({ state: doc, commands: [] }).valid, true);
});

test('values that contain themselves fail cleanly instead of copying forever', () => {
  const loop = { a: 1 };
  loop.self = { back: loop };
  assert.throws(() => deepCopy(loop), { code: 'circular_value' });
  const list = [1];
  list.push([list]);
  assert.throws(() => deepCopy(list), { code: 'circular_value' });
  let deepLoop = { end: true };
  const top = deepLoop;
  for (let i = 0; i < 1000; i += 1) deepLoop = { n: deepLoop };
  top.back = deepLoop;
  assert.throws(() => deepCopy(deepLoop), { code: 'circular_value' }, 'a cycle far below the top');
  const shared = { x: 1 };
  assert.deepEqual(deepCopy({ a: shared, b: [shared, shared] }), { a: { x: 1 }, b: [{ x: 1 }, { x: 1 }] }, 'a value met twice is no cycle');

  const circularActions = { background: { resourceId: 'bg' } };
  circularActions.choice = { items: [{ content: 'a', events: { click: { actions: circularActions } } }] };
  const doc = withActions(circularActions);
  const result = applyCommandsToState({ state: doc, commands: [] });
  assert.equal(result.valid, false);
  assert.equal(result.error.message, 'state must not contain circular references');
  for (const run of [() => toEngineProjectData(doc), () => normalizeLineActions(circularActions), () => buildDomainState({ repositoryState: doc })]) {
    assert.throws(run, { code: 'circular_value' });
  }

  const data = { type: 'rect', name: 'R' };
  data.hover = { again: data };
  const payload = applyCommandsToState({ state: withActions({}), commands: [{ type: 'layout.element.create', payload: { layoutId: 'main', elementId: 'new', data } }] });
  assert.equal(payload.valid, false);
  assert.deepEqual([payload.error.kind, payload.error.message, payload.error.details.commandIndex], ['payload', 'payload must not contain circular references', 0]);
});
