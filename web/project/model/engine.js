// The command engine: the only code that changes a repository document.
//
// applyCommandsToState runs each command's payload check, state check and
// reducer and validates the result as a whole; either every command applies
// or none does, and the caller's document is never touched.
//
// Every document the engine returns is deep-frozen and remembered as checked.
// A batch on such a document drafts it (Immer): the reducers change a draft,
// only the changed path is copied, everything else is shared, and the result
// is checked against the known-good document, skipping what it shares. So a
// one-line edit costs the path to that line, not the project. Any other
// document is checked in full and frozen-copied once first. A batch the
// draft cannot finish as a success (a refusal, a reducer that replaces the
// document or writes a "__proto__" key) is run again the plain way, on a
// private deep copy with the full check, which decides every refusal.
//
// A caller that builds a document of its own from checked ones (the lines of
// one scene put back into a lineless document, or taken out of it) hands it
// to `adoptChecked` with the checked document it was made from: its new
// parts are frozen, it is checked against that base (skipping what they
// share) and, when valid, remembered as checked like an engine result.
// Pure: no storage, clock or randomness.

import { Immer } from 'immer';
import { COMMAND_DEFINITIONS } from './commands/index.js';
import { deepFreeze } from '../../values/values.js';
import { deepCopy, deepCopyFrozen, isNonEmptyString, isPlainObject } from './copy.js';
import { normalizeRepositoryState } from './document.js';
import { asPayloadResult, isFailure, payloadError, preconditionError, runValidation, stateError, withKind } from './validation.js';
import { validateRepositoryState, validateRepositoryStateAgainst } from './validators/state.js';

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

// A private Immer with deep freezing on, so results never alias a draft and
// the settings of other Immer users do not matter.
const drafts = new Immer({ autoFreeze: true });

// Documents this module produced: valid, normalised and deep-frozen.
const checked = new WeakSet();

// A frozen private copy of a valid document, remembered as checked.
function sealedCopy(state) {
  const copy = deepCopyFrozen(state);
  checked.add(copy);
  return copy;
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

  // The batch on a draft of `base` (checked and frozen). Returns the success,
  // or undefined when the plain run must decide.
  function applyShared(base, commands) {
    try {
      const draft = drafts.createDraft(base);
      for (let i = 0; i < commands.length; i += 1) {
        const command = commands[i];
        const result = validateCommand({ state: draft, command });
        if (isFailure(result)) return undefined;
        const out = result.definition.reduce({ state: draft, payload: command.payload });
        if (out !== undefined && out !== draft) return undefined;
      }
      const next = drafts.finishDraft(draft);
      if (normalizeRepositoryState(next) !== next) return undefined;
      if (next !== base && isFailure(validateRepositoryStateAgainst({ state: next, base }))) return undefined;
      checked.add(next);
      return { valid: true, state: next };
    } catch {
      return undefined;
    }
  }

  // Today's plain run on a private copy of a valid document.
  function applyCopied(valid, commands) {
    let working = ifAcyclic(() => deepCopy(valid), () => stateError('state must not contain circular references'));
    if (isFailure(working)) return working;
    for (let i = 0; i < commands.length; i += 1) {
      const command = commands[i];
      const type = isPlainObject(command) ? command.type : undefined;
      const checkedCommand = validateCommand({ state: working, command });
      if (isFailure(checkedCommand)) return withCommandDetails(checkedCommand, i, type);
      const reduced = ifAcyclic(() => runValidation(() => {
        const out = checkedCommand.definition.reduce({ state: working, payload: command.payload });
        if (isFailure(out)) return out;
        if (out !== undefined && out !== working) working = out;
        return undefined;
      }), () => payloadError('payload must not contain circular references', { type }));
      if (isFailure(reduced)) return withCommandDetails(reduced, i, type);
    }
    const finalState = normalizeRepositoryState(working);
    const final = validateRepositoryState({ state: finalState });
    if (isFailure(final)) return final;
    // Copied, so freezing never reaches payload values a reducer stored as they came.
    return { valid: true, state: ifAcyclic(() => sealedCopy(finalState), () => finalState) };
  }

  /** Applies every command or none; the input document is never modified. */
  function applyCommandsToState({ state, commands } = {}) {
    return runValidation(() => {
      if (!Array.isArray(commands)) return preconditionError('commands must be an array');
      const normalized = normalizeRepositoryState(state);
      let base = normalized;
      if (!checked.has(normalized)) {
        const initial = validateRepositoryState({ state: normalized });
        if (isFailure(initial)) return initial.error.kind === 'invariant' ? initial : withKind(initial, 'state');
        base = ifAcyclic(() => sealedCopy(normalized), () => stateError('state must not contain circular references'));
        if (isFailure(base)) return base;
      }
      return applyShared(base, commands) ?? applyCopied(base, commands);
    });
  }

  return { validateCommandPayload, validateCommand, applyCommandsToState, definitions: byType };
}

/** Whether `state` is a document this module checked (valid, normalised, deep-frozen). */
export const isCheckedDocument = (state) => typeof state === 'object' && state !== null && checked.has(state);

/**
 * `state`, made by the caller from the checked document `base`, frozen and
 * remembered as checked when it passes the whole-document check (run on what
 * it does not share with `base`); a failed result otherwise. Without a
 * checked base the whole document is checked.
 * @param {{state: object, base?: object}} args
 */
export function adoptChecked({ state, base } = {}) {
  return runValidation(() => {
    if (checked.has(state)) return { valid: true, state };
    if (!isPlainObject(state) || normalizeRepositoryState(state) !== state) return stateError('state must be a normalised document');
    // The caller's new objects are frozen in place: a frozen part they share is left as it is.
    deepFreeze(state);
    const result = base !== undefined && checked.has(base) ? validateRepositoryStateAgainst({ state, base }) : validateRepositoryState({ state });
    if (isFailure(result)) return result;
    checked.add(state);
    return { valid: true, state };
  });
}

const engine = createCommandEngine(COMMAND_DEFINITIONS);

export const { validateCommandPayload, validateCommand, applyCommandsToState } = engine;
export { validateRepositoryState };
