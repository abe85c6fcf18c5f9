// The debounced leg of element writes: "layoutEditor.updateElement" actions
// from the bus, of which only the last of a burst (gaps under 500 ms) passes,
// each handed to the write one at a time in arrival order.
import { Subscription, concatMap, debounceTime, filter, from } from 'rxjs';
import { PERSIST_DEBOUNCE_MS, UPDATE_ELEMENT_ACTION } from './persistence.js';

/**
 * An RxJS scheduler on plain one-shot timers. RxJS's own async scheduler
 * re-arms intervals, which fake clocks (node's mock timers) may fire once
 * more after they were cleared; one-shot timeouts behave the same under
 * real and fake clocks.
 */
export const timeoutScheduler = Object.freeze({
  now: () => Date.now(),
  schedule(work, delay = 0, state = undefined) {
    let timer;
    const action = new Subscription(() => clearTimeout(timer));
    action.schedule = (next, wait = 0) => {
      clearTimeout(timer);
      if (!action.closed) timer = setTimeout(() => work.call(action, next), wait);
      return action;
    };
    return action.schedule(state, delay);
  },
});

/**
 * @param {{ pipe: Function }} subject the action bus
 * @param {(payload: object) => Promise<unknown>} persist
 * @returns {{ unsubscribe: () => void }}
 */
export function subscribeDebouncedPersistence(subject, persist, { debounceMs = PERSIST_DEBOUNCE_MS, scheduler = timeoutScheduler } = {}) {
  return subject.pipe(
    filter((message) => message?.action === UPDATE_ELEMENT_ACTION),
    debounceTime(debounceMs, scheduler),
    concatMap((message) => from(Promise.resolve().then(() => persist(message.payload)).catch(() => ({ ok: false })))),
  ).subscribe();
}
