// Command sessions: the local-only session every project uses (commands
// become drafts in "project.db"), the manager that keeps one session per
// project, and the matcher pages use to listen for remote changes.

import { isPlainObject } from '../../values/values.js';
import { filter, tap } from 'rxjs';
import { commandToSyncEvent } from '../../consortine/eventMapping.js';
import { redactEndpointUrl } from '../../consortine/browserWebSocketTransport.js';
import { scenePartition, storyScenePartition } from '../repository/partitions.js';
import { generateId } from '../model/index.js';
import { createCommandApi } from '../commands/index.js';

const present = (v) => v !== null && v !== undefined;

function createdAtOf(...candidates) {
  for (const c of candidates) {
    if (!present(c)) continue;
    const n = Number(c);
    return Number.isFinite(n) ? n : Date.now();
  }
  return Date.now();
}

/** The draft a local session writes for a command. */
export function commandToLocalDraft(command) {
  const event = commandToSyncEvent(command, { defaultSchemaVersion: 1 });
  return {
    id: command.id,
    partition: event.partition ?? command.partition,
    projectId: event.projectId ?? command.projectId,
    ...event,
    createdAt: createdAtOf(event.createdAt, command.clientTs, command?.meta?.clientTs),
  };
}

/**
 * @param {{ actor: {userId: string, clientId: string}, clientStore: any, logger?: (record: object) => void }} options
 */
export function createLocalCommandSession({ actor, clientStore, logger = () => {} }) {
  let phase = 'idle';
  let lastError = null;
  const log = (record) => {
    try {
      logger(record);
    } catch {
      // logging never fails a submit
    }
  };

  async function write(commands) {
    const list = (commands ?? []).filter(Boolean);
    if (list.length === 0) return { valid: true, commandIds: [] };
    try {
      const drafts = list.map(commandToLocalDraft);
      if (drafts.length === 1) await clientStore.insertDraft(drafts[0]);
      else await clientStore.insertDrafts(drafts);
      phase = 'ready';
      lastError = null;
      return { valid: true, commandIds: list.map((c) => c.id) };
    } catch (err) {
      const error = { code: err?.code ?? 'submit_failed', message: err?.message || 'Failed to persist local draft' };
      lastError = { ...error };
      log({ event: 'local_submit_failed', error });
      return { valid: false, error };
    }
  }

  return {
    async start() {
      phase = 'ready';
      log({ event: 'local_session_started' });
    },
    async stop() {
      phase = 'stopped';
      log({ event: 'local_session_stopped' });
    },
    async submitCommand(command) {
      const result = await write([command]);
      return result.valid ? { valid: true, commandId: result.commandIds[0] } : result;
    },
    submitCommands: (commands) => write(commands),
    async submitEvent(event) {
      const copy = structuredClone(event);
      copy.createdAt = createdAtOf(copy.createdAt, copy.clientTs, copy?.meta?.clientTs);
      await clientStore.insertDraft(copy);
      phase = 'ready';
    },
    async syncNow() {},
    async flushDrafts() {},
    getStatus: () => ({ phase, transportState: 'offline' }),
    getLastError: () => (lastError ? { ...lastError } : null),
    clearLastError() {
      lastError = null;
    },
    getActor: () => ({ ...actor }),
    setOnlineTransport() {
      log({ event: 'local_transport_attach_ignored' });
    },
  };
}

/** A predicate over remote-change payloads for the given target prefixes. */
export function createCollabTargetMatcher(prefixes) {
  const list = (Array.isArray(prefixes) ? prefixes : [prefixes]).filter(Boolean);
  return (payload) => {
    if (payload?.eventType === 'project.create') return true;
    const target = payload?.target;
    if (typeof target !== 'string' || !target) return false;
    return list.some((p) => target === p || target.startsWith(`${p}.`));
  };
}

/** The action bus filtered to remote changes that `matches` accepts. */
export function subscribeCollabRemoteEvents({ deps, refresh, matches = () => true }) {
  return deps.subject.pipe(
    filter((action) => action?.action === 'collab.remote.event' && matches(action.payload)),
    tap((action) => refresh(deps, action.payload)),
  );
}

/**
 * Keeps one command session per project; `commandApi` holds the command
 * operations, submitted through the project's session.
 * @param {{ getCurrentProjectId?: () => string | undefined, router?: { getPayload?: () => any },
 *   idGenerator?: () => string, now?: () => number, getCurrentRepository?: () => Promise<any>, getCachedRepository?: () => any,
 *   createSessionForProject: (args: object) => any, createTransport?: (args: {endpointUrl: string}) => any,
 *   onEnsureLocalSession?: Function, onSessionCleared?: Function, onSessionTransportUpdated?: Function,
 *   collabLog?: (level: string, message: string, data?: object) => void }} deps
 */
export function createCollabSessionManager(deps) {
  const newId = deps.idGenerator ?? generateId;
  const log = (level, message, data) => {
    try {
      deps.collabLog?.(level, message, data);
    } catch {
      // logging never fails the manager
    }
  };
  const sessions = new Map();
  const modes = new Map();
  const actors = new Map();
  const currentProjectId = () => {
    if (typeof deps.getCurrentProjectId === 'function') return deps.getCurrentProjectId();
    const payload = typeof deps.router?.getPayload === 'function' ? deps.router.getPayload() : undefined;
    const p = payload !== null && typeof payload === 'object' ? payload.p : undefined;
    return typeof p === 'string' && p.length > 0 ? p : undefined;
  };

  function getOrCreateLocalActor(projectId) {
    if (!actors.has(projectId)) actors.set(projectId, { userId: `local-${projectId}`, clientId: `local-${newId()}` });
    return { ...actors.get(projectId) };
  }
  function clear(projectId, reason) {
    sessions.delete(projectId);
    modes.delete(projectId);
    deps.onSessionCleared?.({ projectId, reason });
  }

  const manager = {
    getCurrentProjectId: currentProjectId,
    storyBasePartitionFor: () => 'm',
    storyScenePartitionFor: (_projectId, sceneId) => storyScenePartition(sceneId),
    scenePartitionFor: (_projectId, sceneId) => scenePartition(sceneId),
    resourceTypePartitionFor: () => 'm',
    getOrCreateLocalActor,
    async ensureCommandSessionForProject(projectId) {
      if (sessions.has(projectId)) return sessions.get(projectId);
      const actor = getOrCreateLocalActor(projectId);
      await deps.onEnsureLocalSession?.({ projectId, actor });
      const session = await deps.createSessionForProject({
        projectId,
        token: `user:${actor.userId}:client:${actor.clientId}`,
        userId: actor.userId,
        clientId: actor.clientId,
        mode: 'local',
      });
      sessions.set(projectId, session);
      modes.set(projectId, 'local');
      return session;
    },
    async createCollabSession({ token, userId, clientId = newId(), endpointUrl } = {}) {
      const projectId = currentProjectId();
      if (!projectId) throw new Error('No project selected (missing ?p= in URL)');
      log('info', 'createCollabSession called', {
        currentProjectId: projectId, endpointUrl: endpointUrl ? redactEndpointUrl(endpointUrl) : null, hasToken: Boolean(token), userId, clientId,
      });
      if (sessions.has(projectId)) {
        const existing = sessions.get(projectId);
        const existingMode = modes.get(projectId);
        log('info', 'existing session found', { currentProjectId: projectId, existingMode });
        if (token && userId && existingMode === 'local') {
          await existing.stop();
          clear(projectId, 'replaced_local');
          log('info', 'replaced local session with explicit identity');
        } else {
          if (endpointUrl) {
            await existing.setOnlineTransport(deps.createTransport({ endpointUrl }));
            deps.onSessionTransportUpdated?.({ projectId, endpointUrl });
            log('info', 'updated existing session transport');
          }
          return existing;
        }
      }
      const session = await deps.createSessionForProject({ projectId, token, userId, clientId, endpointUrl, mode: 'explicit' });
      sessions.set(projectId, session);
      modes.set(projectId, 'explicit');
      return session;
    },
    getCollabSession: (projectId = currentProjectId()) => sessions.get(projectId) ?? null,
    getCollabSessionMode: (projectId = currentProjectId()) => modes.get(projectId) ?? null,
    async stopCollabSession(projectId = currentProjectId()) {
      if (!projectId || !sessions.has(projectId)) return;
      await sessions.get(projectId).stop();
      clear(projectId, 'stopped');
      log('info', 'session stopped', { projectId });
    },
    async submitCommand(command) {
      const session = sessions.get(currentProjectId());
      if (!session) throw new Error('Collaboration session not initialized. Call createCollabSession() first.');
      return session.submitCommand(command);
    },
  };
  manager.commandApi = createCommandApi({
    idGenerator: deps.idGenerator,
    now: deps.now,
    getCurrentProjectId: currentProjectId,
    getCurrentRepository: () => deps.getCurrentRepository(),
    getCachedRepository: () => deps.getCachedRepository(),
    ensureCommandSessionForProject: manager.ensureCommandSessionForProject,
    getOrCreateLocalActor,
    storyBasePartitionFor: manager.storyBasePartitionFor,
    storyScenePartitionFor: manager.storyScenePartitionFor,
    scenePartitionFor: manager.scenePartitionFor,
    resourceTypePartitionFor: manager.resourceTypePartitionFor,
    logger: deps.logger,
  });
  return manager;
}


