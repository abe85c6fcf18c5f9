// The component factory: checks a registry entry's modules and builds its
// custom-element class. The caller defines it under schema.componentName.

import { init, classModule, propsModule, attributesModule, styleModule, eventListenersModule, h } from 'snabbdom';
import { camelCase } from '../names.js';
import { buildElementClass } from './element.js';

let sharedPatch = null;
/** snabbdom's patch with the modules in the order components see their effects. */
export function getPatch() {
  if (!sharedPatch) sharedPatch = init([classModule, propsModule, attributesModule, styleModule, eventListenersModule]);
  return sharedPatch;
}

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

/** Checks the schema against the methods module's exports; throws the factory's messages. */
export function validateSchema(schema, methodNames) {
  if (!isObject(schema) || typeof schema.componentName !== 'string' || schema.componentName.trim() === '') {
    throw new Error('componentName is required.');
  }
  if ('attrsSchema' in schema) throw new Error('attrsSchema is not supported.');
  if ('methods' in schema) {
    const m = schema.methods;
    if (!isObject(m)) throw new Error('methods must be an object schema with a properties map.');
    if ('type' in m && m.type !== 'object') throw new Error("methods.type must be 'object'.");
    if (!isObject(m.properties)) throw new Error('methods.properties must be an object keyed by method name.');
    for (const name of Object.keys(m.properties)) {
      if (!methodNames.includes(name)) throw new Error(`method '${name}' is declared in schema but missing in .methods exports.`);
    }
  }
}

/** Prop keys: the propsSchema property names in camel case, first seen first, without duplicates. */
export function derivePropKeys(schema) {
  const props = schema?.propsSchema?.properties;
  const keys = [];
  if (!isObject(props)) return keys;
  for (const name of Object.keys(props)) {
    const k = camelCase(name);
    if (!keys.includes(k)) keys.push(k);
  }
  return keys;
}

/**
 * @param {{handlers?: object, methods?: object, constants?: object, schema: object, view: object, store?: object}} modules
 * @param {object} [services] the group's services (become part of every handler's deps)
 * @param {object} [options] replacement steps (see element.js defaultSteps)
 * @returns {CustomElementConstructor}
 */
export function createComponent({ handlers, methods, constants, schema, view, store } = {}, services = {}, options = {}) {
  if (!view) throw new Error('view is not defined');
  if (!isObject(schema)) throw new Error('schema is required. Define component metadata in .schema.');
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
