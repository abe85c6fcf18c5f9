// Which command session a desktop project gets. Every project runs a local
// session: commands become drafts in its "project.db" and nothing leaves the
// machine. The online session and its WebSocket transport are not part of
// this build, so asking for one fails with a clear error instead of quietly
// falling back to local drafts.

import { assertRepositoryState as defaultAssertState } from '../repository/modelAdapter.js';
import { createLocalCommandSession } from '../session/commandSessions.js';

export const COLLAB_LOG_PREFIX = '[quillmere.collab.hostkit] ';
export const ONLINE_SESSION_UNAVAILABLE = 'Online collaboration sessions are not available in this version.';

/**
 * A collaboration log writing only "warn" and "error" to the console.
 * @param {Pick<Console, 'warn' | 'error'>} [sink]
 * @returns {(level: string, message: string, meta?: object) => void}
 */
export function createCollabLog(sink = console) {
  return (level, message, meta = {}) => {
    if (level === 'warn') sink.warn(COLLAB_LOG_PREFIX + message, meta);
    else if (level === 'error') sink.error(COLLAB_LOG_PREFIX + message, meta);
  };
}

/** The desktop collaboration log. */
export const collabLog = createCollabLog();

function onlineUnavailable() {
  const err = new Error(ONLINE_SESSION_UNAVAILABLE);
  err.code = 'online_session_unavailable';
  return err;
}

/**
 * @param {{ collabLog?: (level: string, message: string, meta?: object) => void, assertRepositoryState?: (state: any) => void }} [options]
 */
export function createDesktopCollabAdapter(options = {}) {
  const log = options.collabLog ?? collabLog;
  const assertState = options.assertRepositoryState ?? defaultAssertState;
  const say = (level, message, meta) => {
    try {
      log(level, message, meta);
    } catch {
      // a log sink never fails a session
    }
  };
  const nothing = async () => {};

  return {
    beforeCreateRepository: nothing,
    afterCreateRepository: nothing,
    onEnsureLocalSession: nothing,
    onSessionCleared: nothing,
    onSessionTransportUpdated: nothing,
    createTransport() {
      throw onlineUnavailable();
    },
    /**
     * @param {{ projectId: string, token?: string, userId: string, clientId: string, endpointUrl?: string, mode: string,
     *   getRepositoryByProject: (projectId: string) => Promise<any>, getStoreByProject: (projectId: string) => Promise<any> }} args
     */
    async createSessionForProject({ projectId, token, userId, clientId, endpointUrl, mode, getRepositoryByProject, getStoreByProject }) {
      say('info', 'create session requested', { projectId, endpointUrl: endpointUrl ?? null, mode, hasToken: Boolean(token), userId, clientId });
      const repository = await getRepositoryByProject(projectId);
      assertState(repository.getState());
      const store = await getStoreByProject(projectId);
      if (mode !== 'local' || endpointUrl) throw onlineUnavailable();
      const session = createLocalCommandSession({
        actor: { userId, clientId },
        clientStore: store,
        logger: (event) => say('debug', 'local-session', event),
      });
      await session.start();
      say('info', 'local-only session started', { projectId, mode });
      return session;
    },
  };
}
