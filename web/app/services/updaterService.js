// The updater: asks the host's updater plug-in for an update, offers it, has
// the host download and install it (progress arrives on a channel), and only
// once the install succeeded asks the host to restart. Automatic checks run at
// most every six hours, remembered under the app key "lastCheckTime"; the host
// verifies every download's signature, this module never runs downloaded code.
import { createChannel as bridgeChannel, invoke as hostInvoke } from '../../host/bridge.js';

export const LAST_CHECK_TIME_KEY = 'lastCheckTime';
export const AUTOMATIC_CHECK_INTERVAL_MS = 600000;
export const MIN_TIME_BETWEEN_CHECKS_MS = 21600000;

/** The text of a failure: a plain-text rejection is its own message. */
// What the host says when this build was made without an update source or key.
const NOT_CONFIGURED = /^Updater (endpoint|public key) is not configured$/;
export const UPDATES_UNAVAILABLE = 'Updates are not available for this build.';

function failureText(err) {
  if (typeof err === 'string') return err;
  if (err && typeof err.message === 'string') return err.message;
  return '';
}

function webViewPlatform() {
  const nav = globalThis.navigator;
  return nav?.userAgentData?.platform || nav?.platform || '';
}

/**
 * @param {{ globalUI: any, keyValueStore: { get(key: string): Promise<any>, set(key: string, value: any): Promise<void> },
 *   invoke?: Function, createChannel?: (onmessage: (m: any) => void) => { close(): void },
 *   now?: () => number, setInterval?: (fn: () => void, ms: number) => unknown, platform?: () => string, logger?: Console }} options
 */
export function createUpdaterService({
  globalUI,
  keyValueStore,
  invoke = hostInvoke,
  createChannel = bridgeChannel,
  now = () => Date.now(),
  setInterval: every = (fn, ms) => setInterval(fn, ms),
  platform = webViewPlatform,
  logger = console,
}) {
  let available = false;
  let info = null;
  let progress = 0;
  let started = false;

  const alert = (title, message) => {
    Promise.resolve()
      .then(() => globalUI.showAlert({ title, message }))
      .catch((err) => logger.error(message, err));
  };

  async function downloadAndInstall(update) {
    let total = 0;
    let received = 0;
    progress = 0;
    const channel = createChannel((message) => {
      const event = message?.event;
      if (event === 'Started') {
        total = Number(message.data?.contentLength) || 0;
      } else if (event === 'Progress') {
        received += Number(message.data?.chunkLength) || 0;
        progress = total > 0 ? Math.round((received / total) * 100) : 0;
      }
    });
    try {
      await invoke('plugin:updater|download_and_install', { onEvent: channel, rid: update?.rid });
    } catch (err) {
      logger.error('Failed to download and install update:', err);
      alert('Error', `Failed to install update: ${failureText(err)}`);
      return false;
    } finally {
      channel.close();
    }
    // Restart only after the host reported a finished install.
    try {
      await invoke('plugin:process|restart', {});
    } catch (err) {
      logger.error('Failed to restart after the update:', err);
    }
    return true;
  }

  async function checkForUpdates(silentOrOptions = false) {
    const silent = typeof silentOrOptions === 'object' && silentOrOptions !== null ? Boolean(silentOrOptions.silent) : Boolean(silentOrOptions);
    try {
      const name = String(platform() ?? '');
      const args = name === 'macOS' || name.includes('Mac') ? { target: 'macos-universal' } : {};
      const update = await invoke('plugin:updater|check', args);
      if (!update) {
        if (!silent) alert('Up to Date', 'You are already on the latest version');
        return null;
      }
      available = true;
      info = { version: update.version, date: update.date, body: update.body };
      const confirmed = await globalUI.showConfirm({
        title: 'Update Available',
        message: `Update ${update.version} is available!\n\nRelease notes:\n${update.body ?? ''}`,
        confirmText: 'Update Now',
        cancelText: 'Later',
      });
      if (confirmed) await downloadAndInstall(update);
      return { ...info };
    } catch (err) {
      logger.error('Failed to check for updates:', err);
      if (silent) return null;
      if (NOT_CONFIGURED.test(failureText(err))) alert('Check for Updates', UPDATES_UNAVAILABLE);
      else alert('Error', `Failed to check for updates: ${failureText(err) || 'Could not retrieve update information.'}`);
      return null;
    }
  }

  // One automatic step: a silent check when the last one is missing or six hours old.
  async function automaticStep() {
    const startedAt = now();
    try {
      const last = await keyValueStore.get(LAST_CHECK_TIME_KEY);
      if (typeof last === 'number' && Number.isFinite(last) && startedAt - last <= MIN_TIME_BETWEEN_CHECKS_MS) return;
      await checkForUpdates(true);
      await keyValueStore.set(LAST_CHECK_TIME_KEY, startedAt);
    } catch (err) {
      logger.error('Failed to run the automatic update check:', err);
    }
  }

  return {
    checkForUpdates,
    downloadAndInstall,
    /** Starts the checks once per page; resolves when the first step is done. */
    startAutomaticChecks() {
      if (started) return Promise.resolve();
      started = true;
      every(() => automaticStep(), AUTOMATIC_CHECK_INTERVAL_MS);
      return automaticStep();
    },
    getUpdateInfo: () => (info ? { ...info } : null),
    getDownloadProgress: () => progress,
    isUpdateAvailable: () => available,
  };
}
