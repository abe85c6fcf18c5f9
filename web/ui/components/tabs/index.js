// tsln-tabs: a row of tab buttons; the owner passes the selected id back in.
import view from './tabs.view.yaml';

export const schema = {
  componentName: 'tsln-tabs',
  propsSchema: { type: 'object', properties: { items: { type: 'array' }, selectedTab: { type: 'string' } } },
};
export { view };

const text = (v) => (v === undefined || v === null ? '' : String(v));
const itemsOf = (props) => (Array.isArray(props.items) ? props.items.map((t) => (t && typeof t === 'object' ? t : {})) : []);

export function selectViewData({ props }) {
  const selected = props.selectedTab;
  return {
    tabs: itemsOf(props).map((t, index) => {
      const on = selected !== undefined && selected !== null && t.id !== undefined && String(t.id) === String(selected);
      return {
        index, label: text(t.label), testId: text(t.testId),
        bg: on ? 'ac' : '', border: on ? 'bo' : 'tr', colour: on ? 'fg' : 'mu-fg',
      };
    }),
  };
}

export const store = Object.freeze({ selectViewData });

function handleTabClick(deps, { _event }) {
  const tab = itemsOf(deps.props)[Number(_event.currentTarget?.dataset?.index)];
  if (tab) deps.dispatchEvent(new CustomEvent('item-click', { detail: { id: tab.id } }));
}

export const handlers = Object.freeze({ handleTabClick });
