// qmw-resource-types: the category list at the top of every resource and
// settings page's explorer panel; a row opens its page with the current query.
import view from './resourceTypes.view.yaml';
import { getResourceCategory, selectResourceTypeRows } from '../shellTables.js';

export const schema = {
  componentName: 'qmw-resource-types',
  propsSchema: {
    type: 'object',
    properties: {
      resourceCategory: { type: 'string' },
      selectedResourceId: { type: 'string' },
    },
  },
};
export { view };

export const store = Object.freeze({
  createInitialState: () => ({}),
  selectViewData: ({ props }) => ({
    label: getResourceCategory(props.resourceCategory).label,
    rows: selectResourceTypeRows(props.resourceCategory, props.selectedResourceId).map((r) => ({
      ...r, bg: r.selected ? 'ac' : 'bg', selectedText: r.selected ? 'true' : 'false',
    })),
  }),
});

function handleItemClick(deps, { _event }) {
  const id = _event?.currentTarget?.dataset?.itemId;
  const item = getResourceCategory(deps.props.resourceCategory).items.find((i) => i.id === id);
  if (!item?.path) return;
  deps.appService.navigate(item.path, deps.appService.getPayload());
}

export const handlers = Object.freeze({ handleItemClick });
