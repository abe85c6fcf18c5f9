// The user configuration: one object kept in memory, read once from the app
// key "userConfig" and written back whole 150 ms after the last change, so a
// burst of changes costs one write. Writes run one after another on their own
// chain. Dotted keys address nested objects; a segment that could reach an
// object's prototype is refused, and walks read own properties only, because
// some keys carry ids taken from the address. Account sessions are refused:
// the configuration is stored in clear.
import { isPlainProtoObject as isPlainObject } from '../../values/values.js';

export const USER_CONFIG_KEY = 'userConfig';
export const USER_CONFIG_WRITE_DELAY_MS = 150;

const grid = (itemsPerRow) => ({ itemsPerRow });

export const DEFAULT_USER_CONFIG = Object.freeze({
  appearance: { theme: 'dark' },
  groupImagesView: grid(6),
  groupSoundsView: grid(6),
  groupVideosView: grid(6),
  groupTransformsView: grid(6),
  groupParticlesView: grid(6),
  groupSpritesheetsView: grid(6),
  groupColorsView: grid(6),
  groupFontsView: grid(6),
  groupLayoutsView: grid(6),
  groupControlsView: grid(6),
  groupTextStylesView: grid(2),
});

const FORBIDDEN_SEGMENTS = new Set(['__proto__', 'constructor', 'prototype']);
// Account sessions carry tokens; app.db holds them in clear, so they never enter it.
const SECRET_PATHS = [['auth', 'session']];

/** Whether the value is an object made by a literal or JSON (not a list, date, class instance). */
export { isPlainObject };

/** A deep copy of plain objects and lists; prototype-reaching keys are dropped. */
function copyValue(value) {
  if (Array.isArray(value)) return value.map(copyValue);
  if (!isPlainObject(value)) return value;
  const out = {};
  for (const [k, v] of Object.entries(value)) if (!FORBIDDEN_SEGMENTS.has(k)) out[k] = copyValue(v);
  return out;
}

/** Objects merged key by key; anything else (lists included) replaces. */
export function deepMerge(base, over) {
  if (!isPlainObject(base) || !isPlainObject(over)) return copyValue(over);
  const out = copyValue(base);
  for (const [k, v] of Object.entries(over)) {
    if (FORBIDDEN_SEGMENTS.has(k)) continue;
    out[k] = Object.hasOwn(out, k) && isPlainObject(out[k]) && isPlainObject(v) ? deepMerge(out[k], v) : copyValue(v);
  }
  return out;
}

/**
 * The segments of a dotted key (empty parts dropped). Throws for a segment that
 * would reach a prototype, with code "invalid_config_key".
 * @param {unknown} key
 * @returns {string[]}
 */
export function configKeySegments(key) {
  const parts = String(key ?? '').split('.').filter((p) => p !== '');
  const bad = parts.find((p) => FORBIDDEN_SEGMENTS.has(p));
  if (bad !== undefined) {
    throw Object.assign(new Error(`Invalid user configuration key: "${String(key)}"`), { code: 'invalid_config_key' });
  }
  return parts;
}

/** Whether setting `value` at `parts` would put a secret into the configuration. */
function touchesSecret(parts, value) {
  return SECRET_PATHS.some((secret) => {
    if (parts.length >= secret.length) return secret.every((p, i) => parts[i] === p);
    if (!secret.slice(0, parts.length).every((p, i) => parts[i] === p)) return false;
    let node = value;
    for (const p of secret.slice(parts.length)) {
      if (!isPlainObject(node) || !Object.hasOwn(node, p)) return false;
      node = node[p];
    }
    return node !== undefined;
  });
}

/** The configuration without secrets (an older build may have stored one). */
function withoutSecrets(config) {
  for (const secret of SECRET_PATHS) {
    let node = config;
    for (const p of secret.slice(0, -1)) node = isPlainObject(node) && Object.hasOwn(node, p) ? node[p] : undefined;
    if (isPlainObject(node)) delete node[secret[secret.length - 1]];
  }
  return config;
}

/**
 * @param {{ keyValueStore: { get(key: string): Promise<any>, set(key: string, value: any): Promise<void> },
 *   showToast?: (options: { title?: string, message: string, status?: string }) => void,
 *   delayMs?: number, setTimer?: typeof setTimeout, clearTimer?: typeof clearTimeout, logger?: Console }} options
 */
export function createUserConfigStore({
  keyValueStore,
  showToast = () => {},
  delayMs = USER_CONFIG_WRITE_DELAY_MS,
  setTimer = (fn, ms) => setTimeout(fn, ms),
  clearTimer = (t) => clearTimeout(t),
  logger = console,
}) {
  let config = copyValue(DEFAULT_USER_CONFIG);
  let timer = null;
  let chain = Promise.resolve();
  let failureShown = false;

  const toast = (message) => {
    try {
      showToast({ title: 'Error', message, status: 'error' });
    } catch (err) {
      logger.error(message, err);
    }
  };

  // Writes the configuration as it is now; failures toast once until a write succeeds.
  const write = () => {
    const snapshot = copyValue(config);
    const run = chain.then(async () => {
      try {
        await keyValueStore.set(USER_CONFIG_KEY, snapshot);
        failureShown = false;
      } catch (err) {
        logger.error('Failed to save app settings.', err);
        if (!failureShown) {
          failureShown = true;
          toast('Failed to save app settings.');
        }
      }
    });
    chain = run;
    return run;
  };

  const schedule = () => {
    if (timer !== null) clearTimer(timer);
    timer = setTimer(() => {
      timer = null;
      write();
    }, delayMs);
  };

  return {
    async initUserConfig() {
      try {
        const stored = await keyValueStore.get(USER_CONFIG_KEY);
        config = isPlainObject(stored) ? withoutSecrets(deepMerge(DEFAULT_USER_CONFIG, stored)) : copyValue(DEFAULT_USER_CONFIG);
      } catch (err) {
        logger.error('Failed to load app settings. Using defaults.', err);
        config = copyValue(DEFAULT_USER_CONFIG);
        toast('Failed to load app settings. Using defaults.');
      }
      return copyValue(config);
    },

    /** The stored value (not a copy), or undefined; a refused key reads as undefined. */
    getUserConfig(key) {
      let parts;
      try {
        parts = configKeySegments(key);
      } catch {
        return undefined;
      }
      let node = config;
      for (const part of parts) {
        if (!isPlainObject(node) || !Object.hasOwn(node, part)) return undefined;
        node = node[part];
      }
      return node;
    },

    /** Sets (undefined: removes, pruning parents left empty) and schedules the write. */
    setUserConfig(key, value) {
      const parts = configKeySegments(key);
      if (parts.length === 0) throw Object.assign(new Error('A user configuration key is required.'), { code: 'invalid_config_key' });
      if (value !== undefined && touchesSecret(parts, value)) {
        throw Object.assign(new Error(`"${parts.join('.')}" holds a secret and is not kept in the user configuration.`), { code: 'secret_not_allowed' });
      }
      const last = parts[parts.length - 1];
      if (value === undefined) {
        const trail = [config];
        for (const part of parts.slice(0, -1)) {
          const node = trail[trail.length - 1];
          if (!isPlainObject(node[part]) || !Object.hasOwn(node, part)) {
            schedule();
            return;
          }
          trail.push(node[part]);
        }
        delete trail[trail.length - 1][last];
        for (let i = trail.length - 1; i > 0; i--) {
          if (Object.keys(trail[i]).length > 0) break;
          delete trail[i - 1][parts[i - 1]];
        }
      } else {
        let node = config;
        for (const part of parts.slice(0, -1)) {
          if (!Object.hasOwn(node, part) || !isPlainObject(node[part])) node[part] = {};
          node = node[part];
        }
        node[last] = value;
      }
      schedule();
    },

    getAllUserConfig: () => copyValue(config),

    async flushUserConfig() {
      if (timer !== null) {
        clearTimer(timer);
        timer = null;
      }
      await write();
      return copyValue(config);
    },
  };
}
