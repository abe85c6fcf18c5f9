// qmw-mobile-sheet (touch layout): a dimmed overlay and a bottom sheet
// holding the slot "content"; a press on the overlay asks to close.
import view from './mobileSheet.view.yaml';

export const schema = {
  componentName: 'qmw-mobile-sheet',
  propsSchema: {
    type: 'object',
    properties: {
      open: { type: 'boolean' },
      height: { type: 'string', default: '50vh' },
      overlayZ: { type: 'string', default: '1300' },
      sheetZ: { type: 'string', default: '1301' },
    },
  },
};
export { view };

const isOn = (v) => v !== undefined && v !== null && v !== false && v !== 'false';
const css = (v, fallback) => String(v ?? fallback).replace(/[;{}]/g, '');

export const store = Object.freeze({
  selectViewData: ({ props }) => ({
    open: isOn(props.open),
    overlayStyle: `z-index: ${css(props.overlayZ, '1300')}`,
    sheetStyle: `z-index: ${css(props.sheetZ, '1301')}; height: ${css(props.height, '50vh')}`,
  }),
});

export const handlers = Object.freeze({
  handleOverlayClick(deps) {
    deps.dispatchEvent(new CustomEvent('close', { detail: {}, bubbles: true }));
  },
});
