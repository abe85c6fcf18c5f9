// The component factory: checks a registry entry's modules and builds its
// custom-element class. The caller defines it under schema.componentName.

// snabbdom's parts are imported one by one: its index also loads its style
// module, which reads `window` at load time.
import { init } from 'snabbdom/build/init.js';
import { h } from 'snabbdom/build/h.js';
import { classModule } from 'snabbdom/build/modules/class.js';
import { attributesModule } from 'snabbdom/build/modules/attributes.js';
import { eventListenersModule } from 'snabbdom/build/modules/eventlisteners.js';
import { propsModule, styleModule } from './domModules.js';
import { validateSchema, derivePropKeys } from './schema.js';
import { buildElementClass } from './element.js';

export { validateSchema, derivePropKeys };

let sharedPatch = null;
/** snabbdom's patch with the modules in the order components see their effects. */
export function getPatch() {
  if (!sharedPatch) sharedPatch = init([classModule, propsModule, attributesModule, styleModule, eventListenersModule]);
  return sharedPatch;
}

/**
 * @param {{handlers?: object, methods?: object, constants?: object, schema: object, view: object, store?: object}} modules
 * @param {object} [services] the group's services (become part of every handler's deps)
 * @param {object} [options] replacement steps (see element.js defaultSteps)
 * @returns {CustomElementConstructor}
 */
export function createComponent({ handlers, methods, constants, schema, view, store } = {}, services = {}, options = {}) {
  if (!view) throw new Error('view is not defined');
  if (schema === null || typeof schema !== 'object' || Array.isArray(schema)) throw new Error('schema is required. Define component metadata in .schema.');
  validateSchema(schema, methods ? Object.keys(methods) : []);
  return buildElementClass({
    elementName: schema.componentName,
    propsSchema: schema.propsSchema,
    propKeys: derivePropKeys(schema),
    template: view.template,
    refs: view.refs,
    styles: view.styles,
    handlers,
    methods,
    constants,
    store,
    services,
    patch: getPatch(),
    h,
    options,
  });
}
