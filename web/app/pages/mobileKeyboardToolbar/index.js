// qmw-mobile-keyboard-toolbar (touch layout): a row of line-editing buttons
// above an on-screen keyboard of at least 100 px; embedded by no view.
import view from './mobileKeyboardToolbar.view.yaml';
import { refIdPart } from '../../../framework/component/refs.js';

export const schema = { componentName: 'qmw-mobile-keyboard-toolbar' };
export { view };

export const KEYBOARD_MIN_PX = 100;
// the element ids take the action ids through the ref id helper ("arrow-up" is no ref id); clicks read data-action-id
const ACTIONS = Object.freeze([
  { id: 'arrow-up', label: 'Previous line', icon: 'arrowUp' },
  { id: 'arrow-down', label: 'Next line', icon: 'arrowDown' },
  { id: 'add-actions', label: 'Add actions', icon: 'plus' },
].map((a) => Object.freeze({ ...a, refId: refIdPart(a.id) })));

/** The keyboard's covered height from the window and its visual viewport. */
export function keyboardCover(innerHeight, viewport) {
  if (!viewport) return 0;
  return Math.max(0, Math.round(innerHeight - viewport.height - (viewport.offsetTop ?? 0)));
}

export const store = Object.freeze({
  createInitialState: () => ({ isVisible: false, bottom: 0 }),
  selectViewData: ({ state }) => ({ ...state, actions: ACTIONS, toolbarStyle: `bottom: ${state.bottom}px` }),
  setKeyboard: ({ state }, { isVisible, bottom }) => {
    state.isVisible = isVisible;
    state.bottom = bottom;
  },
});

function measure(deps) {
  const cover = keyboardCover(window.innerHeight, window.visualViewport);
  const isVisible = cover >= KEYBOARD_MIN_PX;
  const bottom = isVisible ? cover : 0;
  const before = deps.store.getState();
  if (before.isVisible === isVisible && before.bottom === bottom) return;
  deps.store.setKeyboard({ isVisible, bottom });
  deps.render();
  deps.dispatchEvent(new CustomEvent('keyboard-state-change', { detail: { isVisible, bottom }, bubbles: true, composed: true }));
}

function handleBeforeMount(deps) {
  const vv = window.visualViewport;
  const onChange = () => measure(deps);
  vv?.addEventListener('resize', onChange);
  vv?.addEventListener('scroll', onChange);
  return () => {
    vv?.removeEventListener('resize', onChange);
    vv?.removeEventListener('scroll', onChange);
  };
}

export const handlers = Object.freeze({
  handleBeforeMount,
  handleViewportChange: (deps) => measure(deps),
  handleActionClick(deps, { _event }) {
    const actionId = _event?.currentTarget?.dataset?.actionId;
    if (actionId) deps.dispatchEvent(new CustomEvent('action-click', { detail: { actionId }, bubbles: true, composed: true }));
  },
});
