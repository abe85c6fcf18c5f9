// qmw-layout-editor-canvas: the edited layout drawn by the game's renderer
// with the preview data, a selection overlay whose border moves the
// selected element and whose edge strips resize it, and arrow-key moves.
// It never writes: changes go out as "drag-update" (while changing) and
// "update" (when complete) for the page to store.
import { parseTemplate } from '../../framework/mortise/parse.js';
import { store } from './canvas.store.js';
import { handlers } from './canvas.handlers.js';

export const schema = Object.freeze({
  componentName: 'qmw-layout-editor-canvas',
  propsSchema: {
    type: 'object',
    properties: {
      resolution: { type: 'object' }, layoutState: { type: 'object' }, selectedItemId: { type: 'string' }, previewData: { type: 'object' },
      disableMoveDrag: { type: ['boolean', 'string'] },
    },
  },
  events: { 'selected-element-metrics-change': { type: 'object' }, 'drag-update': { type: 'object' }, update: { type: 'object' } },
  methods: {
    type: 'object',
    properties: {
      restartPreview: { description: 'draws an empty stage, then the layout again' },
      captureThumbnailImage: { description: 'the thumbnail data URL of the stage, or nothing' },
    },
  },
});

const forward = (name) => function method(payload) {
  return this.transformedHandlers[name]({ _event: { detail: payload } });
};
export const methods = Object.freeze({
  restartPreview: forward('restartPreview'),
  captureThumbnailImage: forward('captureThumbnailImage'),
});

const template = parseTemplate([{
  'div.frame style="aspect-ratio: ${canvasAspectRatio}" data-testid="layout-editor-canvas"': [{
    'div.fill': [{ 'div#canvas.canvas style="cursor: ${canvasCursor}" data-testid="layout-editor-canvas-surface"': '' }],
  }],
}]);

const styles = {
  '.frame': { position: 'relative', width: '100%', background: 'var(--muted)', overflow: 'hidden' },
  '.fill': { position: 'absolute', inset: '0' },
  '.canvas': { width: '100%', height: '100%', display: 'flex' },
};

export const view = { template, refs: { canvas: {} }, styles };
export { store, handlers };
