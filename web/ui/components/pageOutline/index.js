// tsln-page-outline: the headings of a target element as a list of links,
// with the heading at the reading position (and its ancestors) marked as it
// follows the scroll container.
import view from './pageOutline.view.yaml';
import { currentHeading, activeIds, levelOf, indentOf } from './headings.js';

export const schema = {
  componentName: 'tsln-page-outline',
  propsSchema: {
    type: 'object',
    properties: { targetId: { type: 'string' }, scrollContainerId: { type: 'string' }, offsetTop: { type: ['string', 'number'], default: '100' } },
  },
};
export { view };

export const createInitialState = () => ({ items: [], currentId: null });

export function selectViewData({ state }) {
  const active = activeIds(state.items, state.currentId);
  return {
    entries: state.items.map((it, index) => ({
      ...it, index, indent: String(indentOf(it.level)), active: active.has(it.id) ? 'true' : 'false', colour: active.has(it.id) ? 'fg' : 'mu-fg',
    })),
  };
}

export const store = Object.freeze({
  createInitialState,
  selectViewData,
  setItems: ({ state }, { items }) => {
    state.items = items;
  },
  setCurrent: ({ state }, { id }) => {
    state.currentId = id;
  },
});

const SELECTOR = 'h1[id], h2[id], h3[id], h4[id], tsln-text[id]';

function scan(target) {
  return [...target.querySelectorAll(SELECTOR)].filter((el) => el.id !== '').map((el) => ({
    id: el.id, href: `#${el.id}`, title: el.textContent ?? '', level: levelOf(el.localName, el.getAttribute('data-level')),
  }));
}

function handleBeforeMount(deps) {
  let frame = requestAnimationFrame(start);
  let stop = null;
  function start() {
    frame = 0;
    const target = deps.props.targetId ? document.getElementById(String(deps.props.targetId)) : null;
    if (!target) return;
    const container = (deps.props.scrollContainerId && document.getElementById(String(deps.props.scrollContainerId))) || window;
    const parsed = Number.parseInt(String(deps.props.offsetTop ?? '100'), 10);
    const offset = Number.isFinite(parsed) ? parsed : 100;
    const update = () => {
      const { items, currentId } = deps.store.getState();
      const tops = items.map((it) => ({ id: it.id, top: document.getElementById(it.id)?.getBoundingClientRect().top ?? Infinity }));
      const id = currentHeading(tops, offset);
      if (id !== currentId) {
        deps.store.setCurrent({ id });
        deps.render();
      }
    };
    const rescan = () => {
      deps.store.setItems({ items: scan(target) });
      deps.render();
      update();
    };
    let pending = 0;
    const observer = new MutationObserver(() => {
      if (!pending) pending = requestAnimationFrame(() => { pending = 0; rescan(); });
    });
    observer.observe(target, { childList: true, subtree: true, characterData: true, attributes: true, attributeFilter: ['id', 'data-level'] });
    container.addEventListener('scroll', update, { passive: true });
    rescan();
    stop = () => {
      observer.disconnect();
      container.removeEventListener('scroll', update);
      if (pending) cancelAnimationFrame(pending);
    };
  }
  return () => {
    if (frame) cancelAnimationFrame(frame);
    stop?.();
  };
}

export const handlers = Object.freeze({ handleBeforeMount });
