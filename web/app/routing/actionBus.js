// The app-wide action bus: {action, payload} messages delivered synchronously
// to every subscriber in subscription order.
import { Subject } from 'rxjs';

export class ActionBus {
  #subject = new Subject();

  /** Emits one message; a missing or falsy payload becomes {}. */
  dispatch(action, payload) {
    this.#subject.next({ action, payload: payload || {} });
  }

  /** A function of no arguments that dispatches the message. */
  dispatchCall(action, payload) {
    return () => this.dispatch(action, payload);
  }

  /** The stream of all messages through the given operators. */
  pipe(...operators) {
    return this.#subject.asObservable().pipe(...operators);
  }

  subscribe(observer) {
    return this.#subject.asObservable().subscribe(observer);
  }
}
