// tsln-dropdown-menu: a context or action menu in a popover. Rows are
// headings, separators and items; an item with `href` is a link (checked like
// every address of a view), disabled items take no clicks. No state: the
// owner opens, places and closes it.
import view from './dropdownMenu.view.yaml';
import { optionKind, optionList, anyIcon, textOf, endText } from '../choice/options.js';
import { isOn } from '../propFlags.js';

export const schema = {
  componentName: 'tsln-dropdown-menu',
  propsSchema: {
    type: 'object',
    properties: {
      items: { type: 'array' },
      open: { type: 'boolean' },
      x: { type: 'number' },
      y: { type: 'number' },
      place: { type: 'string', default: 'bs' },
      w: { type: 'number', default: 300 },
      h: { type: 'number', default: 300 },
    },
  },
};

export { view };

/** One row of the menu's view. */
function row(item, index, iconColumn) {
  const kind = optionKind(item, { labelIsHeading: true });
  const o = item !== null && typeof item === 'object' ? item : {};
  const disabled = isOn(o.disabled);
  const href = kind === 'item' && !disabled && typeof o.href === 'string' && o.href !== '' ? o.href : '';
  const newTab = isOn(o.newTab);
  return {
    index: String(index),
    isHeading: kind === 'section',
    isSeparator: kind === 'separator',
    state: disabled ? 'disabled' : 'item',
    disabled: disabled ? 'true' : 'false',
    label: textOf(o.label),
    icon: typeof o.icon === 'string' ? o.icon : '',
    iconColumn,
    end: endText(o),
    testId: textOf(o.testId),
    href,
    target: newTab ? '_blank' : '_self',
    rel: typeof o.rel === 'string' ? o.rel : newTab ? 'noopener noreferrer' : '',
  };
}

export function selectViewData({ props }) {
  const items = optionList(props.items);
  const iconColumn = anyIcon(items);
  const size = (v) => (v === undefined || v === null || v === '' ? '300' : String(v));
  return {
    open: isOn(props.open),
    x: textOf(props.x),
    y: textOf(props.y),
    place: textOf(props.place) || 'bs',
    w: size(props.w),
    h: size(props.h),
    rows: items.map((item, i) => row(item, i, iconColumn)),
  };
}

export const store = Object.freeze({ selectViewData });

export const handlers = Object.freeze({
  handlePopoverClose(deps) {
    deps.dispatchEvent(new CustomEvent('close', { detail: {} }));
  },

  handleItemClick(deps, payload) {
    const event = payload._event;
    const index = Number(event.currentTarget?.dataset?.index);
    const items = optionList(deps.props.items);
    const item = items[index];
    if (!item || typeof item !== 'object' || optionKind(item, { labelIsHeading: true }) !== 'item' || isOn(item.disabled)) return;
    const linked = typeof item.href === 'string' && item.href !== '';
    if (!linked) event.preventDefault();
    deps.dispatchEvent(new CustomEvent('item-click', {
      detail: { index, item, id: item.id, path: item.path, href: item.href, trigger: event.type },
    }));
  },

  handleOnUpdate(deps, { oldProps, newProps }) {
    deps.render();
    if (isOn(newProps?.open) && oldProps?.items !== newProps?.items) deps.refs.popover?.refreshContent?.();
  },
});
