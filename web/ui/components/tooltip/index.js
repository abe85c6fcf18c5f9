// tsln-tooltip: one line of text in a popover that keeps the page usable
// (no click-catching layer, never takes focus). The owner opens and places it.
import view from './tooltip.view.yaml';

/** Per size: the content's maximum width, the box padding and the text step. */
const SIZES = {
  sm: { max: 'min(320px, calc(100vw - 16px))', padding: 'md', step: 'sm' },
  md: { max: 'min(360px, calc(100vw - 16px))', padding: 'md', step: 'sm' },
  lg: { max: 'min(420px, calc(100vw - 16px))', padding: 'lg', step: 'md' },
};

export const schema = {
  componentName: 'tsln-tooltip',
  propsSchema: {
    type: 'object',
    properties: {
      open: { type: 'boolean' },
      x: { type: 'number' },
      y: { type: 'number' },
      place: { type: 'string', default: 't' },
      s: { type: 'string', enum: ['sm', 'md', 'lg'], default: 'sm' },
      content: { type: 'string' },
    },
  },
};

export { view };

const isOpen = (v) => v !== undefined && v !== null && v !== false && v !== 'false';
const text = (v) => (v === undefined || v === null || v === true ? '' : String(v));

/** View data from the props alone: the tooltip keeps no state. */
export function selectViewData({ props }) {
  const size = SIZES[props.s] ?? SIZES.sm;
  return {
    open: isOpen(props.open),
    x: text(props.x),
    y: text(props.y),
    place: text(props.place) || 't',
    contentStyle: `padding: 0; min-width: 0; max-width: ${size.max};`,
    padding: size.padding,
    step: size.step,
    content: text(props.content),
  };
}

export const store = Object.freeze({ selectViewData });
