// The editor's URL router: reads and writes the address, never renders.
// Query values are strings; building an address URL-encodes the payload.

const queryOf = (payload) => new URLSearchParams(Object.entries(payload).map(([k, v]) => [k, String(v)])).toString();

/** Path plus "?" and the encoded payload when a payload object is given. */
export function addressOf(path, payload) {
  if (payload === undefined || payload === null || typeof payload !== 'object') return path;
  return `${path}?${queryOf(payload)}`;
}

export class WebRouter {
  routerType = 'web';
  stack = [];
  #window;

  /** @param {{ location: Location, history: History }} [win] */
  constructor(win = globalThis.window) {
    this.#window = win;
  }

  getPathName() {
    return this.#window.location.pathname;
  }

  /** The query as a plain object; a repeated key keeps its last value. */
  getPayload() {
    return Object.fromEntries(new URLSearchParams(this.#window.location.search));
  }

  /** Replaces the query of the current entry; no entries leave the bare path. */
  setPayload(payload = {}) {
    const query = queryOf(payload ?? {});
    const path = this.getPathName();
    this.#window.history.replaceState(null, '', query ? `${path}?${query}` : path);
  }

  redirect(path, payload) {
    this.#window.history.pushState(null, '', addressOf(path, payload));
  }

  replace(path, payload) {
    this.#window.history.replaceState(null, '', addressOf(path, payload));
  }

  back() {
    this.#window.history.back();
  }
}
