// tsln-breadcrumb: a trail of links, shortened to `max` entries. The owner
// decides which item is current; the trail only reports presses.
import view from './breadcrumb.view.yaml';
import { isSafeUrl } from '../../../framework/view/elementLine.js';
import { isInteractive, trailEntries } from './trail.js';

export const schema = {
  componentName: 'tsln-breadcrumb',
  propsSchema: {
    type: 'object',
    properties: { items: { type: 'array' }, sep: { type: 'string', default: 'breadcrumb-arrow' }, max: { type: ['number', 'string'] } },
  },
};
export { view };

const text = (v) => (v === undefined || v === null ? '' : String(v));

/** Items as given; a refused address counts as none. */
function itemsOf(props) {
  const list = Array.isArray(props.items) ? props.items : [];
  return list.map((it) => {
    const item = it && typeof it === 'object' ? it : {};
    const href = text(item.href);
    return { item, href: href && isSafeUrl(href) ? href : '' };
  });
}

export function selectViewData({ props }) {
  const items = itemsOf(props);
  const entries = trailEntries(items.length, props.max).map((e, n) => {
    if (e.ellipsis) return { kind: 'ellipsis', sep: n > 0 };
    const { item, href } = items[e.index];
    const interactive = isInteractive({ ...item, href });
    const newTab = item.newTab === true;
    return {
      sep: n > 0,
      index: e.index,
      label: text(item.label),
      colour: item.current === true ? 'fg' : 'mu-fg',
      kind: interactive ? (href ? 'link' : 'box') : 'text',
      href,
      target: newTab ? '_blank' : '_self',
      rel: text(item.rel) || (newTab ? 'noopener noreferrer' : ''),
    };
  });
  return { entries, sep: text(props.sep) || 'breadcrumb-arrow' };
}

export const store = Object.freeze({ selectViewData });

function handleEntryClick(deps, { _event }) {
  const index = Number(_event.currentTarget?.dataset?.index);
  const { item, href } = itemsOf(deps.props)[index] ?? {};
  if (!item) return;
  if (item.disabled === true || item.current === true) {
    _event.preventDefault();
    return;
  }
  if (!href) _event.preventDefault();
  deps.dispatchEvent(new CustomEvent('item-click', {
    detail: { id: item.id, path: item.path, href: item.href, item, index, trigger: _event.type },
  }));
}

export const handlers = Object.freeze({ handleEntryClick });
