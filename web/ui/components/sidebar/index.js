// tsln-sidebar: the application's navigation column, full or compact (icons
// or letter badges, with tooltips). The owner passes the selected id back in.
import view from './sidebar.view.yaml';
import { isSafeUrl } from '../../../framework/view/elementLine.js';
import { parseJsonProp, isOn, tooltipsOn, flattenItems, modeMeasures } from './props.js';

export const schema = {
  componentName: 'tsln-sidebar',
  propsSchema: {
    type: 'object',
    properties: {
      mode: { type: 'string', default: 'full' },
      hideHeader: { type: ['boolean', 'string'] },
      tooltip: { type: ['boolean', 'string'] },
      showCompactTooltip: { type: ['boolean', 'string'] },
      w: { type: 'string' },
      bwr: { type: 'string', default: 'xs' },
      selectedItemId: { type: 'string' },
      header: { type: ['object', 'string'] },
      items: { type: ['array', 'string'] },
    },
  },
};
export { view };

const text = (v) => (v === undefined || v === null ? '' : String(v));
const safe = (href) => (href && isSafeUrl(href) ? href : '');
const objectOr = (v, fallback) => (v && typeof v === 'object' && !Array.isArray(v) ? v : fallback);

export const createInitialState = () => ({ tooltipState: { open: false, x: 0, y: 0, place: 'r', content: '' } });

function headerOf(props) {
  const h = objectOr(parseJsonProp(props.header), {});
  const img = objectOr(h.image, {});
  return {
    label: text(h.label), path: text(h.path), labelPath: text(h.labelPath), labelHref: safe(text(h.labelHref)),
    href: safe(text(h.href)), testId: text(h.testId),
    image: { src: text(img.src), width: text(img.width), height: text(img.height), alt: text(img.alt), href: safe(text(img.href)), path: text(img.path) },
  };
}

export const entriesOf = (props) => {
  const parsed = parseJsonProp(props.items);
  return flattenItems(Array.isArray(parsed) ? parsed : []);
};

export function selectViewData({ state, props }) {
  const m = modeMeasures(props.mode);
  const selected = text(props.selectedItemId);
  const entries = entriesOf(props).map((e, index) => {
    const on = e.id !== '' && e.id === selected;
    return {
      index, type: e.type, id: e.id, label: e.label, icon: text(e.icon), testId: text(e.testId), href: safe(text(e.href)),
      letter: e.label.charAt(0).toUpperCase(), bg: on ? 'ac' : 'bg', hoverBg: on ? 'ac' : 'mu',
    };
  });
  const header = headerOf(props);
  return {
    width: text(props.w) || String(m.width),
    bwr: text(props.bwr) || 'xs',
    showHeader: !isOn(props.hideHeader),
    header,
    headerCursor: header.path ? 'pointer' : 'auto',
    labels: m.labels,
    align: m.centred ? 'c' : 's',
    sidePadding: m.sidePadding,
    itemPadding: m.itemPadding,
    itemHeight: String(m.itemHeight),
    itemWidth: m.itemWidth,
    iconSize: String(m.iconSize),
    badgeStep: m.badgeStep ?? 'sm',
    scrollClass: m.scrollbar ? 'withScrollbar' : 'noScrollbar',
    entries,
    tooltip: { ...state.tooltipState, x: String(state.tooltipState.x), y: String(state.tooltipState.y) },
  };
}

export const store = Object.freeze({
  createInitialState,
  selectViewData,
  showTooltip: ({ state }, { x, y, content }) => {
    state.tooltipState = { open: true, x, y, place: 'r', content };
  },
  hideTooltip: ({ state }) => {
    state.tooltipState.open = false;
  },
});

const send = (deps, type, detail) => deps.dispatchEvent(new CustomEvent(type, { detail, bubbles: true, composed: true }));

function handleHeaderClick(deps, { _event }) {
  const h = headerOf(deps.props);
  const part = _event.composedPath().find((n) => n?.dataset?.part)?.dataset.part;
  if (part === 'label' && h.labelPath) send(deps, 'header-click', { path: h.labelPath });
  else if (part === 'image' && h.image.path) send(deps, 'header-click', { path: h.image.path });
  else if (!h.href && h.path) send(deps, 'header-click', { path: h.path });
}

function hide(deps) {
  if (!deps.store.getState().tooltipState.open) return;
  deps.store.hideTooltip();
  deps.render();
}

function handleItemClick(deps, { _event }) {
  const entry = entriesOf(deps.props)[Number(_event.currentTarget?.dataset?.index)];
  hide(deps);
  if (entry) send(deps, 'item-click', { item: entry });
}

function handleItemEnter(deps, { _event }) {
  const props = deps.props;
  if (!tooltipsOn(props) || !modeMeasures(props.mode).compact) return;
  const entry = entriesOf(props)[Number(_event.currentTarget?.dataset?.index)];
  if (!entry || entry.type === 'groupLabel') return;
  const content = text(entry.tooltip) || entry.label;
  if (!content) return;
  const r = _event.currentTarget.getBoundingClientRect();
  deps.store.showTooltip({ x: r.right, y: r.top + r.height / 2, content });
  deps.render();
}

function handleItemLeave(deps) {
  hide(deps);
}

export const handlers = Object.freeze({ handleHeaderClick, handleItemClick, handleItemEnter, handleItemLeave });
