// Public names of project metadata: compatibility checks and open-error texts,
// "projectInfo" and "versions".
export * from './compatibility.js';
export * from './projectInfo.js';
export * from './versions.js';
export { withKeyLock } from './keyLock.js';
