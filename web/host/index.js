// Host adapters, the ground floor of the front end: the shared SQL
// connection, path joins, the busy retry of SQLite statements, the host
// commands, the application's key-value store and the file picker.
export * from './sharedSqlConnection.js';
export * from './paths.js';
export * from './sqliteBusyRetry.js';
export * from './hostCommands.js';
export * from './keyValueStore.js';
export * from './filePicker.js';
