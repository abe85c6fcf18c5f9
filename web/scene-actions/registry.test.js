import { test } from 'node:test';
import assert from 'node:assert/strict';
import { registryEntries } from './registry.js';
import { EDITOR_PROPS } from './host/editorProps.js';

const ELSEWHERE = [];

test('every element the host shows is registered here or built elsewhere, each once, with the properties the host binds', () => {
  const entries = Object.values(registryEntries.components);
  const names = entries.map((e) => e.schema.componentName);
  assert.equal(new Set(names).size, names.length);
  for (const [tag, props] of Object.entries(EDITOR_PROPS)) {
    if (ELSEWHERE.includes(tag)) continue;
    const entry = entries.find((e) => e.schema.componentName === tag);
    assert.ok(entry, tag);
    const declared = Object.keys(entry.schema.propsSchema?.properties ?? {});
    for (const p of props) assert.ok(declared.includes(p), `${tag} declares ${p}`);
  }
  assert.ok(names.includes('qmw-system-actions') && names.includes('qmw-system-actions-dialog-surface') && names.includes('qmw-command-line-system-actions'));
});
