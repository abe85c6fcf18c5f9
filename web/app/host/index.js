// Host adapters of the editor shell: the shared SQL connection, path joins
// and the busy retry of SQLite statements.
export * from './sharedSqlConnection.js';
export * from './paths.js';
export * from './sqliteBusyRetry.js';
