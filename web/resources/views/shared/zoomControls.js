// Zoom of the grid views: in columns mode the number of columns (1..12,
// remembered in the user configuration), in scale mode a factor of the card
// sizes (0.5..2); inline "-", slider, "+" or the same row in a popover behind
// a header button.
import {
  MAX_COLUMNS, MAX_ZOOM, MIN_COLUMNS, MIN_ZOOM, clampColumns, clampZoom, columnsFromSlider, columnsSliderValue, positionUnder, readFlag, zoomStep,
} from './viewProps.js';
import { eventOf } from './emit.js';

const zoomRow = [
  {
    'div.zoomRow': [
      { 'button#zoomOutButton.zoomStep type="button" title="Zoom out" data-testid="zoom-out"': '-' },
      { 'tsln-slider#zoomSlider.zoomSlider min="${zoom.min}" max="${zoom.max}" step="${zoom.step}" value="${zoom.value}" data-testid="zoom-slider"': '' },
      { 'button#zoomInButton.zoomStep type="button" title="Zoom in" data-testid="zoom-in"': '+' },
    ],
  },
];

/** The zoom part of the header. */
export const zoomHeaderTemplate = [
  {
    '$if zoom.show': [{
      '$if zoom.inPopover': [{ 'button#zoomButton.iconButton type="button" title="Zoom" data-testid="zoom-button"': [{ 'tsln-svg svg="zoomIn" wh="18"': '' }] }],
      $else: zoomRow,
    }],
  },
];

/** The zoom popover, placed beside the view's other popovers. */
export const zoomPopoverTemplate = [
  {
    'tsln-popover#zoomPopover ?open=${zoom.popoverOpen} x="${zoom.x}" y="${zoom.y}"': [
      { 'div.zoomPopover slot="content" data-testid="zoom-popover"': [{ '$if zoom.popoverOpen': [{ 'div.popoverHeading': 'Zoom' }, ...zoomRow] }] },
    ],
  },
];

export const zoomRefs = {
  zoomButton: { eventListeners: { click: { handler: 'handleZoomButtonClick' } } },
  zoomPopover: { eventListeners: { close: { handler: 'handleZoomPopoverClose' } } },
  zoomOutButton: { eventListeners: { click: { handler: 'handleZoomOutClick' } } },
  zoomInButton: { eventListeners: { click: { handler: 'handleZoomInClick' } } },
  zoomSlider: { eventListeners: { 'value-input': { handler: 'handleZoomSlider' }, 'value-change': { handler: 'handleZoomSlider' } } },
};

export const zoomStyles = {
  '.zoomRow': { display: 'flex', 'align-items': 'center', gap: 'var(--spacing-sm)' },
  '.zoomSlider': { width: '160px' },
  '.zoomStep': {
    width: '28px', height: '28px', border: '1px solid var(--border)', background: 'var(--background)', color: 'var(--foreground)', cursor: 'pointer',
    'border-radius': 'var(--border-radius-md)',
  },
  '.zoomPopover': { display: 'flex', 'flex-direction': 'column', gap: 'var(--spacing-sm)', width: '260px', 'box-sizing': 'border-box', padding: 'var(--spacing-sm)' },
};

/**
 * @param {{ modes: 'both' | 'columns' }} o which modes the view has: the catalog view zooms columns only, in a popover
 */
export function createZoom({ modes }) {
  const modeOf = (props) => (modes === 'columns' ? 'columns' : props.zoomControlMode === 'columns' ? 'columns' : 'scale');
  const usesColumns = (props) => (modes === 'columns' ? props.zoomControlMode === 'columns' : modeOf(props) === 'columns');
  const shown = (props) => readFlag(props.showZoomControls, false) && !readFlag(props.mobileLayout, false) && (modes !== 'columns' || usesColumns(props));
  const inPopover = (props) => modes === 'columns' || readFlag(props.zoomInPopover, true);

  const initialState = ({ props }) => ({
    zoomLevel: 1,
    itemsPerRow: clampColumns(props.defaultItemsPerRow),
    zoomPopover: { isOpen: false, position: { x: 0, y: 0 } },
  });

  const actions = {
    setZoom({ state }, { zoomLevel, itemsPerRow }) {
      if (zoomLevel !== undefined) state.zoomLevel = clampZoom(zoomLevel);
      if (itemsPerRow !== undefined) state.itemsPerRow = clampColumns(itemsPerRow, state.itemsPerRow);
    },
    openZoomPopover({ state }, { position }) {
      state.zoomPopover = { isOpen: true, position: { x: position?.x ?? 0, y: position?.y ?? 0 } };
    },
    closeZoomPopover({ state }) {
      state.zoomPopover.isOpen = false;
    },
  };

  function viewData(props, state) {
    const columns = usesColumns(props);
    return {
      show: shown(props),
      inPopover: inPopover(props),
      popoverOpen: state.zoomPopover.isOpen && shown(props),
      x: String(state.zoomPopover.position.x),
      y: String(state.zoomPopover.position.y),
      min: String(columns ? MIN_COLUMNS : MIN_ZOOM),
      max: String(columns ? MAX_COLUMNS : MAX_ZOOM),
      step: columns ? '1' : '0.1',
      value: String(columns ? columnsSliderValue(state.itemsPerRow) : state.zoomLevel),
    };
  }

  const configKey = (props) => (typeof props.itemsPerRowConfigKey === 'string' && props.itemsPerRowConfigKey !== '' ? props.itemsPerRowConfigKey : undefined);

  /** Before mount: the remembered column count, when there is one. */
  function readStoredColumns(deps) {
    const key = configKey(deps.props);
    if (!key) return;
    let stored;
    try {
      stored = deps.appService?.getUserConfig?.(key);
    } catch {
      stored = undefined;
    }
    if (stored !== undefined && stored !== null && Number.isFinite(Number(stored))) deps.store.setZoom({ itemsPerRow: stored });
  }

  function apply(deps, next) {
    const before = deps.store.getState();
    deps.store.setZoom(next);
    const after = deps.store.getState();
    if (usesColumns(deps.props) && after.itemsPerRow !== before.itemsPerRow) {
      const key = configKey(deps.props);
      if (key) {
        try {
          deps.appService?.setUserConfig?.(key, after.itemsPerRow);
        } catch (e) {
          console.error('Failed to save the column count:', e);
        }
      }
    }
    deps.render();
  }

  /** "+" or "-": nothing unless zoom controls are shown. */
  function step(deps, direction) {
    if (!shown(deps.props)) return false;
    const state = deps.store.getState();
    apply(deps, zoomStep({ mode: usesColumns(deps.props) ? 'columns' : 'scale', zoomLevel: state.zoomLevel, itemsPerRow: state.itemsPerRow }, direction));
    return true;
  }

  const handlers = {
    zoomIn: (deps) => step(deps, 'in'),
    zoomOut: (deps) => step(deps, 'out'),
    handleZoomInClick: (deps) => step(deps, 'in'),
    handleZoomOutClick: (deps) => step(deps, 'out'),
    handleZoomSlider(deps, payload) {
      const value = Number(eventOf(payload)?.detail?.value);
      if (!Number.isFinite(value) || !shown(deps.props)) return;
      apply(deps, usesColumns(deps.props) ? { itemsPerRow: columnsFromSlider(value) } : { zoomLevel: value });
    },
    handleZoomButtonClick(deps, payload) {
      const box = eventOf(payload)?.currentTarget?.getBoundingClientRect?.();
      deps.store.openZoomPopover({ position: positionUnder(box) });
      deps.render();
    },
    handleZoomPopoverClose(deps) {
      deps.store.closeZoomPopover();
      deps.render();
    },
  };

  return { initialState, actions, viewData, handlers, readStoredColumns, usesColumns, modeOf };
}
