// qmw-scenes: the scenes map page, as the registry takes it.
import view from './scenesPage.view.yaml';
import * as store from './scenesPage.store.js';
import * as handlers from './scenesPage.handlers.js';

export const schema = Object.freeze({ componentName: 'qmw-scenes' });

export const scenesPage = Object.freeze({ schema, view, store, handlers });
