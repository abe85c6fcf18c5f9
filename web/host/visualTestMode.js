// The window flag of visual tests, read by the shell and the pages alike.

/** Whether the window flag TSLN_VT_RESET_APP_STATE asks for the visual test mode. */
export function isVisualTestMode(scope = globalThis) {
  const flag = scope?.TSLN_VT_RESET_APP_STATE;
  if (flag === true) return true;
  if (typeof flag === 'number') return flag !== 0 && !Number.isNaN(flag);
  if (typeof flag === 'string') return ['1', 'true', 'yes', 'on'].includes(flag.trim().toLowerCase());
  return false;
}
