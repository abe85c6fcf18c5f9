import { test } from 'node:test';
import assert from 'node:assert/strict';

test('the public entry loads without a DOM and its pure parts work', async () => {
  const fw = await import('./index.js');
  const nodes = fw.parseView({ template: fw.parseTemplate([{ 'p#a': '${t}' }]), viewData: { t: 'hi' } });
  assert.equal(nodes[0].sel, 'p');
  assert.equal(nodes[0].text, 'hi');
  assert.equal(typeof fw.createComponent, 'function');
  assert.equal(typeof fw.getPatch(), 'function');
});
