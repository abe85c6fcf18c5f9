// Finds what in an action payload cannot be deep-cloned (functions, symbols,
// window objects, DOM nodes, events, ...), so a bad payload gets a clear error
// naming where the offending values sit instead of a failed clone deep inside.
export const INVALID_ACTION_PAYLOAD = 'Invalid action payload (non-serializable data)';

const isHostObject = (value) => {
  const g = globalThis;
  return (typeof g.Window === 'function' && value instanceof g.Window)
    || (typeof g.Node === 'function' && value instanceof g.Node)
    || (typeof g.Event === 'function' && value instanceof g.Event)
    || (value !== null && typeof value === 'object' && value.window === value);
};

const isContainer = (value) => Array.isArray(value) || (value !== null && typeof value === 'object' && Object.getPrototypeOf(value) === Object.prototype);

function cannotClone(value) {
  if (typeof value === 'function' || typeof value === 'symbol') return true;
  if (value === null || typeof value !== 'object') return false;
  if (isHostObject(value)) return true;
  if (isContainer(value)) return false;
  try {
    structuredClone(value);
    return false;
  } catch {
    return true;
  }
}

/**
 * Paths ("$", ".key", "[i]") of up to `limit` values that cannot be cloned,
 * found breadth-first.
 * @param {unknown} value
 * @param {number} [limit]
 * @returns {string[]}
 */
export function findNonCloneablePaths(value, limit = 5) {
  const found = [];
  const seen = new Set();
  const queue = [[value, '$']];
  while (queue.length > 0 && found.length < limit) {
    const [current, path] = queue.shift();
    if (cannotClone(current)) {
      found.push(path);
      continue;
    }
    if (!isContainer(current) || seen.has(current)) continue;
    seen.add(current);
    if (Array.isArray(current)) current.forEach((item, i) => queue.push([item, `${path}[${i}]`]));
    else for (const key of Object.keys(current)) queue.push([current[key], `${path}.${key}`]);
  }
  return found;
}

/**
 * A deep clone of the payload, or null after logging where it cannot be cloned.
 * @param {unknown} value
 * @param {string} what names the payload in the log
 * @param {Console} [logger]
 */
export function cloneOrReport(value, what, logger = console) {
  const paths = findNonCloneablePaths(value);
  if (paths.length === 0) {
    try {
      return { ok: true, value: structuredClone(value) };
    } catch { /* fall through to the report */ }
  }
  logger.error(`[sceneEditor] Non-cloneable data in ${what}. Possible paths:`, paths.length > 0 ? paths : ['(path not detected)']);
  return { ok: false, value: null };
}
