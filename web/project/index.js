// Public names of the project area that the editor's pages and start-up use:
// the desktop projectService factory, SQLite busy handling, compatibility
// messages and the remote-change matcher. Pages reach everything else through
// projectService.
export { createDesktopProjectService, createDesktopProjectAdapters } from './desktop/projectAdapters.js';
export { createProjectService } from './service/projectService.js';
export { isSqliteBusyError, SQLITE_BUSY_TIMEOUT_MS, withSqliteBusyRetry } from './store/projectStore.js';
export { getProjectCompatibilityMessage, getProjectOpenErrorMessage, isProjectCompatibilityError } from './metadata/compatibility.js';
export { createCollabTargetMatcher, subscribeCollabRemoteEvents } from './session/commandSessions.js';
export { cropSquareImage, readImageDimensions, validateImageMinSize, validateSquareImage } from './media/images.js';
