// qmw-font-preview: a sample text in a project font, loaded from its file;
// its load status is the host attribute data-preview-status.
import view from './fontPreview.view.yaml';
import { previewStyles, previewTextOf, needsFontFile } from './previewStyle.js';

const text = { type: 'string' };

export const schema = {
  componentName: 'qmw-font-preview',
  propsSchema: {
    type: 'object',
    properties: {
      previewText: text, fontFamily: text, fileId: text,
      fontSize: { type: 'string', default: '100' }, lineHeight: { type: 'string', default: '1.5' },
      fontWeight: { type: 'string', default: 'normal' }, color: { type: 'string', default: 'currentColor' },
      strokeColor: { type: 'string', default: 'transparent' }, strokeWidth: { type: 'string', default: '0' },
      width: { type: 'string', default: '200' }, height: text, padding: { type: 'string', default: '0' },
      backgroundColor: text, textAlign: { type: 'string', default: 'left' }, av: text, ah: text, showBorder: { type: 'boolean' },
    },
  },
};

const supports = (property, value) => typeof CSS !== 'undefined' && typeof CSS.supports === 'function' && CSS.supports(property, value);
const isOn = (v) => v !== undefined && v !== null && v !== false && v !== 'false';

export const createInitialState = () => ({ status: 'loading' });

export function selectViewData({ state, props }) {
  const styles = previewStyles(props, supports);
  return {
    status: state.status,
    boxStyle: styles.box,
    textStyle: styles.text,
    text: previewTextOf(props.previewText),
    border: isOn(props.showBorder) ? 'bordered' : 'plain',
  };
}

export const setStatus = ({ state }, { status }) => { state.status = status; };

export const store = Object.freeze({ createInitialState, selectViewData, setStatus });

function show(deps, status) {
  deps.store.setStatus({ status });
  deps.render();
  deps.refs.box?.getRootNode()?.host?.setAttribute('data-preview-status', status);
}

async function loadFont(deps) {
  const { fontFamily, fileId } = deps.props;
  show(deps, 'loading');
  if (!needsFontFile({ fontFamily, fileId })) {
    show(deps, 'ready');
    return;
  }
  try {
    await deps.projectService.loadFontFile({ fontName: fontFamily, fileId });
    show(deps, 'ready');
  } catch {
    console.warn(`Failed to load font: ${fontFamily}`);
    show(deps, 'error');
  }
}

export const handlers = Object.freeze({
  handleAfterMount(deps) {
    loadFont(deps);
  },
  handleOnUpdate(deps, { oldProps, newProps }) {
    if (oldProps?.fontFamily !== newProps?.fontFamily || oldProps?.fileId !== newProps?.fileId) loadFont(deps);
    else deps.render();
  },
});

export { view };
