// Retry of SQLite statements that meet a busy or locked database: after each
// delay in turn, then the error goes to the caller.

export const SQLITE_BUSY_RETRY_DELAYS_MS = Object.freeze([80, 160, 320, 640, 1000, 1500]);

/** Text of a failure: the host's error value is a plain string. */
export const failureText = (err) => (typeof err === 'string' ? err : String(err?.message ?? err));

export function isSqliteBusyError(err) {
  if (err?.code === 5 || err?.code === 'SQLITE_BUSY') return true;
  const text = failureText(err).toLowerCase();
  return ['database is locked', 'database busy', 'database is busy', 'sqlite_busy', 'sqlite_locked', 'code: 5'].some((w) => text.includes(w));
}

/**
 * Runs an operation, retrying busy errors after each delay in turn.
 * @template T
 * @param {() => Promise<T>} operation
 * @param {{ retryDelaysMs?: number[], shouldRecoverError?: (e: any) => boolean, recoverValue?: any, onRetry?: Function, sleep?: (ms: number) => Promise<void> }} [options]
 */
export async function withSqliteBusyRetry(operation, options = {}) {
  const delays = options.retryDelaysMs ?? SQLITE_BUSY_RETRY_DELAYS_MS;
  const sleep = options.sleep ?? ((ms) => new Promise((r) => setTimeout(r, ms)));
  for (let attempt = 0; ; attempt++) {
    try {
      return await operation();
    } catch (err) {
      if (typeof options.shouldRecoverError === 'function' && options.shouldRecoverError(err)) {
        return typeof options.recoverValue === 'function' ? options.recoverValue(err) : options.recoverValue;
      }
      if (!isSqliteBusyError(err) || attempt >= delays.length) throw err;
      const delayMs = delays[attempt];
      if (typeof options.onRetry === 'function') {
        try {
          options.onRetry({ attempt: attempt + 1, delayMs, error: err, sawLock: attempt > 0 });
        } catch {
          // a callback never stops the retry
        }
      }
      await sleep(delayMs);
    }
  }
}
