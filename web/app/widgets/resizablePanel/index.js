// qmw-resizable-panel: a side panel whose width the author drags; the width
// is kept in the user configuration per panel type and reported on the bus.
import view from './resizablePanel.view.yaml';
import { widthConfigKey, limitPixels, cssLength, initialWidth, draggedWidth, FALLBACK_MIN, FALLBACK_MAX } from './panelWidth.js';

export const schema = {
  componentName: 'qmw-resizable-panel',
  propsSchema: {
    type: 'object',
    properties: {
      w: { type: 'string', default: '280' },
      'min-w': { type: 'string', default: '200' },
      'max-w': { type: 'string', default: '600' },
      'resize-side': { type: 'string', enum: ['right', 'left'], default: 'right' },
      'panel-type': { type: 'string', enum: ['file-explorer', 'detail-panel'] },
    },
  },
};

const orDefault = (v, fallback) => (v === undefined || v === null || v === '' || v === true ? fallback : v);
const propsOf = (props) => ({
  w: orDefault(props.w, '280'),
  minW: orDefault(props.minW, String(FALLBACK_MIN)),
  maxW: orDefault(props.maxW, String(FALLBACK_MAX)),
  side: props.resizeSide === 'left' ? 'left' : 'right',
  panelType: typeof props.panelType === 'string' ? props.panelType : '',
});

const isTouch = (uiConfig) => uiConfig?.id === 'touch' || uiConfig?.inputMode === 'touch';

export const createInitialState = () => ({ width: null, hidden: false });

export function selectViewData({ state, props }) {
  const p = propsOf(props);
  return {
    visible: !state.hidden,
    width: state.width ?? cssLength(p.w, 280),
    minW: cssLength(p.minW, FALLBACK_MIN),
    maxW: cssLength(p.maxW, FALLBACK_MAX),
    side: p.side,
  };
}

export const setWidth = ({ state }, { width }) => { state.width = width; };
export const setHidden = ({ state }, { hidden }) => { state.hidden = hidden; };

export const store = Object.freeze({ createInitialState, selectViewData, setWidth, setHidden });

function startResize(deps, event) {
  const panel = deps.refs.panel;
  if (!panel) return;
  const p = propsOf(deps.props);
  const startWidth = panel.getBoundingClientRect().width;
  const startX = event.clientX;
  const parentWidth = (panel.getRootNode().host?.parentElement ?? panel.parentElement)?.getBoundingClientRect().width;
  const limits = () => ({
    min: limitPixels(p.minW, { parentWidth, windowWidth: innerWidth, fallback: FALLBACK_MIN }),
    max: limitPixels(p.maxW, { parentWidth, windowWidth: innerWidth, fallback: FALLBACK_MAX }),
  });
  let width = startWidth;
  const payload = () => ({ panelType: p.panelType, width, resizeSide: p.side });
  const onMove = (e) => {
    width = draggedWidth({ startWidth, dx: e.clientX - startX, side: p.side, ...limits() });
    deps.store.setWidth({ width: `${width}px` });
    deps.render();
    deps.subject?.dispatch('panel-resize', payload());
  };
  const onUp = () => {
    document.removeEventListener('mousemove', onMove);
    document.removeEventListener('mouseup', onUp);
    if (p.panelType) deps.appService?.setUserConfig?.(widthConfigKey(p.panelType), width);
    deps.subject?.dispatch('panel-resize-end', payload());
  };
  document.addEventListener('mousemove', onMove);
  document.addEventListener('mouseup', onUp);
}

export const handlers = Object.freeze({
  handleBeforeMount(deps) {
    const p = propsOf(deps.props);
    const stored = p.panelType ? deps.appService?.getUserConfig?.(widthConfigKey(p.panelType)) : undefined;
    deps.store.setWidth({ width: initialWidth({ w: p.w, minW: p.minW, maxW: p.maxW, stored }) });
    deps.store.setHidden({ hidden: isTouch(deps.uiConfig) && (p.panelType === 'file-explorer' || p.panelType === 'detail-panel') });
  },
  handleResizeStart(deps, payload) {
    if (payload._event.button === 0) startResize(deps, payload._event);
  },
});

export { view };
