// Checks of a component's schema and the prop keys it declares.

import { camelCase } from '../names.js';
import { isPlainObject as isObject } from '../../values/values.js';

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

