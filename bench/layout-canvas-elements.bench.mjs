// The layout canvas's element building for one render pass (nesting, the
// game's layout compiler, the template pipeline against the preview data,
// resource references, the background) for a 200-element layout, as a ratio
// to compiling the same layout with compileLayoutElements alone, measured in
// the same run. The difference is what a drag or arrow key costs on top of
// compiling.
import { performance } from 'node:perf_hooks';
import { compileLayoutElements } from '../web/project/model/layoutCompiler.js';
import { buildNestedTreeItems } from '../web/project/model/treeDisplay.js';
import { buildLayoutCanvasElements } from '../web/layouts/canvas/canvasElements.js';

const images = Object.fromEntries(Array.from({ length: 40 }, (_, i) => [`img${i}`, { id: `img${i}`, type: 'image', name: `I${i}`, fileId: `f${i}`, width: 64, height: 64 }]));
const textStyles = { ts: { id: 'ts', type: 'textStyle', name: 'T', fontId: 'font', colorId: 'col', fontSize: 24, lineHeight: 1.2, fontWeight: '400' } };
const colors = { col: { id: 'col', type: 'color', name: 'C', hex: '#ffffff' } };
const fonts = { font: { id: 'font', type: 'font', name: 'F', fileId: 'ff', fontFamily: 'F' } };
const collection = (items) => ({ items, tree: Object.keys(items).map((id) => ({ id })) });

function makeLayout(count) {
  const items = {};
  const tree = [];
  let n = 0;
  while (n < count) {
    const containerId = `c${n}`;
    items[containerId] = { type: n % 2 ? 'container' : 'container-ref-choice-item', name: 'c', direction: n % 3 ? 'vertical' : 'absolute', x: 10, y: 10 };
    const node = { id: containerId, children: [] };
    tree.push(node);
    n += 1;
    for (let k = 0; k < 9 && n < count; k += 1, n += 1) {
      const id = `e${n}`;
      const kind = n % 3;
      items[id] = kind === 0
        ? { type: 'text', name: 't', text: 'Hello ${runtime.saveLoadPagination}', textStyleId: 'ts', textStyle: { align: 'center' }, $when: 'runtime.autoMode == false' }
        : kind === 1
          ? { type: 'sprite', name: 's', imageId: `img${n % 40}`, x: n, y: n, width: 64, height: 64 }
          : { type: 'rect', name: 'r', x: n, y: n, width: 10, height: 10 };
      node.children.push({ id, children: [] });
    }
  }
  return { items, tree };
}

const elements = makeLayout(200);
const layoutState = { id: 'L', layoutType: 'general', layoutSchemaVersion: 2, elements };
const repositoryState = {
  images: collection(images), textStyles: collection(textStyles), colors: collection(colors), fonts: collection(fonts),
  layouts: collection({ L: { type: 'layout', layoutType: 'general', elements } }),
};
const resolution = { width: 1920, height: 1080 };
const previewData = { backgroundImageId: 'img1', choice: { items: [{ content: 'A' }, { content: 'B' }] } };
const moved = { ...elements.items.e1, id: 'e1', x: 500 };

function measure(fn, rounds) {
  for (let i = 0; i < 5; i += 1) fn();
  const start = performance.now();
  for (let r = 0; r < rounds; r += 1) fn();
  return (performance.now() - start) / rounds;
}

const compile = () => compileLayoutElements(buildNestedTreeItems(elements), images, { items: textStyles }, { items: colors }, { items: fonts }, { layoutId: 'L', layoutSchemaVersion: 2 });
const pass = () => buildLayoutCanvasElements({ layoutState, updatedItem: moved, repositoryState, previewData, resolution });

const baseline = measure(compile, 200);
const building = measure(pass, 200);
console.log(`layout canvas element building, 200 elements: ${(building / baseline).toFixed(2)}x compileLayoutElements of the same layout (${building.toFixed(2)} ms vs ${baseline.toFixed(2)} ms)`);
