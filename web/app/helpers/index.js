// Helpers shared by the shell, the pages and the project service.
export * from './projectFileId.js';
export * from './fontFiles.js';
export * from './fileTypes.js';
export * from './concurrency.js';
export * from './uploads.js';
