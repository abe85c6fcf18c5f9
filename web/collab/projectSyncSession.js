// The online project session: a command session of the sync library over a
// project's store, reconnecting by itself, whose submit failures come back as
// values and whose committed commands reach the caller as copies.

import { isPlainObject } from '../values/values.js';
import { createCommandSyncSession } from '../consortine/commandSession.js';
import { createOfflineTransport } from '../consortine/offlineTransport.js';
import { createInMemoryClientStore } from '../consortine/inMemoryClientStore.js';
import { commandToSyncEvent, committedEventToCommand } from '../consortine/eventMapping.js';
import { COMMAND_ENVELOPE_SCHEMA_VERSION, pickEnvelopeFields } from '../project/model/index.js';

export const ONLINE_RECONNECT_POLICY = Object.freeze({
  enabled: true, initialDelayMs: 200, maxDelayMs: 5000, factor: 2, jitter: 0.2, maxAttempts: Infinity, handshakeTimeoutMs: 5000,
});

const isPosInt = (v) => Number.isInteger(v) && v > 0;

/** The editor's command → sync event mapping: the command's own schema version when valid. */
export const editorCommandToSyncEvent = (command) =>
  commandToSyncEvent(command, { defaultSchemaVersion: isPosInt(command?.schemaVersion) ? command.schemaVersion : COMMAND_ENVELOPE_SCHEMA_VERSION });

/** The editor's committed event → command mapping: envelope fields only. */
export function editorCommittedToCommand(event) {
  const command = committedEventToCommand(event);
  return command ? pickEnvelopeFields(command) : undefined;
}

function submitFailure(err) {
  const error = { code: err?.code || 'submit_failed', message: err?.message || 'Failed to submit commands' };
  if (isPlainObject(err?.details)) error.details = structuredClone(err.details);
  return error;
}

/**
 * @param {{ projectId: string, token?: string, actor: {userId: string, clientId: string}, transport?: any,
 *   clientStore?: any, logger?: Function, onCommittedCommand?: Function }} options
 */
export function createProjectSyncSession(options = {}) {
  const { projectId, token, actor, logger, onCommittedCommand } = options;
  let lastSubmitError = null;
  const session = createCommandSyncSession({
    token,
    actor,
    projectId,
    transport: options.transport ?? createOfflineTransport(),
    store: options.clientStore ?? createInMemoryClientStore(),
    logger,
    mapCommandToSyncEvent: editorCommandToSyncEvent,
    mapCommittedToCommand: editorCommittedToCommand,
    reconnect: ONLINE_RECONNECT_POLICY,
    onCommittedCommand: (args) => (typeof onCommittedCommand === 'function' ? onCommittedCommand(structuredClone(args)) : undefined),
  });

  async function submitCommands(commands) {
    const list = (commands ?? []).filter(Boolean);
    if (list.length === 0) return { valid: true, commandIds: [] };
    try {
      const ids = await session.submitCommands(list);
      lastSubmitError = null;
      return { valid: true, commandIds: Array.isArray(ids) && ids.length > 0 ? ids : list.map((c) => c.id) };
    } catch (err) {
      const error = submitFailure(err);
      lastSubmitError = structuredClone(error);
      return { valid: false, error };
    }
  }

  return {
    start: () => session.start(),
    stop: () => session.stop(),
    submitCommands,
    async submitCommand(command) {
      const result = await submitCommands([command]);
      return result.valid ? { valid: true, commandId: result.commandIds[0] } : result;
    },
    submitEvent: (event) => session.submitEvent(event),
    syncNow: (args) => session.syncNow(args),
    flushDrafts: () => session.flushDrafts(),
    getStatus: () => session.getStatus(),
    getActor: () => session.getActor(),
    setOnlineTransport: (transport) => session.setOnlineTransport(transport),
    getLastError: () => (lastSubmitError ? structuredClone(lastSubmitError) : session.getLastError()),
    clearLastError() {
      lastSubmitError = null;
      session.clearLastError();
    },
  };
}
