// Which command session a desktop project gets. Every project runs a local
// session: commands become drafts in its "project.db" and nothing leaves the
// machine. An online session (asked for with an identity, and an endpoint
// for its WebSocket transport) keeps the log in step with a sync server and
// applies other authors' commands only when this build understands them; the
// first it cannot apply is stored as the project's "projectorGap", which
// stops further projections and keeps the project from opening again.
// Nothing in the editor asks for one. Without the online pieces (handed in
// by the service parts) asking fails with a clear error.

import { COMMAND_ENVELOPE_SCHEMA_VERSION } from '../model/index.js';
import { assertRepositoryState as defaultAssertState, projectCommandIntoRepository } from '../repository/modelAdapter.js';
import { createLocalCommandSession } from '../session/commandSessions.js';
import { redactEndpointUrl } from '../../consortine/browserWebSocketTransport.js';

export const COLLAB_LOG_PREFIX = '[quillmere.collab.hostkit] ';
export const ONLINE_SESSION_UNAVAILABLE = 'Online collaboration sessions are not available in this version.';
export const HOSTKIT_TRANSPORT_LABEL = 'quillmere.collab.hostkit.transport';
const GAP_KEY = 'projectorGap';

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
 * @param {{ collabLog?: (level: string, message: string, meta?: object) => void, assertRepositoryState?: (state: any) => void,
 *   online?: { createProjectSyncSession: Function, createRemoteProjectionPolicy: Function, createCollabWebSocketTransport: Function } | null }} [options]
 *   `online`: the pieces of an online session (web/collab); without them only local sessions exist.
 */
export function createDesktopCollabAdapter(options = {}) {
  const log = options.collabLog ?? collabLog;
  const assertState = options.assertRepositoryState ?? defaultAssertState;
  const online = options.online ?? null;
  const say = (level, message, meta) => {
    try {
      log(level, message, meta);
    } catch {
      // a log sink never fails a session
    }
  };
  const nothing = async () => {};

  function createTransport({ endpointUrl } = {}) {
    if (!online) throw onlineUnavailable();
    return online.createCollabWebSocketTransport({ url: endpointUrl, label: HOSTKIT_TRANSPORT_LABEL });
  }

  // Committed commands arrive one at a time, in order (the sync client
  // handles one server message at a time), so a gap written here precedes
  // the handling of every later command.
  function committedCommandHandler({ projectId, repository, store, policy }) {
    return async ({ command, committedEvent, sourceType, isFromCurrentActor }) => {
      const resolved = policy.resolveCommittedCommand({ command, committedEvent, sourceType, isFromCurrentActor });
      if (resolved.projectionGap) await store.app.set(GAP_KEY, resolved.projectionGap);
      if (isFromCurrentActor || resolved.projectionStatus !== 'applied') return;
      try {
        await projectCommandIntoRepository({ repository, command, projectId });
      } catch (err) {
        // A command the repository refuses is a gap like an incompatible one:
        // applying later commands over the lost one would build a state no
        // author made.
        const gap = policy.recordProjectionFailure({ command, committedEvent, sourceType, error: err });
        await store.app.set(GAP_KEY, gap);
        say('warn', 'remote command projection failed', {
          projectId, sourceType, commandType: command?.type, commandId: command?.id, committedId: committedEvent?.committedId,
          error: err?.message || 'projection failed',
        });
        return;
      }
      await store.app.remove(GAP_KEY);
    };
  }

  async function createOnlineSession({ projectId, token, userId, clientId, endpointUrl, repository, store }) {
    if (!online) throw onlineUnavailable();
    const policy = online.createRemoteProjectionPolicy({ supportedSchemaVersion: COMMAND_ENVELOPE_SCHEMA_VERSION });
    const session = online.createProjectSyncSession({
      projectId,
      token,
      actor: { userId, clientId },
      clientStore: store,
      logger: (record) => say('debug', 'sync-client', record),
      onCommittedCommand: committedCommandHandler({ projectId, repository, store, policy }),
    });
    await session.start();
    say('info', 'session started', { projectId });
    if (endpointUrl) {
      const shownUrl = redactEndpointUrl(endpointUrl);
      say('info', 'attaching websocket transport', { projectId, endpointUrl: shownUrl });
      const transport = createTransport({ endpointUrl });
      try {
        await session.setOnlineTransport(transport);
        say('info', 'websocket transport attached', { projectId, endpointUrl: shownUrl });
      } catch (err) {
        // The server is not reachable yet. Starting again hands the failed
        // connect to the sync client, whose reconnect loop keeps trying; the
        // commands meanwhile stay local drafts.
        say('warn', 'websocket transport not reachable; reconnecting', { projectId, endpointUrl: shownUrl, error: err?.message });
        await session.stop();
        await session.start().catch(() => {});
      }
    }
    return session;
  }

  return {
    beforeCreateRepository: nothing,
    afterCreateRepository: nothing,
    onEnsureLocalSession: nothing,
    onSessionCleared: nothing,
    onSessionTransportUpdated: nothing,
    createTransport,
    /**
     * @param {{ projectId: string, token?: string, userId: string, clientId: string, endpointUrl?: string, mode: string,
     *   getRepositoryByProject: (projectId: string) => Promise<any>, getStoreByProject: (projectId: string) => Promise<any> }} args
     */
    async createSessionForProject({ projectId, token, userId, clientId, endpointUrl, mode, getRepositoryByProject, getStoreByProject }) {
      say('info', 'create session requested', {
        projectId, endpointUrl: endpointUrl ? redactEndpointUrl(endpointUrl) : null, mode, hasToken: Boolean(token), userId, clientId,
      });
      const repository = await getRepositoryByProject(projectId);
      assertState(repository.getState());
      const store = await getStoreByProject(projectId);
      if (mode !== 'local' || endpointUrl) return createOnlineSession({ projectId, token, userId, clientId, endpointUrl, repository, store });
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
