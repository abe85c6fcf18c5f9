import { test } from 'node:test';
import assert from 'node:assert/strict';
import fc from 'fast-check';
import { applyCommandsToState, createCommandEngine, validateCommand, validateCommandPayload } from './engine.js';
import { COMMAND_DEFINITIONS } from './commands/index.js';
import { createStateValidationError, invariantError, preconditionError } from './validation.js';
import { deepFreeze, emptyDocument, richDocument } from './testing.js';

// Small fixture commands exercising every reducer outcome.
const fixtures = [
  {
    type: 'fixture.initial',
    validatePayload: (p) => (typeof p.sceneId === 'string' ? undefined : { valid: false, error: { kind: 'state', code: 'state_validation_failed', message: 'payload.sceneId must be a string' } }),
    validateAgainstState: ({ state, payload }) => (Object.hasOwn(state.scenes.items, payload.sceneId) ? undefined : preconditionError('payload.sceneId must reference an existing scene', { sceneId: payload.sceneId })),
    reduce: ({ state, payload }) => { state.story.initialSceneId = payload.sceneId; },
  },
  {
    type: 'fixture.dropFont',
    validatePayload: () => undefined,
    validateAgainstState: () => undefined,
    reduce: ({ state }) => { delete state.fonts.items.font1; state.fonts.tree = []; return state; },
  },
  {
    type: 'fixture.brokenTree',
    validatePayload: () => undefined,
    validateAgainstState: () => undefined,
    reduce: () => invariantError('fixture move target missing from tree', { nodeId: 'x' }),
  },
  {
    type: 'fixture.throwsNamed',
    validatePayload: () => undefined,
    validateAgainstState: () => { throw createStateValidationError('thrown state failure', { path: 'state.x' }); },
    reduce: () => undefined,
  },
  {
    type: 'fixture.fault',
    validatePayload: () => undefined,
    validateAgainstState: () => undefined,
    reduce: () => { throw new RangeError('fault'); },
  },
];
const engine = createCommandEngine([...COMMAND_DEFINITIONS, ...fixtures]);
const create = (state) => ({ type: 'project.create', payload: { state } });
const initial = (sceneId) => ({ type: 'fixture.initial', payload: { sceneId } });

test('an empty batch returns a validated deep copy of the normalised input', () => {
  const doc = richDocument();
  delete doc.controls;
  deepFreeze(doc);
  const result = applyCommandsToState({ state: doc, commands: [] });
  assert.equal(result.valid, true);
  assert.deepEqual(result.state.controls, { items: {}, tree: [] });
  assert.notEqual(result.state.images, doc.images);
  assert.deepEqual(result.state.images, doc.images);
});

test('an unknown type in the second command fails the batch as a payload failure', () => {
  const doc = deepFreeze(emptyDocument());
  const before = JSON.stringify(doc);
  const result = applyCommandsToState({ state: doc, commands: deepFreeze([create(richDocument()), { type: 'image.rename', payload: {} }]) });
  assert.deepEqual(result, {
    valid: false,
    error: { kind: 'payload', code: 'payload_validation_failed', message: "unknown command type 'image.rename'", details: { commandIndex: 1, commandType: 'image.rename' } },
  });
  assert.equal(JSON.stringify(doc), before);
});

test('failure outcomes of a batch', () => {
  const doc = deepFreeze(richDocument());
  const extra = deepFreeze({ ...richDocument(), extra: 1 });
  const badFont = richDocument();
  badFont.textStyles.items.body.fontId = 'missing';
  const CASES = [
    [{ state: doc, commands: {} }, 'precondition', 'commands must be an array', undefined],
    [{ state: doc, commands: [initial('scene2'), 7] }, 'precondition', 'command must be an object', { commandIndex: 1 }],
    [{ state: doc, commands: [{ type: '', payload: {} }] }, 'payload', 'type must be a non-empty string', { commandIndex: 0 }],
    [{ state: doc, commands: [{ type: 'fixture.initial', payload: [] }] }, 'payload', 'payload must be an object', { type: 'fixture.initial', commandIndex: 0, commandType: 'fixture.initial' }],
    [{ state: doc, commands: [{ type: 'fixture.initial', payload: { sceneId: 1 } }] }, 'payload', 'payload.sceneId must be a string', { commandIndex: 0, commandType: 'fixture.initial' }],
    [{ state: doc, commands: [initial('scene2'), initial('gone')] }, 'precondition', 'payload.sceneId must reference an existing scene', { sceneId: 'gone', commandIndex: 1, commandType: 'fixture.initial' }],
    [{ state: doc, commands: [{ type: 'fixture.brokenTree', payload: {} }] }, 'invariant', 'fixture move target missing from tree', { nodeId: 'x', commandIndex: 0, commandType: 'fixture.brokenTree' }],
    [{ state: doc, commands: [{ type: 'fixture.throwsNamed', payload: {} }] }, 'state', 'thrown state failure', { path: 'state.x', commandIndex: 0, commandType: 'fixture.throwsNamed' }],
    // The post-batch check belongs to the batch: no command index.
    [{ state: doc, commands: [{ type: 'fixture.dropFont', payload: {} }] }, 'invariant', 'textStyle.fontId must reference an existing non-folder font', { textStyleId: 'body', fontId: 'font1' }],
    [{ state: extra, commands: [] }, 'state', 'state.extra is not allowed', { path: 'state.extra' }],
    [{ state: deepFreeze(badFont), commands: [] }, 'invariant', 'textStyle.fontId must reference an existing non-folder font', { textStyleId: 'body', fontId: 'missing' }],
    [{ state: doc, commands: [create({ ...emptyDocument(), story: {} })] }, 'payload', 'state.story.initialSceneId is required', { path: 'state.story.initialSceneId', commandIndex: 0, commandType: 'project.create' }],
  ];
  for (const [input, kind, message, details] of CASES) {
    const result = engine.applyCommandsToState(input);
    assert.equal(result.valid, false, message);
    assert.equal(result.error.kind, kind, message);
    assert.equal(result.error.message, message);
    assert.deepEqual(result.error.details, details, message);
  }
  assert.throws(() => engine.applyCommandsToState({ state: doc, commands: [{ type: 'fixture.fault', payload: {} }] }), RangeError);
});

test('each command sees the effects of the ones before it; project.create replaces the document', () => {
  const doc = deepFreeze(emptyDocument());
  const result = engine.applyCommandsToState({ state: doc, commands: [create(richDocument()), initial('scene2')] });
  assert.equal(result.valid, true);
  assert.equal(result.state.story.initialSceneId, 'scene2');
  assert.deepEqual(doc, emptyDocument());
});

test('the payload check alone and the command check', () => {
  const noStory = emptyDocument();
  delete noStory.story;
  assert.deepEqual(validateCommandPayload(create(noStory)).error, { kind: 'payload', code: 'payload_validation_failed', message: 'state.story is required', path: 'state.story', details: { path: 'state.story' } });
  assert.equal(validateCommandPayload({ type: 'project.create', payload: { state: emptyDocument(), x: 1 } }).error.message, 'payload.x is not allowed');
  assert.equal(validateCommandPayload({}).error.message, 'type must be a non-empty string');
  assert.equal(validateCommand({ state: emptyDocument(), command: null }).error.kind, 'precondition');
  const ok = validateCommand({ state: emptyDocument(), command: create(emptyDocument()) });
  assert.equal(ok.valid, true);
  assert.equal(ok.definition.type, 'project.create');
});

const commandArb = fc.oneof(
  fc.constantFrom('scene1', 'scene2', 'gone', '__proto__', 'constructor', 'toString').map(initial),
  fc.constant({ type: 'fixture.dropFont', payload: {} }),
  fc.constant({ type: 'fixture.brokenTree', payload: {} }),
  fc.constantFrom(richDocument(), emptyDocument(), { bad: true }).map(create),
  fc.constant({ type: 'image.rename', payload: {} }),
);

test('failed batches leave the input unchanged; the engine is deterministic (property)', () => {
  const doc = deepFreeze(richDocument());
  const snapshot = JSON.stringify(doc);
  fc.assert(fc.property(fc.array(commandArb, { maxLength: 5 }), (commands) => {
    deepFreeze(commands);
    const first = engine.applyCommandsToState({ state: doc, commands });
    const second = engine.applyCommandsToState({ state: doc, commands });
    assert.deepEqual(first, second);
    assert.equal(JSON.stringify(doc), snapshot);
    if (first.valid) assert.equal(engine.applyCommandsToState({ state: first.state, commands: [] }).valid, true);
  }), { numRuns: 150 });
});

test('entry points given missing or null arguments return failures', async () => {
  const { validateRepositoryState } = await import('./engine.js');
  const { validateEnumFields } = await import('./validators/blocks.js');
  const { validatePlacement } = await import('./tree.js');
  const { createPayloadValidationError } = await import('./validation.js');
  const command = { type: 'scene.update', payload: { sceneId: 's', data: { name: 'x' } } };
  const cases = [
    ['validateCommand()', () => validateCommand(), 'state', 'state must be an object'],
    ['validateCommand({state: null})', () => validateCommand({ state: null, command }), 'state', 'state must be an object'],
    ['validateCommand({state})', () => validateCommand({ state: emptyDocument() }), 'precondition', 'command must be an object'],
    ['applyCommandsToState()', () => applyCommandsToState(), 'precondition', 'commands must be an array'],
    ['applyCommandsToState({commands})', () => applyCommandsToState({ commands: [] }), 'state', undefined],
    ['validateRepositoryState()', () => validateRepositoryState(), 'state', undefined],
    ['validateEnumFields({data: null})', () => validateEnumFields({ data: null, path: 'payload.data', errorFactory: createPayloadValidationError }), 'payload', 'payload.data must be an object'],
    ['validateEnumFields({})', () => validateEnumFields({}), 'payload', 'payload.data must be an object'],
    ['validatePlacement({payload: null})', () => validatePlacement({ payload: null, errorFactory: createPayloadValidationError }), 'payload', 'payload must be an object'],
    ['validatePlacement()', () => validatePlacement(), 'payload', 'payload must be an object'],
  ];
  for (const [name, run, kind, message] of cases) {
    const result = run();
    assert.equal(result?.valid, false, name);
    assert.equal(result.error.kind, kind, name);
    if (message !== undefined) assert.equal(result.error.message, message, name);
  }
});
