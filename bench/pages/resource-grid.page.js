// Bench page: the media grid with progressive rendering, mounted with a
// folder of n image cards; first paint timed from mount to the frame after it.
import { createComponent } from '../../web/framework/index.js';
import { registryEntries as resources } from '../../web/resources/registry.js';
import { registryEntries as widgets } from '../../web/app/widgets/registry.js';

const PIXEL = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';
const services = {
  projectService: { getFileContent: async () => ({ url: PIXEL }), getRepositoryState: () => ({}) },
  appService: { getUserConfig: () => undefined, setUserConfig: () => {} },
};
for (const entry of [widgets.components.fileImage, resources.components.mediaResourcesView]) {
  customElements.define(entry.schema.componentName, createComponent(entry, services));
}

const groupsOf = (n) => [{
  id: 'folder', fullLabel: 'Backgrounds', hasChildren: true,
  children: Array.from({ length: n }, (_, i) => ({ id: `image${i}`, name: `Image ${i}`, cardKind: 'image', previewFileId: `file${i}`, previewAspectRatio: '16 / 9' })),
}];
const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));

/** Milliseconds from mounting a grid of n cards, through its layout, to the next frame. */
async function firstPaint(n, progressive = true) {
  const groups = groupsOf(n);
  await frame();
  const start = performance.now();
  // asked for before mounting, so it runs ahead of the grid's own growth frames
  const painted = frame();
  const el = document.createElement('qmw-media-resources-view');
  Object.assign(el, { navTitle: 'Images', groups, progressiveRender: progressive, lazyImageCards: true, zoomControlMode: 'columns', showZoomControls: true });
  document.body.append(el);
  el.shadowRoot.querySelector('[data-testid="resources-scroll"]').getBoundingClientRect();
  await painted;
  const ms = performance.now() - start;
  el.remove();
  // let the removed grid's clean-up and collection pass before the next measurement
  await new Promise((resolve) => setTimeout(resolve, 200));
  await frame();
  return ms;
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

window.runBench = async (rounds, { allAtOnce = false } = {}) => {
  const out = { small: [], large: [] };
  for (let i = 0; i < rounds; i++) {
    out.small.push(await firstPaint(8));
    out.large.push(await firstPaint(2000));
  }
  // the grid without progressive rendering, once, after the others (its clean-up is heavy)
  const largeAll = allAtOnce ? await firstPaint(2000, false) : undefined;
  return { small: median(out.small), large: median(out.large), largeAll };
};
window.benchReady = true;
