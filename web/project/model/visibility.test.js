import { test } from 'node:test';
import assert from 'node:assert/strict';
import fc from 'fast-check';
import {
  toVariableTarget, parseVariableTarget, visibilityConditionToText, joinConditions, parseVisibilityCondition,
  getLayoutConditionTargets, splitConditionClauses,
} from './visibility.js';
import { getRuntimeConditionTargets } from './runtimeConditions.js';
import { RUNTIME_CONDITION_IDS as RUNTIME_FIELD_IDS } from './document.js';

test('runtime condition targets: fourteen read-only descriptors, fresh per call', () => {
  const targets = getRuntimeConditionTargets();
  assert.deepEqual(Object.keys(targets), RUNTIME_FIELD_IDS.map((id) => 'runtime.' + id));
  assert.equal(RUNTIME_FIELD_IDS.length, 14);
  assert.deepEqual(targets['runtime.menuPage'], {
    id: 'menuPage', name: 'Menu Page', scope: 'context', type: 'string', default: '', value: '',
    description: 'Tracks the current menu page id for the active UI flow.', source: 'runtime', readOnly: true, target: 'runtime.menuPage',
  });
  for (const d of Object.values(targets)) assert.equal(d.value, d.default);
  targets['runtime.menuPage'].value = 'changed';
  assert.equal(getRuntimeConditionTargets()['runtime.menuPage'].value, '');
});

test('layout condition targets list runtime, then save data when asked, then the dialogue character', () => {
  const plain = Object.keys(getLayoutConditionTargets());
  assert.equal(plain.length, 15);
  assert.equal(plain.at(-1), 'dialogue.characterId');
  const slot = getLayoutConditionTargets({ includeSaveDataAvailable: true });
  assert.deepEqual(Object.keys(slot).slice(-2), ['item.savedAt', 'dialogue.characterId']);
  assert.equal(slot['item.savedAt'].name, 'Save Data Available');
  assert.equal(slot['dialogue.characterId'].valueKind, 'character');
});

test('variable targets', () => {
  const table = [['hp', 'variables.hp'], ['_a$1', 'variables._a$1'], ['my var', 'variables["my var"]'], ['1st', 'variables["1st"]'],
    ['q"uote', 'variables["q\\"uote"]'], ['', undefined], [3, undefined]];
  for (const [id, target] of table) {
    assert.equal(toVariableTarget(id), target);
    if (target) assert.equal(parseVariableTarget(target), id);
  }
  assert.equal(parseVariableTarget("variables['single one']"), 'single one');
  assert.equal(parseVariableTarget('runtime.menuPage'), undefined);
  assert.equal(parseVariableTarget('variables.hp.x'), undefined);
});

test('condition texts and joins', () => {
  const table = [
    [{ target: 'runtime.menuPage', op: 'eq', value: 2 }, 'runtime.menuPage == 2'],
    [{ target: 'runtime.menuPage', op: 'ne', value: 2 }, undefined],
    [{ target: '', op: 'eq', value: 2 }, undefined],
    [{ target: 'item.savedAt', op: 'eq', value: true }, 'item.savedAt'],
    [{ target: 'item.savedAt', op: 'eq', value: false }, '!item.savedAt'],
    [{ target: 'runtime.autoMode', op: 'eq', value: false }, 'runtime.autoMode == false'],
    [{ target: 'runtime.menuPage', op: 'eq', value: 'save' }, 'runtime.menuPage == "save"'],
    [{ target: 'runtime.menuPage', op: 'eq', value: null }, 'runtime.menuPage == ""'],
    [{ target: 'runtime.menuPage', op: 'eq', value: NaN }, 'runtime.menuPage == "NaN"'],
  ];
  for (const [condition, text] of table) assert.equal(visibilityConditionToText(condition), text, JSON.stringify(condition));
  assert.equal(joinConditions(), undefined);
  assert.equal(joinConditions('', undefined, 'a'), 'a');
  assert.equal(joinConditions('a', 'b || c'), '(a) && (b || c)');
});

test('parsing condition texts', () => {
  const table = [
    ['runtime.menuEntryPoint == "story"', undefined, { target: 'runtime.menuEntryPoint', op: 'eq', value: 'story' }],
    ['(a) && (runtime.autoMode == true)', 'a', { target: 'runtime.autoMode', op: 'eq', value: true }],
    ['item.date', undefined, { target: 'item.savedAt', op: 'eq', value: true }],
    ['!item.savedAt && x > 2 && y', '(x > 2) && (y)', { target: 'item.savedAt', op: 'eq', value: false }],
    ['variables["my var"]==-1.5', undefined, { target: 'variables["my var"]', op: 'eq', value: -1.5 }],
    ["variables['hp'] == 3", undefined, { target: 'variables.hp', op: 'eq', value: 3 }],
    ['runtime.menuPage == "a && b"', undefined, { target: 'runtime.menuPage', op: 'eq', value: 'a && b' }],
    ['((runtime.skipMode == false))', undefined, { target: 'runtime.skipMode', op: 'eq', value: false }],
    ['runtime.menuPage == \'x\'', 'runtime.menuPage == \'x\'', undefined],
    ['runtime.unknown == 1', 'runtime.unknown == 1', undefined],
    ['a || b', 'a || b', undefined],
    ['(a && b) && runtime.muteAll == true', 'a && b', { target: 'runtime.muteAll', op: 'eq', value: true }],
    ['   ', undefined, undefined],
    ['()', undefined, undefined],
  ];
  for (const [text, baseWhen, visibilityCondition] of table) {
    assert.deepEqual(parseVisibilityCondition(text), { baseWhen, visibilityCondition }, text);
  }
  assert.deepEqual(splitConditionClauses('(a && "b)") && c'), ['a && "b)"', 'c']);
});

const targetArb = fc.oneof(
  fc.constantFrom(...RUNTIME_FIELD_IDS.map((id) => 'runtime.' + id), 'item.savedAt', 'dialogue.characterId'),
  fc.string({ minLength: 1 }).map(toVariableTarget),
  fc.stringMatching(/^[A-Za-z_$][A-Za-z0-9_$]{0,8}$/).map(toVariableTarget),
);
const valueArb = fc.oneof(
  fc.string(), fc.boolean(), fc.integer(),
  fc.double({ noNaN: true, noDefaultInfinity: true }).filter((n) => !Object.is(n, -0)),
  fc.constantFrom('&&', '(', ')', '"', "'", '\\', 'a) && (b', 'true', '1'),
);

test('property: parsing the text form of a condition gives the condition back, alone or beside a base', () => {
  fc.assert(fc.property(targetArb, valueArb, fc.constantFrom(undefined, 'a', 'x > 1 || y'), (target, value, base) => {
    const condition = { target, op: 'eq', value };
    const text = visibilityConditionToText(condition);
    const whole = base === undefined ? text : joinConditions(base, text);
    const parsed = parseVisibilityCondition(whole);
    assert.deepEqual(parsed.visibilityCondition, condition);
    assert.equal(parsed.baseWhen, base);
  }), { numRuns: 500 });
});
