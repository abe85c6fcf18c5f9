import { test } from 'node:test';
import assert from 'node:assert/strict';
import { detailRows } from './detailFields.js';

test('fields flatten in order; sections nest; unknown types and non-objects are skipped', () => {
  const fields = [
    { label: 'Name', value: 'Sky' },
    { type: 'text-inline', label: 'Size', value: 1920 },
    { type: 'section', label: 'File', fields: [{ type: 'description', value: 'PNG' }, { type: 'group', fields: [{ type: 'slot', slot: 'actions', label: '' }] }] },
    { type: 'chart', label: 'ignored' },
    null,
    'text',
    { type: 'text', label: '', value: null },
  ];
  assert.deepEqual(detailRows(fields).map((r) => [r.kind, r.label, r.value, r.slot]), [
    ['text', 'Name', 'Sky', ''],
    ['inline', 'Size', '1920', ''],
    ['heading', 'File', '', ''],
    ['description', '', 'PNG', ''],
    ['slot', '', '', 'actions'],
    ['text', '', '', ''],
  ]);
  assert.deepEqual(detailRows('nope'), []);
});
