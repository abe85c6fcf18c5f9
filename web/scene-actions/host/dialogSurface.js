// qmw-system-actions-dialog-surface: the dialog of the action editor host,
// drawn either as the UI library's dialog ("default") or as a panel beside
// the scene editor's canvas ("scene-editor-left"). It never closes itself;
// it raises `close` and the host decides.
import { pageSurfaces, ownsEscape } from './surfaceStack.js';
import { parseTemplate } from '../../framework/mortise/parse.js';

export const schema = {
  componentName: 'qmw-system-actions-dialog-surface',
  propsSchema: {
    type: 'object',
    properties: {
      open: { type: 'boolean' },
      variant: { type: 'string', default: 'default' },
      dialogWidth: { type: 'string', default: '800' },
      dialogHeight: { type: 'string', default: '80vh' },
      panelWidth: { type: 'string', default: '50vw' },
    },
  },
};

const isOpen = (v) => v === true || v === 'true' || v === '';
const text = (v, fallback) => (v === undefined || v === null || v === '' || v === true ? fallback : String(v));
const length = (v) => (/^\d+(\.\d+)?$/.test(v) ? `${v}px` : v);
// Only lengths reach the style attribute.
const LENGTH = /^(calc\([0-9a-z%.+\-*/() ]+\)|[0-9.]+(px|vw|vh|%|em|rem)?)$/i;
const safeLength = (v, fallback) => (LENGTH.test(v) ? v : fallback);

export function selectViewData({ props }) {
  const panel = safeLength(text(props.panelWidth, '50vw'), '50vw');
  const width = length(safeLength(text(props.dialogWidth, '800'), '800'));
  const height = length(safeLength(text(props.dialogHeight, '80vh'), '80vh'));
  return {
    open: isOpen(props.open),
    left: props.variant === 'scene-editor-left',
    bandStyle: `width: ${panel};`,
    panelStyle: `width: min(calc(${panel} - 64px), calc(100vw - 96px));`,
    contentStyle: `width: ${width}; max-width: calc(100vw - 80px); height: ${height};`,
  };
}

export const store = Object.freeze({ selectViewData });

export const view = {
  template: [
    {
      '$if left': [
        {
          '$if open': [
            { 'div#overlay.overlay': '' },
            { 'div.band style="${bandStyle}"': '' },
            { 'div#content.panel style="${panelStyle}"': [{ slot: '' }] },
          ],
        },
      ],
      $else: [
        {
          'tsln-dialog#dialog ?open=${open}': [
            { 'div#content.box slot="content" style="${contentStyle}"': [{ slot: '' }] },
          ],
        },
      ],
    },
  ],
  refs: {
    overlay: { eventListeners: { click: { handler: 'handleRaiseClose' }, contextmenu: { handler: 'handleRaiseClose', preventDefault: true } } },
    dialog: { eventListeners: { close: { handler: 'handleRaiseClose', stopPropagation: true } } },
  },
  styles: {
    '.overlay': { position: 'fixed', inset: '0', 'z-index': '2000', background: 'transparent' },
    '.band': { position: 'fixed', top: '0', bottom: '0', left: '64px', 'z-index': '2001', background: 'rgba(0, 0, 0, 0.42)', 'pointer-events': 'none' },
    '.panel': {
      position: 'fixed', top: '32px', bottom: '32px', left: '96px', 'z-index': '2002', overflow: 'hidden', 'box-sizing': 'border-box',
      border: '1px solid var(--border)', 'border-radius': 'var(--border-radius-lg)', background: 'var(--background)',
      'box-shadow': '8px 0 24px rgba(0, 0, 0, 0.35)', display: 'flex', 'flex-direction': 'column',
    },
    '.box': { display: 'flex', 'flex-direction': 'column', overflow: 'hidden', background: 'var(--background)' },
  },
};
view.template = parseTemplate(view.template);

// Each element's entry in the page's surface stack, by its store.
const entries = new WeakMap();

const raiseClose = (deps) => deps.dispatchEvent(new CustomEvent('close', { detail: {}, bubbles: true }));

export const handlers = Object.freeze({
  handleBeforeMount(deps) {
    const entry = {};
    entries.set(deps.store, entry);
    const sync = () => (isOpen(deps.props.open) ? pageSurfaces.open(entry) : pageSurfaces.close(entry));
    const onKey = (e) => {
      if (e.key !== 'Escape' || !isOpen(deps.props.open)) return;
      // The library's dialog is on the path of keys inside it, the panel on the path of keys in the panel.
      if (!ownsEscape(pageSurfaces, entry, e.composedPath(), [deps.refs.dialog, deps.refs.content])) return;
      e.preventDefault();
      e.stopPropagation();
      raiseClose(deps);
    };
    // Capture: the innermost surface answers before any dialog below it sees the key.
    document.addEventListener('keydown', onKey, true);
    sync();
    return () => {
      document.removeEventListener('keydown', onKey, true);
      pageSurfaces.close(entry);
    };
  },
  handleOnUpdate(deps, { changedProp, newProps }) {
    if (changedProp === 'open') {
      const entry = entries.get(deps.store);
      if (entry) (isOpen(newProps.open) ? pageSurfaces.open(entry) : pageSurfaces.close(entry));
    }
    deps.render();
  },
  handleRaiseClose(deps, payload) {
    payload?._event?.stopPropagation?.();
    raiseClose(deps);
  },
});
