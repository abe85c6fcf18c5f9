// qmw-transform-thumbnail: a transform drawn as a small canvas sketch: the
// grey screen, a white 300 × 300 box scaled and rotated around the
// transform's point (outlined), and the red marker on the point.
// Properties: `item`, `resolution` ({width, height}), `w` ("320"), `h` ("180").
import { parseTemplate } from '../../../framework/mortise/parse.js';
import { parseTransformValues, resolutionOf, toTransformFormValues } from './transformRules.js';

const BOX = 300;
const px = (v, fallback) => {
  const n = Number(v);
  return Number.isFinite(n) && n > 0 ? Math.round(n) : fallback;
};

/** Draws the sketch on a 2-D context of a w × h canvas. */
export function sketchTransform(ctx, { item, resolution, w, h }) {
  const screen = resolutionOf(resolution);
  const t = parseTransformValues({ ...toTransformFormValues(item), rotation: item?.rotation });
  const k = Math.min(w / screen.width, h / screen.height);
  ctx.clearRect(0, 0, w, h);
  ctx.fillStyle = '#4A4A4A';
  ctx.fillRect(0, 0, screen.width * k, screen.height * k);
  ctx.save();
  ctx.translate(t.x * k, t.y * k);
  ctx.rotate((t.rotation * Math.PI) / 180);
  ctx.scale(t.scaleX * k, t.scaleY * k);
  ctx.fillStyle = 'white';
  ctx.fillRect(-BOX * t.anchorX, -BOX * t.anchorY, BOX, BOX);
  ctx.strokeStyle = '#666666';
  ctx.lineWidth = 1 / Math.max(1e-6, t.scaleX * k);
  ctx.strokeRect(-BOX * t.anchorX, -BOX * t.anchorY, BOX, BOX);
  ctx.restore();
  ctx.fillStyle = 'red';
  ctx.fillRect(t.x * k - 3, t.y * k - 3, 7, 7);
}

export const schema = Object.freeze({
  componentName: 'qmw-transform-thumbnail',
  propsSchema: { type: 'object', properties: { item: { type: 'object' }, resolution: { type: 'object' }, w: { type: 'string' }, h: { type: 'string' } } },
});

export const store = Object.freeze({
  createInitialState: () => ({}),
  selectViewData: ({ props }) => ({ w: String(px(props.w, 320)), h: String(px(props.h, 180)) }),
});

export const view = {
  template: parseTemplate([{ 'canvas#sketch width="${w}" height="${h}" data-testid="transform-thumbnail"': '' }]),
  refs: {},
  styles: { canvas: { display: 'block' } },
};

function draw(deps) {
  const canvas = deps.refs?.sketch;
  const ctx = canvas?.getContext?.('2d');
  if (!ctx) return;
  sketchTransform(ctx, { item: deps.props.item, resolution: deps.props.resolution, w: px(deps.props.w, 320), h: px(deps.props.h, 180) });
}

export const handlers = Object.freeze({
  handleAfterMount: draw,
  handleOnUpdate(deps) {
    deps.render();
    draw(deps);
  },
});
