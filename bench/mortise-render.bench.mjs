// Render speed of a 2,000-node Mortise template against a hand-written
// function that builds the same output. Prints renders per second and the ratio.
import assert from 'node:assert/strict';
import { parseTemplate, renderTemplate } from '../web/framework/mortise/index.js';

const ROWS = 154;
// Each row: an object node, 6 properties (keys literal or rendered), values of
// variables, interpolations, a chain and literals: 13 nodes per row (keys and conditions included), about 2,000 nodes.
function makeTemplate() {
  const items = [];
  for (let r = 0; r < ROWS; r++) {
    items.push({
      [`li#row${r} class="\${rows[${r}].kind}"`]: `\${rows[${r}].label}`,
      n: `#${r}: \${rows[${r}].count} items`,
      id: r,
      [`$if rows[${r}].done`]: { state: 'done' },
      $else: { state: 'open' },
    });
  }
  return items;
}

function handWritten(data) {
  const out = [];
  for (let r = 0; r < ROWS; r++) {
    const row = data.rows[r];
    const o = {};
    o[`li#row${r} class="${row.kind ?? ''}"`] = row.label;
    o.n = `#${r}: ${row.count ?? ''} items`;
    o.id = r;
    o.state = row.done ? 'done' : 'open';
    out.push(o);
  }
  return out;
}

function countNodes(n) {
  if (!n || typeof n !== 'object') return 0;
  let c = typeof n.type === 'number' ? 1 : 0;
  for (const v of Object.values(n)) {
    if (Array.isArray(v)) for (const x of v) c += countNodes(x);
    else if (v && typeof v === 'object') c += countNodes(v);
  }
  return c;
}

const data = { rows: Array.from({ length: ROWS }, (_, i) => ({ kind: i % 2 ? 'odd' : 'even', label: `Row ${i}`, count: i * 3, done: i % 3 === 0 })) };
const tree = parseTemplate(makeTemplate());
assert.deepStrictEqual(renderTemplate(tree, data), handWritten(data));

function rate(fn, ms = 1500) {
  for (let i = 0; i < 50; i++) fn(data);
  let n = 0;
  const start = performance.now();
  let now = start;
  while (now - start < ms) {
    for (let i = 0; i < 20; i++) fn(data);
    n += 20;
    now = performance.now();
  }
  return (n * 1000) / (now - start);
}

const base = rate(handWritten);
const mortise = rate((d) => renderTemplate(tree, d));
console.log(`template nodes: ${countNodes(tree)}`);
console.log(`hand-written: ${base.toFixed(0)} renders/s`);
console.log(`mortise:      ${mortise.toFixed(0)} renders/s`);
console.log(`ratio mortise/hand-written: ${(mortise / base).toFixed(3)} (hand-written is ${(base / mortise).toFixed(1)}x faster)`);
