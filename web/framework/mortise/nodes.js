// Node kinds, operator numbers, error classes and the no-result marker shared
// by the Mortise converter and renderer. Converted trees are plain JSON, so a
// view converted at build time renders exactly like one converted at run time.
import { isPlainProtoObject as isPlainObject } from '../../values/values.js';

/** Node kinds of a converted template. */
export const NodeType = Object.freeze({
  LITERAL: 0,
  VARIABLE: 1,
  INTERPOLATION: 2,
  FUNCTION: 3,
  BINARY: 4,
  UNARY: 5,
  CONDITIONAL: 6,
  LOOP: 7,
  OBJECT: 8,
  ARRAY: 9,
  PARTIAL: 10,
  PATH_REFERENCE: 11,
});

/** Binary operators; 9 is deliberately unused. */
export const BinaryOp = Object.freeze({
  EQ: 0,
  NEQ: 1,
  GT: 2,
  LT: 3,
  GTE: 4,
  LTE: 5,
  AND: 6,
  OR: 7,
  IN: 8,
  ADD: 10,
  SUBTRACT: 11,
});

export const UnaryOp = Object.freeze({ NOT: 0 });

/** Fault found while converting a template or a condition. */
export class MortiseParseError extends Error {
  constructor(detail) {
    super(`Parse Error: ${detail}`);
    this.name = 'MortiseParseError';
    this.code = 'MORTISE_PARSE';
  }
}

/** Fault found while rendering a converted tree. */
export class MortiseRenderError extends Error {
  constructor(detail) {
    super(`Render Error: ${detail}`);
    this.name = 'MortiseRenderError';
    this.code = 'MORTISE_RENDER';
  }
}

/**
 * What a conditional gives when no branch applies. Lists leave it out and
 * chains pass it on; it is swapped for a fresh {} before it could reach output,
 * so no caller ever holds (and mutates) the shared object.
 */
export const NO_RESULT = Object.freeze({});

/** The language's truthiness (the platform's, stated once). */
export const truthy = (v) => !!v;

/** Keys a path or a rendered key must never walk through or set via a setter. */
export const FORBIDDEN_KEYS = new Set(['__proto__', 'constructor', 'prototype']);

export const hasOwn = (o, k) => o != null && Object.prototype.hasOwnProperty.call(o, k);

/** Sets a key as data, never through an inherited setter such as __proto__. */
export function defineKey(target, key, value) {
  if (key === '__proto__') {
    Object.defineProperty(target, key, { value, writable: true, enumerable: true, configurable: true });
  } else {
    target[key] = value;
  }
}

/** Is this a converted node (an object with a numeric type)? */
export const isNode = (v) => v !== null && typeof v === 'object' && !Array.isArray(v) && typeof v.type === 'number';

export { isPlainObject };
