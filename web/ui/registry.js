// Composites of the library, each a component module set (schema, view,
// store, handlers) defined by index.js in one loop. Entries arrive with the
// composites themselves.
import * as tooltip from './components/tooltip/index.js';
import * as globalUI from './components/globalUI/index.js';

/** @type {Array<{schema: {componentName: string}, view: object, store?: object, handlers?: object, methods?: object}>} */
export const registry = [
  tooltip,
  globalUI,
];
