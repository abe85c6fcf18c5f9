// Helpers of the shell and its pages (file ids, font types, upload item data
// and the worker pool live below it and are passed on here).
export * from '../../project/files/projectFileId.js';
export * from '../../project/media/fontFiles.js';
export * from './fileTypes.js';
export * from '../../host/concurrency.js';
export * from '../../project/files/uploadItems.js';
