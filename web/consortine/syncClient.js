// Sync client: connects one project's client store to a sync server through
// a transport. Drafts are written locally first, then sent in batches (at most
// one batch awaiting its result, none while a sync is in flight); committed
// events from the server go into the store. Server messages are handled one at
// a time on one promise chain, flushes one at a time on another. Failures of
// the server or transport never throw from the message handler: they end in
// the disconnect handling (and the reconnect loop when the policy allows).

import { clone, errorMessage, isNonEmptyString, isPlainObject, isPositiveInteger, syncError } from './errors.js';

export const PROTOCOL_VERSION = '1.0';
const SYNC_LIMIT = 500;
const MAX_LOCAL_REJECTIONS = 100;
// As long as a random UUID, the usual message id.
const PREVIEW_MSG_ID = 'batch-preview'.padEnd(36, '-');
const encoder = new TextEncoder();

function randomId() {
  return globalThis.crypto.randomUUID();
}

function finiteAtLeast(value, min, fallback) {
  return Number.isFinite(value) && value >= min ? value : fallback;
}

export function normalizeReconnectPolicy(policy = {}) {
  const p = isPlainObject(policy) ? policy : {};
  const maxAttempts = p.maxAttempts === undefined || p.maxAttempts === null || p.maxAttempts === Infinity ? Infinity : p.maxAttempts;
  return {
    enabled: p.enabled === true,
    initialDelayMs: finiteAtLeast(p.initialDelayMs, 0, 250),
    maxDelayMs: finiteAtLeast(p.maxDelayMs, 0, 5000),
    factor: finiteAtLeast(p.factor, 1, 2),
    jitter: Number.isFinite(p.jitter) && p.jitter >= 0 && p.jitter <= 1 ? p.jitter : 0.2,
    maxAttempts: Number.isFinite(maxAttempts) && maxAttempts >= 0 ? maxAttempts : Infinity,
    handshakeTimeoutMs: Number.isFinite(p.handshakeTimeoutMs) && p.handshakeTimeoutMs > 0 ? p.handshakeTimeoutMs : 5000,
  };
}

/** Delay before reconnect attempt n+1 (n failed attempts so far). */
export function reconnectDelayMs(policy, n, random = Math.random) {
  if (n === 0) return 0;
  const d = Math.min(policy.maxDelayMs, policy.initialDelayMs * policy.factor ** (n - 1));
  const offset = (random() * 2 - 1) * d * policy.jitter;
  return Math.max(0, Math.round(d + offset));
}

// Server messages are data: only their own fields are read.
function own(value, key) {
  return value !== null && typeof value === 'object' && Object.hasOwn(value, key) ? value[key] : undefined;
}

function looksDisconnected(err, words) {
  if (err?.code === 'transport_disconnected') return true;
  const text = errorMessage(err).toLowerCase();
  return words.some((w) => text.includes(w));
}

/**
 * @param {{ transport: any, store: any, token?: string, clientId?: string, projectId: string,
 *   now?: () => number, uuid?: () => string, msgId?: () => string, validateLocalEvent?: Function,
 *   onEvent?: Function, logger?: Function, reconnect?: object, submitBatch?: {maxEvents?: number, maxBytes?: number},
 *   sleep?: (ms: number) => Promise<void>, random?: () => number }} options
 */
export function createSyncClient(options) {
  const { transport, store, token, clientId } = options ?? {};
  if (!isNonEmptyString(options?.projectId)) throw syncError('createSyncClient requires projectId');
  const projectId = options.projectId;
  const now = options.now ?? (() => Date.now());
  const uuid = options.uuid ?? randomId;
  const newMsgId = options.msgId ?? randomId;
  const sleep = options.sleep ?? ((ms) => new Promise((r) => setTimeout(r, ms)));
  const random = options.random ?? Math.random;
  const policy = normalizeReconnectPolicy(options.reconnect);
  const maxEvents = isPositiveInteger(options.submitBatch?.maxEvents) ? options.submitBatch.maxEvents : 50;
  const maxBytes = isPositiveInteger(options.submitBatch?.maxBytes) ? options.submitBatch.maxBytes : 65536;

  const state = {
    started: false,
    stopped: false,
    closed: false,
    connected: false,
    syncInFlight: false,
    reconnectInFlight: false,
    reconnectAttempts: 0,
    connectedServerLastCommittedId: null,
    batchInFlight: null,
    lastError: null,
    // Set by "auth_failed" and "protocolVersion_unsupported": no reconnect
    // until the client is started again, whatever fails after them.
    endedForGood: false,
  };
  let handshakeWaiters = [];
  const localRejections = new Map();
  let sequence = 0;
  let unsubscribe = null;
  let messageChain = Promise.resolve();
  let flushChain = Promise.resolve();

  function log(event, fields = {}) {
    if (typeof options.logger !== 'function') return;
    try {
      options.logger({ component: 'sync_client', event, ...fields });
    } catch {
      // a throwing logger is ignored
    }
  }
  // Awaited on the message chain, so that a later server message is handled
  // only after the application has dealt with the events of this one.
  async function emit(type, payload) {
    if (typeof options.onEvent !== 'function') return;
    try {
      await options.onEvent({ type, payload });
    } catch {
      // a throwing callback never disturbs the client
    }
  }
  function assertNotClosed() {
    if (state.closed) throw syncError('sync client is closed', 'sync_client_closed');
  }
  function message(type, payload, msgId = newMsgId(), timestamp = now()) {
    return { type, protocolVersion: PROTOCOL_VERSION, timestamp, msgId, payload };
  }
  function byteLength(value) {
    return encoder.encode(JSON.stringify(value)).length;
  }

  function toWireEvent(draft) {
    return {
      id: draft.id,
      partition: draft.partition,
      projectId: draft.projectId ?? projectId,
      userId: draft.userId,
      type: draft.type,
      schemaVersion: draft.schemaVersion,
      payload: draft.payload,
      meta: { clientId, clientTs: draft.clientTs },
    };
  }
  // The size of the "submit_events" message that would carry `events`. A
  // batch is measured with the message id and time it is then sent with: a
  // shorter stand-in id would let the sent message outgrow the limit.
  function batchBytes(events, msgId = PREVIEW_MSG_ID, timestamp = now()) {
    return byteLength(message('submit_events', { events }, msgId, timestamp));
  }

  function rejectWaiters(reason) {
    const waiters = handshakeWaiters;
    handshakeWaiters = [];
    for (const w of waiters) w.reject(new Error(reason));
  }

  async function safeDisconnect() {
    try {
      await transport.disconnect();
    } catch {
      // ignored
    }
  }

  async function handleDisconnect({ code, message: text, reconnect, report = true }) {
    state.connected = false;
    state.syncInFlight = false;
    state.connectedServerLastCommittedId = null;
    state.batchInFlight = null;
    rejectWaiters(text);
    await safeDisconnect();
    if (report) {
      state.lastError = { code, message: text };
      emit('error', { code, message: text, details: {} });
    }
    if (reconnect) runReconnectLoop(code);
  }

  function waitForConnected(timeoutMs) {
    return new Promise((resolve, reject) => {
      let timer;
      const waiter = {
        resolve: () => {
          clearTimeout(timer);
          resolve();
        },
        reject: (err) => {
          clearTimeout(timer);
          reject(err);
        },
      };
      handshakeWaiters.push(waiter);
      timer = setTimeout(() => {
        handshakeWaiters = handshakeWaiters.filter((w) => w !== waiter);
        reject(new Error('connected timeout'));
      }, timeoutMs);
    });
  }

  async function sendConnect() {
    const msg = message('connect', { token, clientId, projectId });
    await transport.send(msg);
    log('connect_sent', { msgId: msg.msgId });
  }

  function runReconnectLoop(trigger) {
    if (!policy.enabled || state.reconnectInFlight || !state.started || state.stopped || state.endedForGood) return;
    state.reconnectInFlight = true;
    (async () => {
      try {
        while (state.started && !state.stopped && !state.connected && !state.endedForGood) {
          if (state.reconnectAttempts >= policy.maxAttempts) {
            const payload = { code: 'reconnect_exhausted', message: 'Reconnect attempts exhausted', details: { attempts: state.reconnectAttempts } };
            state.lastError = { code: payload.code, message: payload.message };
            emit('error', payload);
            return;
          }
          const delayMs = reconnectDelayMs(policy, state.reconnectAttempts, random);
          if (delayMs > 0) {
            emit('reconnect_scheduled', { attempt: state.reconnectAttempts + 1, delayMs, trigger });
            await sleep(delayMs);
          }
          if (!state.started || state.stopped || state.connected || state.endedForGood) return;
          try {
            await transport.connect();
            ensureHandler();
            const waiting = waitForConnected(policy.handshakeTimeoutMs);
            waiting.catch(() => {});
            await sendConnect();
            await waiting;
            state.reconnectAttempts = 0;
            return;
          } catch (err) {
            state.reconnectAttempts += 1;
            log('reconnect_attempt_failed', { attempt: state.reconnectAttempts, trigger, message: errorMessage(err) });
            await safeDisconnect();
          }
        }
      } finally {
        state.reconnectInFlight = false;
      }
    })();
  }

  function ensureHandler() {
    if (unsubscribe) return;
    const off = transport.onMessage((msg) => {
      messageChain = messageChain.then(() => handleMessage(msg)).catch(() => {});
    });
    unsubscribe = typeof off === 'function' ? off : () => {};
  }

  async function requestSync(sinceCommittedId) {
    if (state.stopped) return;
    state.syncInFlight = true;
    try {
      const since = Number.isFinite(sinceCommittedId) ? sinceCommittedId : await store.loadCursor();
      const msg = message('sync', { projectId, sinceCommittedId: since, limit: SYNC_LIMIT });
      await transport.send(msg);
      log('sync_requested', { projectId, sinceCommittedId: since, msgId: msg.msgId });
    } catch (err) {
      state.syncInFlight = false;
      throw err;
    }
  }

  async function dispatch(msg) {
    const payload = own(msg, 'payload');
    switch (own(msg, 'type')) {
      case 'connected': {
        state.connected = true;
        state.reconnectAttempts = 0;
        state.lastError = null;
        const last = own(payload, 'projectLastCommittedId');
        state.connectedServerLastCommittedId = typeof last === 'number' && Number.isFinite(last) ? Math.max(0, Math.floor(last)) : null;
        const waiters = handshakeWaiters;
        handshakeWaiters = [];
        waiters.forEach((w) => w.resolve());
        log('connected', { clientId: own(payload, 'clientId'), projectId: own(payload, 'projectId'), projectLastCommittedId: own(payload, 'projectLastCommittedId'), msgId: own(msg, 'msgId') });
        await emit('connected', payload);
        await requestSync();
        return;
      }
      case 'sync_response': {
        const events = Array.isArray(own(payload, 'events')) ? payload.events : [];
        await store.applyCommittedBatch({ events, nextCursor: own(payload, 'nextSinceCommittedId') });
        await emit('sync_page', payload);
        log('sync_page_applied', {
          eventCount: events.length,
          nextSinceCommittedId: own(payload, 'nextSinceCommittedId'),
          hasMore: own(payload, 'hasMore'),
          syncToCommittedId: own(payload, 'syncToCommittedId'),
          msgId: own(msg, 'msgId'),
        });
        if (own(payload, 'hasMore') === true) {
          await requestSync(own(payload, 'nextSinceCommittedId'));
          return;
        }
        state.syncInFlight = false;
        await emit('synced', { cursor: own(payload, 'nextSinceCommittedId') });
        log('synced', { cursor: own(payload, 'nextSinceCommittedId'), msgId: own(msg, 'msgId') });
        scheduleFlush();
        return;
      }
      case 'submit_events_result': {
        if (state.batchInFlight && own(msg, 'msgId') !== state.batchInFlight.msgId) {
          log('submit_result_msgid_mismatch', { expectedMsgId: state.batchInFlight.msgId, actualMsgId: own(msg, 'msgId') });
        }
        const results = Array.isArray(own(payload, 'results')) ? payload.results : [];
        for (const result of results) {
          await store.applySubmitResult({ result });
          if (own(result, 'status') === 'committed') {
            log('submit_committed', { id: own(result, 'id'), committedId: own(result, 'committedId'), msgId: own(msg, 'msgId') });
            await emit('committed', result);
          } else if (own(result, 'status') === 'rejected') {
            log('submit_rejected', { id: own(result, 'id'), reason: own(result, 'reason'), msgId: own(msg, 'msgId') });
            await emit('rejected', result);
          } else if (own(result, 'status') === 'not_processed') {
            log('submit_not_processed', { id: own(result, 'id'), reason: own(result, 'reason'), blockedById: own(result, 'blockedById'), msgId: own(msg, 'msgId') });
            await emit('not_processed', result);
          }
        }
        state.batchInFlight = null;
        scheduleFlush();
        return;
      }
      case 'event_broadcast': {
        await store.applyCommittedBatch({ events: [payload] });
        log('broadcast_applied', { id: own(payload, 'id'), committedId: own(payload, 'committedId'), msgId: own(msg, 'msgId') });
        await emit('broadcast', payload);
        return;
      }
      case 'error': {
        const err = isPlainObject(payload) ? payload : { code: 'unknown_error', message: 'Unknown server error', details: {} };
        state.lastError = clone(err);
        log('error_received', { code: own(err, 'code'), msgId: own(msg, 'msgId') });
        if (['auth_failed', 'protocolVersion_unsupported', 'server_error'].includes(own(err, 'code'))) {
          if (own(err, 'code') !== 'server_error') state.endedForGood = true;
          await handleDisconnect({
            code: own(err, 'code'),
            message: own(err, 'message') || 'server error',
            reconnect: own(err, 'code') === 'server_error' && policy.enabled,
            report: false,
          });
          log('transport_disconnected', { code: own(err, 'code'), msgId: own(msg, 'msgId') });
          return;
        }
        await emit('error', err);
        return;
      }
      default:
        await emit('unknown_message', msg);
    }
  }

  async function handleMessage(msg) {
    if (!isPlainObject(msg) || typeof own(msg, 'type') !== 'string') {
      await emit('error', { code: 'bad_server_message', message: 'Server message envelope is invalid', details: {} });
      return;
    }
    if (own(msg, 'msgId') !== undefined && typeof own(msg, 'msgId') !== 'string') {
      await emit('error', { code: 'bad_server_message', message: 'Server message msgId must be a string', details: {} });
      return;
    }
    log('message_received', { messageType: own(msg, 'type'), msgId: own(msg, 'msgId') });
    try {
      await dispatch(msg);
    } catch (err) {
      log('handler_error', { message: errorMessage(err) });
      await handleDisconnect({
        code: 'client_runtime_error',
        message: err?.message || 'Unexpected client runtime error',
        reconnect: policy.enabled,
      });
    }
  }

  async function flushOnce() {
    while (state.connected && !state.syncInFlight && !state.stopped && !state.batchInFlight) {
      const drafts = await store.listDraftsOrdered();
      log('flush_drafts', { draftCount: drafts.length });
      if (drafts.length === 0) return;
      const batch = [];
      const ids = [];
      const msgId = newMsgId();
      const timestamp = now();
      for (const draft of drafts) {
        const wire = toWireEvent(draft);
        if (batch.length + 1 > maxEvents || batchBytes([...batch, wire], msgId, timestamp) > maxBytes) break;
        batch.push(wire);
        ids.push(draft.id);
      }
      if (batch.length === 0) {
        const draft = drafts[0];
        const actualBytes = batchBytes([toWireEvent(draft)]);
        const errorText = `Draft ${draft.id} exceeds submitBatch.maxBytes`;
        const result = { id: draft.id, status: 'rejected', reason: 'validation_failed', errors: [{ message: errorText }], created: now() };
        await store.applySubmitResult({ result });
        sequence += 1;
        const details = { id: draft.id, maxBytes, actualBytes };
        localRejections.set(draft.id, { sequence, error: { code: 'submit_batch_too_large', message: errorText, details }, result });
        while (localRejections.size > MAX_LOCAL_REJECTIONS) localRejections.delete(localRejections.keys().next().value);
        state.lastError = { code: 'submit_batch_too_large', message: errorText, details };
        log('submit_rejected_local', { id: draft.id, code: 'submit_batch_too_large', reason: 'validation_failed' });
        emit('error', { code: 'submit_batch_too_large', message: errorText, details });
        emit('rejected', result);
        continue;
      }
      // The connection may have ended while the drafts were read.
      if (!state.connected || state.stopped) return;
      const msg = message('submit_events', { events: batch }, msgId, timestamp);
      state.batchInFlight = { msgId: msg.msgId, draftIds: ids };
      try {
        await transport.send(msg);
        const fields = { draftIds: ids, batchSize: ids.length, msgId: msg.msgId };
        log('submit_sent', ids.length === 1 ? { id: ids[0], ...fields } : fields);
      } catch (err) {
        state.batchInFlight = null;
        const lost = looksDisconnected(err, ['disconnected', 'not connected', 'websocket is not connected']);
        await handleDisconnect({
          code: lost ? 'transport_disconnected' : 'transport_send_failed',
          message: errorMessage(err),
          reconnect: policy.enabled,
        });
      }
      return;
    }
  }

  function scheduleFlush() {
    const run = flushChain.then(flushOnce, flushOnce);
    flushChain = run.catch(() => {});
    return run;
  }

  function normalizeItem(item) {
    const nested = isPlainObject(item?.event) ? item.event : {};
    const out = { ...item };
    delete out.event;
    if (out.type === undefined && nested.type !== undefined) out.type = nested.type;
    if (out.payload === undefined && nested.payload !== undefined) out.payload = nested.payload;
    if (out.schemaVersion === undefined && nested.schemaVersion !== undefined) out.schemaVersion = nested.schemaVersion;
    if (out.id === undefined) out.id = uuid();
    if (out.projectId === undefined) out.projectId = projectId;
    if (out.clientTs === undefined) out.clientTs = Number.isFinite(item?.meta?.clientTs) ? item.meta.clientTs : now();
    out.createdAt = now();
    return out;
  }

  const client = {
    async start() {
      assertNotClosed();
      if (state.started) return;
      state.started = true;
      state.stopped = false;
      state.endedForGood = false;
      try {
        await store.init();
        await transport.connect();
        log('transport_connected');
        ensureHandler();
        await sendConnect();
      } catch (err) {
        await handleDisconnect({ code: 'transport_connect_failed', message: errorMessage(err), reconnect: policy.enabled });
        if (!policy.enabled) {
          state.started = false;
          if (unsubscribe) {
            unsubscribe();
            unsubscribe = null;
          }
        }
        throw err;
      }
    },

    async stop() {
      if (!state.started) return;
      state.stopped = true;
      if (unsubscribe) {
        unsubscribe();
        unsubscribe = null;
      }
      await safeDisconnect();
      state.connected = false;
      state.connectedServerLastCommittedId = null;
      state.batchInFlight = null;
      state.syncInFlight = false;
      state.reconnectAttempts = 0;
      rejectWaiters('stopped');
      state.started = false;
      log('stopped');
    },

    async close() {
      if (state.closed) return;
      state.closed = true;
      await client.stop();
      await messageChain.catch(() => {});
      await flushChain.catch(() => {});
      if (typeof store.close === 'function') await store.close();
      log('closed');
    },

    async submitEvents(items) {
      assertNotClosed();
      if (!Array.isArray(items) || items.length === 0) throw syncError('submitEvents requires at least one item');
      const list = items.map(normalizeItem);
      const seen = new Set();
      for (const item of list) {
        if (!isNonEmptyString(item.id)) throw syncError('submitEvents requires each item to have a non-empty id');
        if (seen.has(item.id)) throw syncError(`submitEvents duplicate id: ${item.id}`);
        seen.add(item.id);
        if (!isNonEmptyString(item.partition)) throw syncError('submitEvents requires partition');
        if (!isNonEmptyString(item.type)) throw syncError('submitEvents requires type');
        if (!isPositiveInteger(item.schemaVersion)) throw syncError('submitEvents requires schemaVersion as a positive integer');
        if (!Number.isFinite(item.clientTs)) throw syncError('submitEvents requires clientTs as a finite number');
        if (!item.payload || typeof item.payload !== 'object' || Array.isArray(item.payload)) throw syncError('submitEvents requires payload object');
        if (typeof options.validateLocalEvent === 'function') options.validateLocalEvent(item);
        const actualBytes = batchBytes([toWireEvent(item)]);
        if (actualBytes > maxBytes) {
          throw syncError(`Draft ${item.id} exceeds submitBatch.maxBytes`, 'submit_batch_too_large', {
            details: { id: item.id, maxBytes, actualBytes },
          });
        }
      }
      const startSequence = sequence;
      if (typeof store.insertDrafts === 'function') {
        await store.insertDrafts(list);
      } else {
        const stored = [];
        for (const item of list) {
          try {
            await store.insertDraft(item);
            stored.push(item);
          } catch (insertError) {
            try {
              for (const done of stored) {
                await store.applySubmitResult({
                  result: { id: done.id, status: 'rejected', reason: 'validation_failed', errors: [{ message: 'Rolled back failed submitEvents batch insert' }] },
                });
                log('draft_insert_rolled_back', { id: done.id });
              }
            } catch (rollbackError) {
              const err = syncError('submitEvents failed after partial insert and rollback failed', undefined, { cause: insertError, rollbackError });
              throw err;
            }
            throw insertError;
          }
        }
      }
      const ids = list.map((i) => i.id);
      ids.forEach((id) => log('draft_inserted', { id }));
      await scheduleFlush().catch(() => {});
      let rejection = null;
      for (const id of ids) {
        const entry = localRejections.get(id);
        if (entry && entry.sequence > startSequence && !rejection) rejection = entry;
        localRejections.delete(id);
      }
      if (rejection) {
        throw syncError(rejection.error.message, rejection.error.code, { details: clone(rejection.error.details) });
      }
      return ids;
    },

    async submitEvent(item) {
      const [id] = await client.submitEvents([item]);
      return id;
    },

    async syncNow({ sinceCommittedId } = {}) {
      assertNotClosed();
      await requestSync(sinceCommittedId);
    },

    async flushDrafts() {
      assertNotClosed();
      await scheduleFlush();
    },

    getStatus() {
      return {
        started: state.started,
        stopped: state.stopped,
        closed: state.closed,
        connected: state.connected,
        syncInFlight: state.syncInFlight,
        reconnectInFlight: state.reconnectInFlight,
        reconnectAttempts: state.reconnectAttempts,
        connectedServerLastCommittedId: state.connectedServerLastCommittedId,
        activeProjectId: projectId,
        lastError: state.lastError ? clone(state.lastError) : null,
      };
    },
  };
  return client;
}
