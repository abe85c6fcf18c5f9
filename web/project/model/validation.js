// Validation results: one result type with four error kinds, the error
// factories validators are parameterised with, and runValidation, which turns
// thrown named errors into results at a boundary.
//
// A validator returns nothing on success or a failed result. Paths and
// messages are built only when something fails, so the success path of a
// whole-document check allocates almost nothing.

import { isPlainObject } from './copy.js';

/** The shared, immutable success value. */
export const VALID = Object.freeze({ valid: true });

const KINDS = Object.freeze({
  PayloadValidationError: { kind: 'payload', code: 'payload_validation_failed' },
  PreconditionValidationError: { kind: 'precondition', code: 'precondition_validation_failed' },
  StateValidationError: { kind: 'state', code: 'state_validation_failed' },
  InvariantValidationError: { kind: 'invariant', code: 'invariant_validation_failed' },
});

const NAME_BY_KIND = Object.freeze({
  payload: 'PayloadValidationError',
  precondition: 'PreconditionValidationError',
  state: 'StateValidationError',
  invariant: 'InvariantValidationError',
});

/** @typedef {'payload'|'precondition'|'state'|'invariant'} ValidationKind */
/**
 * @typedef {{kind: ValidationKind, code: string, message: string, path?: string, details?: object}} ValidationError
 * @typedef {{valid: true} | {valid: false, error: ValidationError}} ValidationResult
 * @typedef {(message: string, details?: object) => Error} ErrorFactory
 */

function makeErrorObject(name, message, details) {
  const error = new Error(message);
  error.name = name;
  error.code = KINDS[name].code;
  error.details = isPlainObject(details) ? details : {};
  return error;
}

export const createPayloadValidationError = (message, details = {}) => makeErrorObject('PayloadValidationError', message, details);
export const createPreconditionValidationError = (message, details = {}) => makeErrorObject('PreconditionValidationError', message, details);
export const createStateValidationError = (message, details = {}) => makeErrorObject('StateValidationError', message, details);
export const createInvariantValidationError = (message, details = {}) => makeErrorObject('InvariantValidationError', message, details);

/**
 * A failed result of `kind`.
 * @param {ValidationKind} kind
 * @param {string} message
 * @param {object} [details]
 * @returns {{valid: false, error: ValidationError}}
 */
export function failure(kind, message, details) {
  const error = { kind, code: KINDS[NAME_BY_KIND[kind]].code, message };
  if (isPlainObject(details)) {
    const path = details.path;
    if (typeof path === 'string' && path.length > 0) error.path = path;
    if (Object.keys(details).length > 0) error.details = details;
  }
  return { valid: false, error };
}

export const payloadError = (message, details) => failure('payload', message, details);
export const preconditionError = (message, details) => failure('precondition', message, details);
export const stateError = (message, details) => failure('state', message, details);
export const invariantError = (message, details) => failure('invariant', message, details);

/**
 * The failed result for the error `errorFactory` makes. The four factories
 * above are recognised directly, so no error object is built for them.
 * @param {ErrorFactory} errorFactory
 * @param {string} message
 * @param {object} [details]
 */
export function failWith(errorFactory, message, details = {}) {
  const direct = FACTORY_KINDS.get(errorFactory);
  if (direct !== undefined) return failure(direct, message, details);
  const error = errorFactory(message, details);
  return fromNamedError(error) ?? failure('payload', message, details);
}

/**
 * A failure at `path`: the message is the path followed by `text`, and the
 * error carries the path.
 * @param {ErrorFactory} errorFactory
 * @param {string} path
 * @param {string} text
 */
export function failAt(errorFactory, path, text) {
  return failWith(errorFactory, path + text, { path });
}

const FACTORY_KINDS = new Map([
  [createPayloadValidationError, 'payload'],
  [createPreconditionValidationError, 'precondition'],
  [createStateValidationError, 'state'],
  [createInvariantValidationError, 'invariant'],
]);

function fromNamedError(error) {
  if (error === null || typeof error !== 'object') return undefined;
  const known = Object.hasOwn(KINDS, error.name) ? KINDS[error.name] : undefined;
  if (known === undefined) return undefined;
  const details = isPlainObject(error.details) ? error.details : undefined;
  return failure(known.kind, String(error.message), details);
}

/** True for a failed result. */
export function isFailure(result) {
  return isPlainObject(result) && result.valid === false;
}

/**
 * Runs a validator: a returned result passes through, nothing counts as
 * success, a thrown named error becomes its result, any other error propagates.
 * @param {() => unknown} run
 * @returns {ValidationResult & Record<string, unknown>}
 */
export function runValidation(run) {
  let result;
  try {
    result = run();
  } catch (error) {
    const converted = fromNamedError(error);
    if (converted !== undefined) return converted;
    throw error;
  }
  if (isPlainObject(result) && (result.valid === true || result.valid === false)) return result;
  return VALID;
}

/**
 * A failure of another kind remade as a payload failure (same message, path, details).
 * @param {ValidationResult} result
 */
export function asPayloadResult(result) {
  if (!isFailure(result)) return result;
  const error = result.error;
  if (!isPlainObject(error)) return payloadError('payload validation failed');
  if (error.kind === 'payload') return result;
  const out = { kind: 'payload', code: 'payload_validation_failed', message: error.message };
  if (error.path !== undefined) out.path = error.path;
  if (error.details !== undefined) out.details = error.details;
  return { valid: false, error: out };
}

/** Same failure with a different kind (keeps message, path and details). */
export function withKind(result, kind) {
  if (!isFailure(result) || result.error.kind === kind) return result;
  const error = { ...result.error, kind, code: KINDS[NAME_BY_KIND[kind]].code };
  return { valid: false, error };
}
