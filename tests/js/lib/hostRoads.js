// Roads to the real host for node tests: a host call that can be made to fail
// on chosen calls, and fetch over the --serve-test origin with its token.

/**
 * `invoke` goes to the host of `getHost()`, except that while `road.faults`
 * is set ({ match(cmd, args), left, error }) its matching calls, `left` of
 * them, are refused with `error`.
 */
export function createFaultyRoad(getHost) {
  const road = {
    faults: null,
    invoke: (cmd, args) => {
      const f = road.faults;
      if (f && f.match(cmd, args) && f.left > 0) {
        f.left -= 1;
        return Promise.reject(f.error);
      }
      return getHost().invoke(cmd, args);
    },
  };
  return road;
}

/** fetch against a `startServeTest()` server, carrying its token. */
export const servedFetchFrom = (served) => (url) => fetch(served.origin + url, { headers: { 'x-quillmere-token': served.token } });
