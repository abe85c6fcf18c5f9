// qmw-resources: the resources hub; registered and reached by no route.
import view from './resources.view.yaml';
import { RESOURCE_CATEGORIES } from '../shellTables.js';

export const schema = { componentName: 'qmw-resources' };
export { view };

const SECTIONS = ['assets', 'animatedAssets', 'userInterface', 'systemConfig'].map((k) => RESOURCE_CATEGORIES[k]);

export const store = Object.freeze({ selectViewData: () => ({ sections: SECTIONS }) });

export const handlers = Object.freeze({
  handleItemClick(deps, { _event }) {
    const path = _event?.currentTarget?.dataset?.path;
    if (path) deps.subject.dispatch('redirect', { path, payload: deps.appService.getPayload() });
  },
});
