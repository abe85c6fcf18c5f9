// The machinery every resource page shares: explorer actions, the delete
// guard, the page factories and stores, keyboard and zoom, tags, error
// alerts, uploads with placeholders, the handlers of pages whose files are
// uploaded before their items are made, and the touch layout.
export * from './serviceMethods.js';
export * from './moves.js';
export * from './errorAlerts.js';
export * from './deleteGuard.js';
export * from './explorerActions.js';
export * from './tags.js';
export * from './fieldOptions.js';
export * from './pageStore.js';
export * from './keyboard.js';
export * from './touch.js';
export * from './observeProjectState.js';
export { CREATE_ABORT_CODE, uploadFilesWithPendingItems } from './uploads.js';
export * from './tagHandlers.js';
export * from './pageHandlers.js';
export * from './mediaFileHandlers.js';
export * from './rootDrop.js';
