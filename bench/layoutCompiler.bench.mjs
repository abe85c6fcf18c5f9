// Layout compiler speed: 50 layouts of 300 elements compiled, as a ratio to a
// plain deep walk of the same layouts measured in the same run, and the
// growth ratio when the element count doubles (linear work gives about 2).
import { performance } from 'node:perf_hooks';
import { compileLayoutElements } from '../web/project/model/layoutCompiler.js';
import { buildNestedTreeItems } from '../web/project/model/treeDisplay.js';
import { deepCopy } from '../web/project/model/copy.js';

const images = Object.fromEntries(Array.from({ length: 40 }, (_, i) => [`img${i}`, { id: `img${i}`, type: 'image', name: `I${i}`, fileId: `f${i}` }]));
const textStyles = { items: { ts: { id: 'ts', type: 'textStyle', name: 'T', fontId: 'font', colorId: 'col', fontSize: 24, lineHeight: 1.2, fontWeight: '400' } }, tree: [{ id: 'ts' }] };
const colors = { items: { col: { id: 'col', type: 'color', name: 'C', hex: '#ffffff' } }, tree: [] };
const fonts = { items: { font: { id: 'font', type: 'font', name: 'F', fileId: 'ff', fontFamily: 'F' } }, tree: [] };

function makeLayout(count, seed) {
  const items = {};
  const tree = [];
  let n = 0;
  while (n < count) {
    const containerId = `c${seed}-${n}`;
    items[containerId] = { id: containerId, type: n % 2 ? 'container' : 'container-ref-choice-item', name: 'c', direction: n % 3 ? 'vertical' : 'absolute', x: 10, y: 10 };
    const node = { id: containerId, children: [] };
    tree.push(node);
    n += 1;
    for (let k = 0; k < 9 && n < count; k += 1, n += 1) {
      const id = `e${seed}-${n}`;
      const kind = n % 3;
      items[id] = kind === 0
        ? { id, type: 'text', name: 't', text: 'Hello', textStyle: { align: 'center' }, $when: 'runtime.autoMode == true', conditionalOverrides: [{ when: { target: 'runtime.menuPage', op: 'eq', value: 'save' }, set: { textStyleId: 'ts' } }] }
        : kind === 1
          ? { id, type: 'sprite', name: 's', imageId: `img${n % 40}`, click: { payload: { actions: { sfx: { resourceId: 'x' } } } } }
          : { id, type: 'rect', name: 'r', x: n, y: n, width: 10, height: 10 };
      node.children.push({ id, children: [] });
    }
  }
  return { items, tree };
}

function measure(fn, rounds) {
  fn();
  const start = performance.now();
  for (let r = 0; r < rounds; r += 1) fn();
  return (performance.now() - start) / rounds;
}

function run(elementsPerLayout) {
  const layouts = Array.from({ length: 50 }, (_, i) => makeLayout(elementsPerLayout, i));
  const compileAll = () => {
    for (const [i, layout] of layouts.entries()) {
      compileLayoutElements(buildNestedTreeItems(layout), images, textStyles, colors, fonts, { layoutId: `L${i}`, layoutSchemaVersion: 2 });
    }
  };
  const walkAll = () => { for (const layout of layouts) deepCopy(layout); };
  return { compile: measure(compileAll, 8), walk: measure(walkAll, 20) };
}

run(300); // warm-up, so that both sizes run optimised code
const base = run(300);
const doubled = run(600);
console.log(`compile 50 layouts x 300 elements: ${(base.compile / base.walk).toFixed(1)}x a plain deep walk of the same layouts`);
const growth = doubled.compile / base.compile;
console.log(`growth when the element count doubles: ${growth.toFixed(2)} (linear = 2.00; walk itself ${(doubled.walk / base.walk).toFixed(2)})`);
console.log(`goal: linear growth, at most 2.20x when the element count doubles -> ${growth <= 2.2 ? 'met' : 'not met'} (${growth.toFixed(2)}x)`);
