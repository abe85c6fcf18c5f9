// Services of the editor shell: appService and its desktop factory, the user
// configuration, the projects list, the audio player, the dialogue queue, the
// updater and the quit confirmation.
export * from './appService.js';
export * from './desktopAppService.js';
export * from './userConfigStore.js';
export * from './projectsList.js';
export * from './filePicking.js';
export * from './audioService.js';
export * from './dialogueQueue.js';
export * from './updaterService.js';
export * from './quitConfirmation.js';
