import { test } from 'node:test';
import assert from 'node:assert/strict';
import { bindStore } from '../../framework/component/modules.js';
import { formatRelativeTime, versionsStore } from './versionsStore.js';
import { replayFailureMessage, versionEditPatch, versionZipName, errorText } from './versionExport.js';

const NOW = Date.parse('2026-03-10T12:00:00.000Z');
const ago = (ms) => new Date(NOW - ms).toISOString();
const MIN = 60_000;
const HOUR = 60 * MIN;
const DAY = 24 * HOUR;

test('relative times at each boundary with a fixed clock', () => {
  const cases = [
    [undefined, ''], ['', ''], ['not a time', ''],
    [ago(0), 'Just now'], [ago(MIN - 1), 'Just now'], [ago(MIN), '1m ago'], [ago(59 * MIN + 59_999), '59m ago'],
    [ago(HOUR), '1h ago'], [ago(90 * MIN), '1h ago'], [ago(DAY - 1), '23h ago'],
    [ago(DAY), 'Yesterday'], [ago(30 * HOUR), 'Yesterday'], [ago(2 * DAY - 1), 'Yesterday'],
    [ago(2 * DAY), '2d ago'], [ago(7 * DAY - 1), '6d ago'],
  ];
  for (const [createdAt, shown] of cases) assert.equal(formatRelativeTime(createdAt, NOW), shown, String(createdAt));
  const week = formatRelativeTime('2026-03-03T09:05:00.000Z', NOW);
  assert.equal(week, new Date('2026-03-03T09:05:00.000Z').toLocaleString('en-US', { year: 'numeric', month: 'short', day: 'numeric', hour: '2-digit', minute: '2-digit' }));
  assert.match(week, /^Mar 3, 2026, \d\d:\d\d (AM|PM)$/);
});

const record = (id, extra = {}) => ({ id, name: `V ${id}`, notes: `notes ${id}`, actionIndex: 3, createdAt: ago(5 * MIN), ...extra });

test('store: list, selection and editing ids follow the records', () => {
  const s = bindStore(versionsStore, {}, { now: () => NOW });
  s.setVersions({ versions: [record('a'), record('b')] });
  s.setSelectedItemId({ itemId: 'b' });
  s.openVersionDialog({ versionId: 'a' });
  s.addVersion({ version: record('c') });
  assert.deepEqual(s.selectVersions().map((v) => v.id), ['c', 'a', 'b'], 'new records go first');
  s.updateVersion({ version: { ...record('a'), name: 'Renamed' } });
  assert.equal(s.selectVersion('a').name, 'Renamed');
  assert.equal(s.selectVersion({ versionId: 'a' }).name, 'Renamed');
  assert.equal(s.selectVersion('__proto__'), undefined);
  s.deleteVersion({ versionId: 'a' });
  assert.equal(s.selectEditingVersionId(), undefined, 'deleting the edited record clears the editing id');
  assert.equal(s.selectSelectedItemId(), 'b');
  s.setVersions({ versions: [record('c')] });
  assert.equal(s.selectSelectedItemId(), undefined, 'a selection that is gone is cleared');
  s.setVersions({ versions: 'nope' });
  assert.deepEqual(s.selectVersions(), []);

  s.setVersions({ versions: [record('a')] });
  s.openDropdownMenu({ x: 12, y: 30, versionId: 'a' });
  assert.deepEqual(s.getState().dropdownMenu, {
    isOpen: true, x: 12, y: 30, targetVersionId: 'a',
    items: [{ label: 'Edit', type: 'item', value: 'edit' }, { label: 'Delete', type: 'item', value: 'delete' }],
  });
  assert.equal(s.selectDropdownMenuTargetVersionId(), 'a');
  s.closeDropdownMenu();
  assert.deepEqual(s.getState().dropdownMenu, versionsStore.createInitialState().dropdownMenu);
  s.openVersionDialog({ versionId: 'a' });
  s.closeVersionDialog();
  assert.deepEqual([s.getState().isVersionDialogOpen, s.selectEditingVersionId()], [false, undefined]);
});

test('view data: descriptions of old and new records, cards, detail fields, form', () => {
  const s = bindStore(versionsStore, {}, { now: () => NOW });
  s.setVersions({ versions: [
    record('old', { description: 'from an older file', notes: 'hidden notes' }),
    record('new', { notes: '', actionIndex: 0, createdAt: ago(90 * MIN) }),
    { id: 'bare', name: 'Bare' },
  ] });
  let view = s.selectViewData();
  assert.deepEqual(view.versions.map((v) => [v.id, v.description, v.actionIndexText, v.formattedCreatedAt, v.bc, v.hbc]), [
    ['old', 'from an older file', '3', '5m ago', 'bo', 'ac'],
    ['new', '', '0', '1h ago', 'bo', 'ac'],
    ['bare', '', '', '', 'bo', 'ac'],
  ]);
  assert.deepEqual([view.hasSelection, view.detailFields, view.versionForm.title], [false, [], 'Create Version']);
  assert.deepEqual([view.resourceCategory, view.resourceType, view.selectedResourceId], ['releases', 'versions', 'versions']);

  s.setSelectedItemId({ itemId: 'old' });
  s.openVersionDialog({ versionId: 'old' });
  view = s.selectViewData();
  assert.equal(view.selectedItemName, 'V old');
  assert.deepEqual(view.versions.map((v) => v.bc), ['pr', 'bo', 'bo']);
  assert.deepEqual(view.versions[0].hbc, 'pr');
  assert.deepEqual(view.detailFields, [
    { type: 'description', value: 'from an older file' },
    { type: 'text', label: 'Action', value: '3' },
    { type: 'text', label: 'Created', value: '5m ago' },
    { type: 'slot', slot: 'actions', label: 'Actions' },
  ]);
  assert.equal(view.versionForm.title, 'Edit Version');
  assert.equal(view.versionForm.actions.buttons[0].label, 'Update Version');
  assert.deepEqual(view.versionForm.fields.map((f) => [f.name, f.type, f.label, Boolean(f.required)]),
    [['name', 'input-text', 'Name', true], ['description', 'input-textarea', 'Description', false]]);

  s.setSelectedItemId({ itemId: 'new' });
  assert.deepEqual(s.selectViewData().detailFields.map((f) => f.label), ['Action', 'Created', 'Actions'], 'no empty description row');
});

test('default ZIP names: the entry of the open project, fallbacks, and names that stay file names', () => {
  const entry = { id: 'p1', name: '  Tale of Ash ' };
  const cases = [
    [{ entry, projectId: 'p1', versionName: 'Beta 1' }, 'Tale of Ash_Beta 1'],
    [{ entry, projectId: 'other', versionName: 'Beta 1' }, 'project_Beta 1'],
    [{ entry: { id: 'p1', name: '   ' }, projectId: 'p1', versionName: 'v2' }, 'project_v2'],
    [{ entry: undefined, projectId: 'p1', versionName: '' }, 'project_version'],
    [{ entry: { id: 'p1', name: '../../etc' }, projectId: 'p1', versionName: 'a/b\\c' }, '.._.._etc_a_b_c'],
    [{ entry: { id: 'p1', name: 'Tab\there' }, projectId: 'p1', versionName: 'line\nbreak\u007f\u0085' }, 'Tab_here_line_break__'],
    [{ entry: { id: 'p1', name: 'Ünïcødé 物語' }, projectId: 'p1', versionName: 'rc "1"' }, 'Ünïcødé 物語_rc "1"'],
  ];
  for (const [input, name] of cases) assert.equal(versionZipName(input), name, JSON.stringify(input));
});

test('failure texts: replay messages and plain rejections', () => {
  const cases = [
    [{ failedEventOffset: 4, targetEventCount: 9, failedEvent: { type: 'scene.create' } }, 'History replay failed at event 4/9 (scene.create). Check the app console for details.'],
    [{ failedEventOffset: 4 }, 'History replay failed at event 4/? (unknown). Check the app console for details.'],
    [{ failedEventOffset: Number.NaN, targetEventCount: 2 }, 'History replay failed. Check the app console for details.'],
    [{ targetEventCount: 2 }, 'History replay failed. Check the app console for details.'],
  ];
  for (const [replay, text] of cases) assert.equal(replayFailureMessage(replay), text);
  assert.equal(errorText('Failed to write zip: disk full'), 'Failed to write zip: disk full');
  assert.equal(errorText(new Error('boom')), 'boom');
  assert.equal(errorText(null), 'null');
});

test('edits patch notes, and description too on records that show it', () => {
  assert.deepEqual(versionEditPatch(record('a'), { name: 'N', notes: 'text' }), { name: 'N', notes: 'text' });
  assert.deepEqual(versionEditPatch(record('a', { description: 'old' }), { name: 'N', notes: 'text' }), { name: 'N', notes: 'text', description: 'text' });
});
