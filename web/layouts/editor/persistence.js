// Element writes of the layout editor. Every edit becomes the one pending
// payload (with a fresh request id); the payload it replaces is written
// first when it belongs to another element, so each element's last edit
// reaches the project. A write takes the pending payload only if it is still
// the newest (the stale check runs when it is taken, before it waits on the
// owner queue), diffs it against the stored element and sends nothing when
// nothing differs. A failed write keeps the payload for the next flush and
// shows one alert per 1.5 s.
//
// The state (pending payload, last alert time) lives in the page's store and
// is reached through `state`; everything else is handed in, so this runs
// under node with stand-ins for the services.
import { isSqliteBusyError } from '../../host/sqliteBusyRetry.js';
import { findOwnerElement, findOwnerItem, ownerKindOf } from './route.js';
import { buildElementUpdateData } from './updateData.js';
import { runOnOwnerQueue, waitForOwnerQueue } from './ownerQueue.js';

export const UPDATE_ELEMENT_ACTION = 'layoutEditor.updateElement';
export const PERSIST_FALLBACK = 'Failed to save layout changes.';
export const PERSIST_BUSY = "The project database is busy. Quillmere couldn't save the latest layout changes. Please wait a moment and try again.";
export const PERSIST_ALERT_INTERVAL_MS = 1500;
export const PERSIST_DEBOUNCE_MS = 500;

const hasId = (v) => typeof v === 'string' && v !== '';

/** The alert text for a failed write. */
export function persistErrorMessage(error, fallback = PERSIST_FALLBACK) {
  if (isSqliteBusyError(error)) return PERSIST_BUSY;
  return hasId(error?.message) ? error.message : fallback;
}

/** The message a refused element update carries, else the fallback. */
export function refusalMessage(result) {
  const error = result?.error;
  if (hasId(error?.message)) return error.message;
  if (hasId(error?.creatorModelError?.message)) return error.creatorModelError.message;
  return PERSIST_FALLBACK;
}

/**
 * @param {{
 *   projectService: object,
 *   state: { getPending: () => object | undefined, setPending: (p: object | undefined) => void,
 *            getLastErrorAt: () => number, setLastErrorAt: (t: number) => void },
 *   readRoute: () => { ownerId?: string, resourceType: string },
 *   resync: (route: { ownerId: string, resourceType: string }) => Promise<void> | void,
 *   keepNewerEdit?: (pending: object) => void,
 *   showAlert: (o: { message: string, title: string }) => unknown,
 *   generateId: () => string, now?: () => number, logger?: Console,
 * }} ports
 */
export function createElementPersistence({
  projectService, state, readRoute, resync, keepNewerEdit = () => {}, showAlert, generateId, now = Date.now, logger = console,
}) {
  function showPersistErrorAlert(error, fallback = PERSIST_FALLBACK, throttle = true) {
    const at = now();
    if (throttle && at - state.getLastErrorAt() < PERSIST_ALERT_INTERVAL_MS) return;
    state.setLastErrorAt(at);
    Promise.resolve(showAlert({ message: persistErrorMessage(error, fallback), title: 'Error' })).catch(() => {});
  }

  // Clears the pending payload that this write has written (or found unchanged).
  function clearPendingFor(payload) {
    const pending = state.getPending();
    if (!pending) return;
    const mine = hasId(payload.persistenceRequestId)
      ? pending.persistenceRequestId === payload.persistenceRequestId
      : pending.selectedItemId === payload.selectedItemId;
    if (mine) state.setPending(undefined);
  }

  async function write(payload) {
    const kind = ownerKindOf(payload.resourceType);
    try {
      const repository = projectService.getRepositoryState();
      const owner = findOwnerItem(repository, { ownerId: payload.layoutId, resourceType: kind.resourceType });
      const stored = findOwnerElement(owner, payload.selectedItemId);
      const update = stored && payload.updatedItem
        ? buildElementUpdateData({ ...stored, id: payload.selectedItemId }, payload.updatedItem, payload.replace)
        : { hasChanges: false };
      if (!update.hasChanges) {
        clearPendingFor(payload);
        return { ok: true, didPersist: false };
      }
      const result = await projectService[kind.updateElement]({
        [kind.idKey]: payload.layoutId, elementId: payload.selectedItemId, data: update.data, replace: update.replace,
      });
      if (result?.valid === false) {
        showPersistErrorAlert(result.error, refusalMessage(result));
        return { ok: false };
      }
      const route = readRoute();
      await resync({
        ownerId: hasId(route?.ownerId) ? route.ownerId : payload.layoutId,
        resourceType: hasId(route?.ownerId) ? route.resourceType : payload.resourceType,
      });
      clearPendingFor(payload);
      // The resync showed the stored element; an edit made while this one was
      // being written is newer than that, so the editor goes on showing it (a
      // later edit starts from it, not from the older stored copy).
      const newer = state.getPending();
      if (newer && newer !== payload && newer.updatedItem) keepNewerEdit(newer);
      return { ok: true, didPersist: true };
    } catch (error) {
      logger.error('[layoutEditor] Failed to save layout changes', error, {
        ownerId: payload.layoutId, resourceType: payload.resourceType, elementId: payload.selectedItemId,
      });
      showPersistErrorAlert(error, PERSIST_FALLBACK);
      return { ok: false };
    }
  }

  /** Writes one payload on the owner queue unless a newer edit superseded it. */
  function persistLayoutElementUpdate(payload) {
    if (hasId(payload?.persistenceRequestId) && state.getPending()?.persistenceRequestId !== payload.persistenceRequestId) {
      return Promise.resolve({ ok: true, skipped: true });
    }
    return runOnOwnerQueue(projectService, () => write(payload));
  }

  // Another element's waiting edit goes to the queue before it is replaced.
  function handOverOther(elementId) {
    const pending = state.getPending();
    if (pending && pending.selectedItemId !== elementId) persistLayoutElementUpdate(pending);
  }

  /**
   * Makes an edit the pending payload and returns it.
   * @param {{ ownerId: string, resourceType: string, elementId: string, updatedItem: object, replace?: boolean }} edit
   */
  function stageEdit({ ownerId, resourceType, elementId, updatedItem, replace }) {
    handOverOther(elementId);
    const payload = {
      layoutId: ownerId, resourceType: ownerKindOf(resourceType).resourceType, selectedItemId: elementId, updatedItem,
      ...(replace !== undefined ? { replace } : {}), persistenceRequestId: generateId(),
    };
    state.setPending(payload);
    return payload;
  }

  /** An edit written at once (no request id); another element's waiting edit goes first. */
  function persistNow({ ownerId, resourceType, elementId, updatedItem, replace }) {
    handOverOther(elementId);
    return persistLayoutElementUpdate({
      layoutId: ownerId, resourceType: ownerKindOf(resourceType).resourceType, selectedItemId: elementId, updatedItem,
      ...(replace !== undefined ? { replace } : {}),
    });
  }

  /** Writes what is pending and waits for the queue; {ok: false} while any edit stays unwritten. */
  async function flushLayoutElementPersistence() {
    const pending = state.getPending();
    const result = pending ? await persistLayoutElementUpdate(pending) : { ok: true, didPersist: false };
    await waitForOwnerQueue(projectService).catch(() => {});
    if (result.ok === false) return result;
    return state.getPending() ? { ok: false } : result;
  }

  return { persistLayoutElementUpdate, stageEdit, persistNow, flushLayoutElementPersistence, showPersistErrorAlert };
}
