// The command engine: the only code that changes a repository document.
//
// applyCommandsToState validates the input document, deep-copies it once,
// runs each command's payload check, state check and reducer on that private
// copy, and validates the result as a whole; either every command applies or
// none does, and the caller's document is never touched. Cost of a batch of
// n commands: one copy, two whole-document validations (both linear in the
// document) and n command checks. Pure: no storage, clock or randomness.

import { COMMAND_DEFINITIONS } from './commands/index.js';
import { deepCopy, isNonEmptyString, isPlainObject } from './copy.js';
import { normalizeRepositoryState } from './document.js';
import { asPayloadResult, isFailure, payloadError, preconditionError, runValidation, stateError, withKind } from './validation.js';
import { validateRepositoryState } from './validators/state.js';

/**
 * @typedef {{type: string, validatePayload: (payload: object) => unknown,
 *   validateAgainstState: (args: {state: object, payload: object}) => unknown,
 *   reduce: (args: {state: object, payload: object}) => unknown}} CommandDefinition
 */

// In-memory callers can hand over values that contain themselves; copying
// them is the first step that notices.
function ifAcyclic(run, onCycle) {
  try {
    return run();
  } catch (error) {
    if (error?.code === 'circular_value') return onCycle();
    throw error;
  }
}

function withCommandDetails(result, index, type) {
  const details = isPlainObject(result.error.details) ? { ...result.error.details } : {};
  if (Number.isInteger(index) && index >= 0) details.commandIndex = index;
  if (isNonEmptyString(type)) details.commandType = type;
  return { valid: false, error: { ...result.error, details } };
}

/**
 * Builds an engine over a table of definitions.
 * @param {CommandDefinition[]} definitions
 */
export function createCommandEngine(definitions) {
  const byType = new Map();
  for (const definition of definitions) byType.set(definition.type, definition);

  /** The payload check alone; a failure is always of kind "payload". */
  function validateCommandPayload({ type, payload } = {}) {
    return runValidation(() => {
      if (!isNonEmptyString(type)) return payloadError('type must be a non-empty string');
      if (!isPlainObject(payload)) return payloadError('payload must be an object', { type });
      const definition = byType.get(type);
      if (definition === undefined) return payloadError(`unknown command type '${type}'`);
      return asPayloadResult(runValidation(() => definition.validatePayload(payload)));
    });
  }

  /** Payload and state checks of one command against `state`. */
  function validateCommand({ state, command } = {}) {
    return runValidation(() => {
      if (!isPlainObject(state)) return stateError('state must be an object');
      if (!isPlainObject(command)) return preconditionError('command must be an object');
      const payloadResult = validateCommandPayload(command);
      if (isFailure(payloadResult)) return payloadResult;
      const definition = byType.get(command.type);
      const stateResult = runValidation(() => definition.validateAgainstState({ state, payload: command.payload }));
      if (isFailure(stateResult)) return stateResult;
      return { valid: true, definition };
    });
  }

  /** Applies every command or none; the input document is never modified. */
  function applyCommandsToState({ state, commands } = {}) {
    return runValidation(() => {
      if (!Array.isArray(commands)) return preconditionError('commands must be an array');
      const normalized = normalizeRepositoryState(state);
      const initial = validateRepositoryState({ state: normalized });
      if (isFailure(initial)) return initial.error.kind === 'invariant' ? initial : withKind(initial, 'state');
      let working = ifAcyclic(() => deepCopy(normalized), () => stateError('state must not contain circular references'));
      if (isFailure(working)) return working;
      for (let i = 0; i < commands.length; i += 1) {
        const command = commands[i];
        const type = isPlainObject(command) ? command.type : undefined;
        const checked = validateCommand({ state: working, command });
        if (isFailure(checked)) return withCommandDetails(checked, i, type);
        const reduced = ifAcyclic(() => runValidation(() => {
          const out = checked.definition.reduce({ state: working, payload: command.payload });
          if (isFailure(out)) return out;
          if (out !== undefined && out !== working) working = out;
          return undefined;
        }), () => payloadError('payload must not contain circular references', { type }));
        if (isFailure(reduced)) return withCommandDetails(reduced, i, type);
      }
      const finalState = normalizeRepositoryState(working);
      const final = validateRepositoryState({ state: finalState });
      if (isFailure(final)) return final;
      return { valid: true, state: finalState };
    });
  }

  return { validateCommandPayload, validateCommand, applyCommandsToState, definitions: byType };
}

const engine = createCommandEngine(COMMAND_DEFINITIONS);

export const { validateCommandPayload, validateCommand, applyCommandsToState } = engine;
export { validateRepositoryState };
