// Composites of the library, each a component module set (schema, view,
// store, handlers) defined by index.js in one loop. Entries arrive with the
// composites themselves.
import * as tooltip from './components/tooltip/index.js';
import * as dropdownMenu from './components/dropdownMenu/index.js';
import * as form from './components/form/index.js';
import * as select from './components/select/index.js';
import * as segmentedControl from './components/segmentedControl/index.js';
import * as tagSelect from './components/tagSelect/index.js';
import * as popoverInput from './components/popoverInput/index.js';
import * as sliderInput from './components/sliderInput/index.js';

/** @type {Array<{schema: {componentName: string}, view: object, store?: object, handlers?: object, methods?: object}>} */
export const registry = [tooltip, dropdownMenu, form, select, segmentedControl, tagSelect, popoverInput, sliderInput];
