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
import * as globalUI from './components/globalUI/index.js';
import * as breadcrumb from './components/breadcrumb/index.js';
import * as tabs from './components/tabs/index.js';
import * as sidebar from './components/sidebar/index.js';
import * as navbar from './components/navbar/index.js';
import * as pageOutline from './components/pageOutline/index.js';
import * as table from './components/table/index.js';
import * as accordionItem from './components/accordionItem/index.js';
import * as card from './components/card/index.js';
import * as waveform from './components/waveform/index.js';

/** @type {Array<{schema: {componentName: string}, view: object, store?: object, handlers?: object, methods?: object}>} */
export const registry = [
  tooltip,
  dropdownMenu,
  form,
  select,
  segmentedControl,
  tagSelect,
  popoverInput,
  sliderInput,
  globalUI,
  breadcrumb,
  tabs,
  sidebar,
  navbar,
  pageOutline,
  table,
  accordionItem,
  card,
  waveform,
];
