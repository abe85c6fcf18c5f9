// Command session: the command-level face of the sync library. Command
// envelopes go in as sync events through a sync client; committed events come
// back out as commands, once each (a bounded set of seen ids), marked with
// whether this actor wrote them.

import { createSyncClient } from './syncClient.js';
import { createOfflineTransport } from './offlineTransport.js';
import { createInMemoryClientStore } from './inMemoryClientStore.js';
import { commandToSyncEvent, committedEventToCommand } from './eventMapping.js';
import { clone, errorMessage, isNonEmptyString, syncError } from './errors.js';

const MAX_SEEN_IDS = 5000;

function isLostConnection(err) {
  if (err?.code === 'transport_disconnected') return true;
  const text = errorMessage(err).toLowerCase();
  return ['websocket is not connected', 'transport_disconnected', 'disconnected'].some((w) => text.includes(w));
}

/** @param {any} options */
export function createCommandSyncSession(options = {}) {
  const actor = options.actor;
  if (!isNonEmptyString(actor?.userId) || !isNonEmptyString(actor?.clientId)) {
    throw syncError('createCommandSyncSession: actor.userId and actor.clientId are required');
  }
  if (!isNonEmptyString(options.projectId)) throw syncError('createCommandSyncSession: projectId is required');
  const projectId = options.projectId;
  const schemaVersion = options.schemaVersion ?? 1;
  const mapCommand = options.mapCommandToSyncEvent ?? ((command) => commandToSyncEvent(command, { defaultSchemaVersion: schemaVersion }));
  const mapCommitted = options.mapCommittedToCommand ?? committedEventToCommand;
  const swallow = options.swallowTransportDisconnect ?? true;
  const transport = options.transport ?? createOfflineTransport();
  const store = options.store ?? createInMemoryClientStore();
  const seen = new Set();
  let lastError = null;

  function remember(id) {
    if (!isNonEmptyString(id) || seen.has(id)) return;
    seen.add(id);
    while (seen.size > MAX_SEEN_IDS) seen.delete(seen.values().next().value);
  }

  async function deliver(events, sourceType) {
    for (const event of events ?? []) {
      let command;
      try {
        command = mapCommitted(clone(event));
      } catch {
        command = undefined;
      }
      if (!command) continue;
      const id = command.id ?? event?.id;
      if (seen.has(id)) continue;
      const isFromCurrentActor = command.actor?.clientId === actor.clientId && command.actor?.userId === actor.userId;
      remember(command.id);
      remember(event?.id);
      if (typeof options.onCommittedCommand !== 'function') continue;
      try {
        await options.onCommittedCommand({ command: clone(command), committedEvent: clone(event), sourceType, isFromCurrentActor });
      } catch (err) {
        lastError = { code: 'on_committed_command_failed', message: errorMessage(err) };
      }
    }
  }

  async function onEvent(clientEvent) {
    const { type, payload } = clientEvent ?? {};
    if (type === 'broadcast') await deliver([payload], 'broadcast');
    else if (type === 'sync_page') await deliver(payload?.events, 'sync_page');
    else if (type === 'rejected') lastError = { code: payload?.reason || 'validation_failed', message: 'Server rejected command', payload: clone(payload) };
    else if (type === 'not_processed') lastError = { code: payload?.reason || 'prior_item_failed', message: 'Server did not process command', payload: clone(payload) };
    else if (type === 'error') lastError = payload ? clone(payload) : { code: 'unknown_error', message: 'unknown' };
    if (typeof options.onEvent === 'function') {
      try {
        await options.onEvent(clientEvent);
      } catch {
        // the application's handler never disturbs the session
      }
    }
  }

  const client = createSyncClient({
    transport,
    store,
    token: options.token,
    clientId: actor.clientId,
    projectId,
    logger: options.logger,
    reconnect: options.reconnect ?? {},
    onEvent,
  });

  return {
    start: () => client.start(),
    stop: () => client.stop(),
    close: () => client.close(),
    async submitCommands(commands) {
      if (!Array.isArray(commands) || commands.length === 0) throw syncError('submitCommands requires at least one command');
      for (const command of commands) {
        if (!isNonEmptyString(command?.partition)) throw syncError('Command must include a partition');
      }
      const items = commands.map((command) => {
        remember(command.id);
        const event = mapCommand(clone(command));
        return { id: command.id, partition: command.partition, projectId: event?.projectId ?? command.projectId ?? projectId, ...event };
      });
      try {
        return await client.submitEvents(items);
      } catch (err) {
        if (swallow && isLostConnection(err)) {
          lastError = { code: 'transport_disconnected', message: errorMessage(err) };
          return items.map((i) => i.id);
        }
        throw err;
      }
    },
    submitEvents: (events) => client.submitEvents(clone(events)),
    submitEvent: (event) => client.submitEvent(clone(event)),
    syncNow: (args) => client.syncNow(args),
    flushDrafts: () => client.flushDrafts(),
    async setOnlineTransport(online) {
      if (typeof transport.setOnlineTransport !== 'function') throw syncError('Current transport does not support online transport swap');
      await transport.setOnlineTransport(online);
    },
    getActor: () => clone(actor),
    getStatus: () => client.getStatus(),
    getLastError: () => (lastError ? clone(lastError) : null),
    clearLastError() {
      lastError = null;
    },
  };
}
