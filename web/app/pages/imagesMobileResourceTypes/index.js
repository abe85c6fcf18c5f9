// qmw-images-mobile-resource-types (touch layout): the assets category as a
// strip of chips; embedded by no view.
import view from './imagesMobileResourceTypes.view.yaml';
import { getResourceCategory, selectResourceTypeRows } from '../shellTables.js';

export const schema = {
  componentName: 'qmw-images-mobile-resource-types',
  propsSchema: { type: 'object', properties: { selectedResourceId: { type: 'string', default: 'images' } } },
};
export { view };

export const store = Object.freeze({
  selectViewData: ({ props }) => ({
    rows: selectResourceTypeRows('assets', props.selectedResourceId ?? 'images').map((r) => ({ ...r, bg: r.selected ? 'ac' : 'mu' })),
  }),
});

export const handlers = Object.freeze({
  handleItemClick(deps, { _event }) {
    const id = _event?.currentTarget?.dataset?.itemId;
    const item = getResourceCategory('assets').items.find((i) => i.id === id);
    if (item) deps.appService.navigate(item.path, deps.appService.getPayload());
  },
});
