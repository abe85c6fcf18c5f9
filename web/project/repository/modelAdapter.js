// Model adapter: joins the project model's commands and engine to the event
// log. Commands become repository events and back; events are applied to a
// repository document through the command engine. Holds no state.

import { isNonEmptyString as isText, isPlainProtoObject as isPlainObject } from '../../values/values.js';
import {
  COMMAND_ENVELOPE_SCHEMA_VERSION, DEFAULT_PROJECT_RESOLUTION, adoptChecked, applyCommandsToState, createEmptyResourceCollections,
  createEmptyTreeCollection, isCheckedDocument, isKnownCommandType, normalizeRepositoryState, pickEnvelopeFields, requireProjectResolution,
  validateRepositoryState,
} from '../model/index.js';
import { commandToSyncEvent, committedEventToCommand } from '../../consortine/eventMapping.js';
import { decodePayload } from '../../consortine/records.js';
import { mergePartitions } from './partitions.js';

const COLLECTION_ORDER = [
  'files', 'images', 'spritesheets', 'sounds', 'videos', 'animations', 'particles', 'characters', 'fonts',
  'transforms', 'colors', 'textStyles', 'variables', 'layouts', 'controls', 'scenes',
];

const isPosInt = (v) => Number.isInteger(v) && v > 0;

export class CreatorModelAdapterError extends Error {
  constructor(message) {
    super(message);
    this.name = 'CreatorModelAdapterError';
    this.code = 'validation_failed';
  }
}

function failure(message, code = 'validation_failed', details = {}) {
  const err = new Error(message);
  err.code = code;
  err.details = details;
  return err;
}

export function createEmptyRepositoryState() {
  const state = { project: { resolution: { ...DEFAULT_PROJECT_RESOLUTION } }, story: { initialSceneId: null } };
  for (const key of COLLECTION_ORDER) state[key] = createEmptyTreeCollection();
  state.tags = createEmptyResourceCollections();
  return state;
}

export const systemActor = (projectId) => ({ userId: 'system', clientId: `system-${projectId}` });

function identifies(v) {
  return isText(v.partition) || isText(v.id) || isText(v.projectId) || isText(v.type) || isPosInt(v.schemaVersion);
}

function unwrap(value) {
  if (!isPlainObject(value)) return value;
  if (isPlainObject(value.event) && !identifies(value)) return unwrap(value.event);
  if (isPlainObject(value.payload)) return value;
  let decoded;
  try {
    decoded = decodePayload(value.payload);
  } catch {
    decoded = undefined;
  }
  if (!isPlainObject(decoded)) return value;
  if (isText(value.partition) || isText(value.type) || isPosInt(value.schemaVersion)) return { ...value, payload: decoded };
  return decoded;
}

/** The normalised repository event; throws on a bad one. */
export function normalizeRepositoryEvent(input) {
  const event = unwrap(input);
  if (!isPlainObject(event)) throw failure('repository event is required');
  if (!isText(event.partition)) throw failure('repository event partition is required');
  if (!isText(event.id)) throw failure('repository event id is required');
  if (!isText(event.type)) throw failure('repository event type is required');
  if (!isPosInt(event.schemaVersion)) throw failure('repository event schemaVersion must be a positive integer');
  if (!isPlainObject(event.payload)) throw failure('repository event payload is required');
  if (!isText(event.projectId)) throw failure('repository event projectId is required');
  if (event.userId !== undefined && !isText(event.userId)) throw failure('repository event userId must be a non-empty string when provided');
  const raw = event.clientTs !== undefined && event.clientTs !== null ? event.clientTs : event.meta?.clientTs;
  const clientTs = raw === null || raw === undefined ? NaN : Number(raw);
  if (!Number.isFinite(clientTs)) throw failure('repository event clientTs must be a finite number');
  const meta = isPlainObject(event.meta) ? structuredClone(event.meta) : {};
  const own = meta.clientTs === null || meta.clientTs === undefined ? NaN : Number(meta.clientTs);
  meta.clientTs = Number.isFinite(own) ? own : clientTs;
  if (!isText(meta.clientId)) delete meta.clientId;
  return { ...event, clientTs, meta };
}

export function commandToRepositoryEvent({ command } = {}) {
  if (!isPlainObject(command)) throw failure('command is required to create a repository event');
  const partition = mergePartitions(command.partition);
  const defaultSchemaVersion = isPosInt(command.schemaVersion) ? command.schemaVersion : COMMAND_ENVELOPE_SCHEMA_VERSION;
  return normalizeRepositoryEvent({ id: command.id, ...commandToSyncEvent(command, { defaultSchemaVersion }), partition });
}

export function repositoryEventToCommand(event) {
  const command = committedEventToCommand(normalizeRepositoryEvent(event));
  if (!command) throw failure('Failed to convert repository event to command');
  return pickEnvelopeFields(command);
}

export function createProjectCreateCommand({ projectId, state, actor, commandId, clientTs, partition, meta } = {}) {
  if (!isText(projectId)) throw failure('projectId is required for project.create command');
  if (!isPlainObject(state)) throw failure('state is required for project.create command');
  const ts = clientTs === null || clientTs === undefined ? NaN : Number(clientTs);
  const command = {
    id: isText(commandId) ? commandId : `project-create:${projectId}`,
    projectId,
    partition: mergePartitions(partition, 'm'),
    type: 'project.create',
    payload: { state: structuredClone(state) },
    actor: actor ? structuredClone(actor) : systemActor(projectId),
    clientTs: Number.isFinite(ts) ? ts : 0,
    schemaVersion: 1,
  };
  if (meta !== undefined) command.meta = structuredClone(meta);
  return command;
}

export const createProjectCreateEvent = (args) => commandToRepositoryEvent({ command: createProjectCreateCommand(args) });

function failureResult(error) {
  const e = error ?? {};
  const out = { code: e.code ?? 'validation_failed', message: e.message ?? 'validation failed' };
  if (e.kind !== undefined) out.kind = e.kind;
  if (isPlainObject(e.details)) out.details = e.details;
  out.creatorModelError = e;
  return { valid: false, error: out };
}

/**
 * Applies commands to a repository document through the command engine.
 * The engine already works on its own copy, so the next document it returns
 * is handed out as is (nextCreatorModelState and repositoryState are the same
 * object) instead of being copied again after every batch.
 */
export function applyCommandsToRepositoryState({ repositoryState, commands } = {}) {
  const state = normalizeRepositoryState(repositoryState);
  let copies;
  try {
    if (!Array.isArray(commands)) throw new CreatorModelAdapterError('commands must be an array');
    copies = commands.map((c) => {
      if (!isPlainObject(c)) throw new CreatorModelAdapterError('command must be an object');
      return structuredClone(c);
    });
  } catch (err) {
    if (err instanceof CreatorModelAdapterError) return { valid: false, error: { code: 'validation_failed', message: err.message } };
    throw err;
  }
  return applyOwnCommands(state, copies);
}

// Commands no one else holds (the caller's copies, or commands just made from
// events) through the engine.
function applyOwnCommands(state, commands) {
  const result = applyCommandsToState({ state, commands });
  if (!result.valid) return failureResult(result.error);
  return { valid: true, creatorModelCommands: commands, nextCreatorModelState: result.state, repositoryState: result.state };
}

export function applyRepositoryEvents({ repositoryState, events } = {}) {
  const commands = (events ?? []).map(repositoryEventToCommand);
  for (let i = 0; i < commands.length; i++) {
    const type = commands[i].type;
    if (!isKnownCommandType(type)) {
      const details = { commandIndex: i, eventIndex: i };
      if (typeof events[i]?.id === 'string') details.eventId = events[i].id;
      if (typeof type === 'string') details.commandType = type;
      return { valid: false, error: { code: 'validation_failed', message: `No command projection handler for command type '${type ?? 'unknown'}'`, details } };
    }
  }
  // Each command is a new object with its own copy of the event's payload, so
  // it is not copied once more.
  return applyOwnCommands(normalizeRepositoryState(repositoryState), commands);
}

function throwFailure(result, fallback) {
  const e = result.error ?? {};
  throw failure(e.message || fallback, e.code || 'validation_failed', e.details ?? {});
}

export function reduceEventToState({ repositoryState, event }) {
  const result = applyRepositoryEvents({ repositoryState, events: [event] });
  if (!result.valid) throwFailure(result, 'Failed to apply repository event');
  return result.repositoryState;
}

export function reduceEventsToState({ repositoryState, events }) {
  const result = applyRepositoryEvents({ repositoryState, events });
  if (!result.valid) throwFailure(result, 'Failed to apply repository events');
  return result.repositoryState;
}

export function assertRepositoryState(state) {
  const normalized = normalizeRepositoryState(state);
  // A document the engine has checked (and frozen) passed this very check.
  const result = isCheckedDocument(normalized) ? { valid: true } : validateRepositoryState({ state: normalized });
  if (!result.valid) throw new Error(result.error?.message || 'Unsupported project repository state');
  requireProjectResolution(normalized?.project?.resolution, 'Repository project resolution');
}

/**
 * `state`, made from the checked document `base` (lines put in or taken out),
 * as a checked, frozen document; throws when it does not pass the check.
 */
export function adoptRepositoryState(state, base) {
  const result = adoptChecked({ state, base });
  if (!result.valid) throw failure(result.error?.message || 'Unsupported project repository state', result.error?.code || 'validation_failed', result.error?.details ?? {});
  return result.state;
}

export { isCheckedDocument };

/** A deep copy of a command object. */
export function cloneCommandObject({ command } = {}) {
  if (!isPlainObject(command)) throw new CreatorModelAdapterError('command must be an object');
  return structuredClone(command);
}

function projectionEvents(commands, projectId) {
  for (const c of commands) {
    if (!isKnownCommandType(c?.type)) throw failure(`No command projection handler for command type '${c?.type ?? 'unknown'}'`);
  }
  return commands.map((c) => {
    const copy = structuredClone(c);
    if (copy.projectId === undefined || copy.projectId === null) copy.projectId = projectId;
    return commandToRepositoryEvent({ command: copy });
  });
}
const projected = (commands) => ({ mode: 'command_event', events: commands.map((c) => ({ type: c.type, payload: isPlainObject(c.payload) ? structuredClone(c.payload) : {} })) });

/** Adds one submitted command to the repository as an event. */
export async function projectCommandIntoRepository({ repository, command, projectId } = {}) {
  const [event] = projectionEvents([command], projectId);
  await repository.addEvent(event);
  return projected([command]);
}

/** Adds submitted commands to the repository, all checked before any is added. */
export async function projectCommandsIntoRepository({ repository, commands, projectId } = {}) {
  const list = (commands ?? []).filter(Boolean);
  if (list.length === 0) return { mode: 'command_event', events: [] };
  const events = projectionEvents(list, projectId);
  await repository.addEvents(events);
  return projected(list);
}
