// The preview's performance log: entries on the console only while the
// window flag "__QMW_DEBUG_SCENE_EDITOR_PERF__" or "__QMW_DEBUG_ALL__" is true.
export const PERF_LABEL = '[qmw.debug.scene-editor-perf]';

const clock = () => (typeof performance !== 'undefined' ? performance.now() : Date.now());
const round = (ms) => Math.round(ms * 100) / 100;

/** @param {{win?: object, logger?: Console}} [o] */
export function createPerfLog({ win = globalThis.window, logger = console } = {}) {
  let seq = 0;
  const enabled = () => win?.__QMW_DEBUG_SCENE_EDITOR_PERF__ === true || win?.__QMW_DEBUG_ALL__ === true;
  return {
    now: clock,
    since: (start) => round(clock() - start),
    enabled,
    log(event, fields = {}) {
      if (!enabled()) return;
      seq += 1;
      logger.log(PERF_LABEL, { seq, event, ts: round(clock()), ...fields });
    },
  };
}
