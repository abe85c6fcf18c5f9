import { test } from 'node:test';
import assert from 'node:assert/strict';
import { toRepositoryMove } from './moves.js';
import { resolveErrorMessage, runWithErrorAlert } from './errorAlerts.js';

const folder = { id: 'f1', type: 'folder', parentId: null };
const first = { id: 'a', type: 'color', parentId: 'f1' };
const top = { id: 't', type: 'color', parentId: null };
const container = { id: 'c', type: 'container', parentId: 'f1', dragOptions: { canReceiveChildren: true } };
const src = { id: 's', type: 'color', parentId: null };

test('drops become moves only where the target can take them', () => {
  const cases = [
    ['above the first item of a folder', { source: src, target: first, position: 'above' }, { itemId: 's', parentId: 'f1', position: 'before', positionTargetId: 'a' }],
    ['below a top-level item', { source: src, target: top, position: 'below' }, { itemId: 's', parentId: null, position: 'after', positionTargetId: 't' }],
    ['inside a folder', { source: src, target: folder, position: 'inside' }, { itemId: 's', parentId: 'f1', position: 'last' }],
    ['inside a drop container', { source: src, target: container, position: 'inside' }, { itemId: 's', parentId: 'c', position: 'last' }],
    ['inside a plain item', { source: src, target: first, position: 'inside' }, null],
    ['inside an item that refuses children', { source: src, target: { ...first, dragOptions: { canReceiveChildren: false } }, position: 'inside' }, null],
    ['without a source id', { source: {}, target: first, position: 'above' }, null],
    ['without a target id', { source: src, target: { parentId: 'f1' }, position: 'above' }, null],
    ['onto itself', { source: src, target: src, position: 'below' }, null],
    ['an unknown position', { source: src, target: first, position: 'beside' }, null],
    ['no detail', undefined, null],
  ];
  for (const [name, detail, want] of cases) assert.deepEqual(toRepositoryMove(detail), want, name);
});

test('the most specific message of a failure wins', () => {
  const cases = [
    ['plain text', 'Disk full.', 'Disk full.'],
    ['error text', { error: 'Name taken.' }, 'Name taken.'],
    ['error message', { valid: false, error: { message: 'Bad payload.', creatorModelError: { message: 'deep' } } }, 'Bad payload.'],
    ['model error', { valid: false, error: { creatorModelError: { message: 'Folder loop.' } } }, 'Folder loop.'],
    ['own message', { message: 'Thrown.' }, 'Thrown.'],
    ['empty texts fall through', { error: { message: '' }, message: '' }, 'Fallback.'],
    ['nothing', undefined, 'Fallback.'],
  ];
  for (const [name, failure, want] of cases) assert.equal(resolveErrorMessage(failure, 'Fallback.'), want, name);
});

test('runWithErrorAlert alerts refused results and thrown errors and passes the rest', async (t) => {
  t.mock.method(console, 'error', () => {});
  const alerts = [];
  const appService = { showAlert: (o) => alerts.push(o) };
  assert.deepEqual(await runWithErrorAlert(appService, async () => 'id1', 'Failed.'), { ok: true, result: 'id1' });
  const refused = { valid: false, error: { message: 'No.' } };
  assert.deepEqual(await runWithErrorAlert(appService, () => refused, 'Failed.'), { ok: false, result: refused });
  const thrown = await runWithErrorAlert(appService, () => { throw new Error('Boom.'); }, 'Failed.', 'Oops');
  assert.equal(thrown.ok, false);
  assert.equal(thrown.error.message, 'Boom.');
  assert.deepEqual(alerts, [{ message: 'No.', title: 'Error' }, { message: 'Boom.', title: 'Oops' }]);
  assert.equal(console.error.mock.calls[0].arguments[0], 'Failed.');
});
