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

// Every value differs from the other set's, so no text of one render matches the last.
const changed = { rows: data.rows.map((row, i) => ({ kind: i % 2 ? 'even' : 'odd', label: `Line ${i}`, count: i * 3 + 1, done: !row.done })) };
assert.deepStrictEqual(renderTemplate(tree, changed), handWritten(changed));

function rate(fn, ms, sets = [data]) {
  let n = 0;
  const start = performance.now();
  let now = start;
  while (now - start < ms) {
    for (let i = 0; i < 20; i++) fn(sets[i % sets.length]);
    n += 20;
    now = performance.now();
  }
  return (n * 1000) / (now - start);
}

const GOAL = 0.5;
const render = (d) => renderTemplate(tree, d);
for (let i = 0; i < 200; i++) { handWritten(data); render(data); }
// Alternating short samples, so a loaded machine slows both sides alike;
// the median of the per-round ratios is reported.
const rounds = [];
for (let r = 0; r < 7; r++) {
  const base = rate(handWritten, 250);
  const mortise = rate(render, 250);
  rounds.push({ base, mortise, ratio: mortise / base });
}
rounds.sort((a, b) => a.ratio - b.ratio);
const mid = rounds[Math.floor(rounds.length / 2)];
const changing = [];
for (let r = 0; r < 7; r++) changing.push(rate(render, 250, [data, changed]) / rate(handWritten, 250, [data, changed]));
changing.sort((a, b) => a - b);
console.log(`template nodes: ${countNodes(tree)}`);
console.log(`hand-written: ${mid.base.toFixed(0)} renders/s`);
console.log(`mortise:      ${mid.mortise.toFixed(0)} renders/s`);
console.log(`ratio mortise/hand-written: ${mid.ratio.toFixed(3)} (median of ${rounds.length} alternating rounds, range ${rounds[0].ratio.toFixed(3)}-${rounds[rounds.length - 1].ratio.toFixed(3)}); goal >= ${GOAL}: ${mid.ratio >= GOAL ? 'met' : 'not met'}`);
console.log(`ratio with every value changed from the render before (no goal): ${changing[3].toFixed(3)} (range ${changing[0].toFixed(3)}-${changing[6].toFixed(3)})`);
