// Failures shown to the author: the message a failure carries, an alert with
// it, and a runner that turns refused results and thrown errors into alerts.
import { isFailure } from './serviceMethods.js';

const text = (v) => (typeof v === 'string' && v !== '' ? v : undefined);

/** The most specific message of a failure, else the fallback. */
export function resolveErrorMessage(failure, fallback) {
  if (typeof failure === 'string') return failure;
  const error = failure?.error;
  return text(error) ?? text(error?.message) ?? text(error?.creatorModelError?.message) ?? text(failure?.message) ?? fallback;
}

/** Alerts the failure's message and returns it. */
export function showErrorAlert(appService, failure, fallback, title = 'Error') {
  const message = resolveErrorMessage(failure, fallback);
  Promise.resolve(appService?.showAlert?.({ message, title })).catch(() => {});
  return message;
}

/**
 * Awaits `action` (a function or a promise). A result with `valid` false and a
 * thrown error are logged and alerted.
 * @returns {Promise<{ ok: true, result: any } | { ok: false, result?: any, error?: any }>}
 */
export async function runWithErrorAlert(appService, action, fallback, title = 'Error', logLabel = fallback) {
  let result;
  try {
    result = await (typeof action === 'function' ? action() : action);
  } catch (error) {
    console.error(logLabel, error);
    showErrorAlert(appService, error instanceof Error ? { message: error.message } : error, fallback, title);
    return { ok: false, error };
  }
  if (isFailure(result)) {
    console.error(logLabel, result);
    showErrorAlert(appService, result, fallback, title);
    return { ok: false, result };
  }
  return { ok: true, result };
}
