// tsln-waveform: amplitudes drawn as bars on a canvas, redrawn after every
// prop update.
import view from './waveform.view.yaml';
import { waveformBars, BACKGROUND, BAR_EDGE, BAR_MIDDLE, MIDDLE_LINE } from './geometry.js';

export const schema = {
  componentName: 'tsln-waveform',
  propsSchema: {
    type: 'object',
    properties: {
      w: { type: 'string', default: '250' }, h: { type: 'string', default: '150' }, cur: { type: 'string' },
      waveformData: { type: 'object' }, isLoading: { type: ['boolean', 'string'] },
    },
  },
};
export { view };

const text = (v) => (v === undefined || v === null || v === true ? '' : String(v));
const loading = (v) => v === true || v === '' || v === 'true';

export const selectViewData = ({ props }) => ({
  w: text(props.w) || '250', h: text(props.h) || '150', cur: text(props.cur), isLoading: loading(props.isLoading),
});

export const store = Object.freeze({ selectViewData });

/** Draws the bars of `data` on the canvas at its displayed size. */
export function drawWaveform(canvas, data) {
  if (!canvas) return;
  const W = canvas.clientWidth;
  const H = canvas.clientHeight;
  canvas.width = W;
  canvas.height = H;
  const ctx = canvas.getContext('2d');
  if (!ctx) return;
  ctx.clearRect(0, 0, W, H);
  ctx.fillStyle = BACKGROUND;
  ctx.fillRect(0, 0, W, H);
  const amplitudes = data?.amplitudes;
  if (!amplitudes) return;
  const gradient = ctx.createLinearGradient(0, 0, 0, H);
  gradient.addColorStop(0, BAR_EDGE);
  gradient.addColorStop(0.5, BAR_MIDDLE);
  gradient.addColorStop(1, BAR_EDGE);
  ctx.fillStyle = gradient;
  for (const b of waveformBars(amplitudes, W, H)) ctx.fillRect(b.x, b.y, b.w, b.h);
  ctx.fillStyle = MIDDLE_LINE;
  ctx.fillRect(0, Math.floor(H / 2), W, 1);
}

function handleAfterMount(deps) {
  drawWaveform(deps.refs.canvas, deps.props.waveformData);
}

function handleOnUpdate(deps) {
  deps.render();
  const data = deps.props.waveformData;
  if (!data) {
    console.log('waveform handleOnUpdate: no waveformData provided');
    return;
  }
  drawWaveform(deps.refs.canvas, data);
}

export const handlers = Object.freeze({ handleAfterMount, handleOnUpdate });
