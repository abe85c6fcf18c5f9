// Public names of the project store over the host's SQL bridge.

export * from './projectStore.js';
export { SQL_BYTES_TAG, toBridgeValue } from '../../host/sharedSqlConnection.js';
