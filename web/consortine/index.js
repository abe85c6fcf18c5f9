// Public names of the sync library: client stores, materialized views, the
// sync client, the command session and the offline transport.

export { createCommandSyncSession } from './commandSession.js';
export { HISTORY_PAGE_SIZE, commandToSyncEvent, committedEventToCommand, committedIdOf, iterateHistoryPages, toRepositoryEvent } from './eventMapping.js';
export { createInMemoryClientStore } from './inMemoryClientStore.js';
export { CLIENT_STORE_SCHEMA_VERSION, createLibsqlClientStore } from './libsqlClientStore.js';
export { createMaterializedViewRuntime, normalizeMaterializedViewDefinitions } from './materializedViews.js';
export { createOfflineTransport } from './offlineTransport.js';
export { committedComparisonKey, decodePayload, encodePayload } from './records.js';
export { PROTOCOL_VERSION, createSyncClient, normalizeReconnectPolicy, reconnectDelayMs } from './syncClient.js';
