// Roads to the real host for node tests: a host call that can be made to fail
// on chosen calls, and fetch over the --serve-test origin with its token.

// A batch call matches when one of its statements, sent alone, would.
function matches(f, cmd, args) {
  if (f.match(cmd, args)) return true;
  if (cmd !== 'plugin:sql|batch' || !Array.isArray(args?.statements)) return false;
  return args.statements.some((s) => f.match(s?.rows ? 'plugin:sql|select' : 'plugin:sql|execute', { db: args.db, query: s?.query, values: s?.values ?? [] }));
}

/**
 * `invoke` goes to the host of `getHost()`, except that while `road.faults`
 * is set ({ match(cmd, args), left, error }) its matching calls, `left` of
 * them, are refused with `error`. A batch of statements matches as any of
 * its statements would.
 */
export function createFaultyRoad(getHost) {
  const road = {
    faults: null,
    invoke: (cmd, args) => {
      const f = road.faults;
      if (f && f.left > 0 && matches(f, cmd, args)) {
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
