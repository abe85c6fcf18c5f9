// Asks before the application quits. While a listener for the window's close
// request exists the host keeps the window open and leaves the decision here:
// a request that is not prevented ends the application ("plugin:window|destroy").
// "Quit" asks the host to close the window; the host raises that close request
// later (from an idle callback, after the close call has returned), so the
// closing flag stays set until that request has been handled, or until the
// close call failed — clearing it when the call returns would ask again.
import { createChannel as bridgeChannel, invoke as hostInvoke } from '../../host/bridge.js';

export const CLOSE_REQUESTED_EVENT = 'hostkit://close-requested';

/**
 * `beforeQuit` runs after "Quit" and before the window closes (the editor's
 * pending writes); its failure does not keep the window open.
 * @param {{ globalUI: { showConfirm(o: object): Promise<boolean> }, invoke?: Function,
 *   createChannel?: (onmessage: (m: any) => void) => { close(): void }, windowLabel?: string, logger?: Console,
 *   beforeQuit?: () => unknown }} options
 * @returns {Promise<boolean>} whether the listener was registered
 */
export async function installQuitConfirmation({
  globalUI, invoke = hostInvoke, createChannel = bridgeChannel, windowLabel = 'main', logger = console, beforeQuit,
}) {
  let closing = false;
  let asking = false;

  const destroy = async () => {
    try {
      await invoke('plugin:window|destroy', { label: windowLabel });
    } catch (err) {
      logger.error('Failed to close the window:', err);
    }
  };

  async function onCloseRequested() {
    if (closing) {
      closing = false;
      await destroy();
      return;
    }
    if (asking) return; // the question is already on screen
    asking = true;
    let confirmed = false;
    try {
      confirmed = await globalUI.showConfirm({
        message: 'Are you sure you want to quit the application?',
        title: 'Confirm',
        confirmText: 'Quit',
        cancelText: 'Cancel',
      });
    } catch (err) {
      // Without a way to ask, the window must still be closable.
      logger.error('Failed to ask before quitting:', err);
      asking = false;
      await destroy();
      return;
    }
    if (confirmed && typeof beforeQuit === 'function') {
      // a second close request while this runs is the same question, still open
      try {
        await beforeQuit();
      } catch (err) {
        logger.error('Failed to finish writes before quitting:', err);
      }
    }
    asking = false;
    if (!confirmed) return;
    closing = true;
    try {
      await invoke('plugin:window|close', { label: windowLabel });
    } catch (err) {
      closing = false;
      logger.error('Failed to close the window:', err);
    }
  }

  const channel = createChannel((message) => {
    if (message?.event === CLOSE_REQUESTED_EVENT) onCloseRequested();
  });
  try {
    await invoke('plugin:event|listen', { event: CLOSE_REQUESTED_EVENT, target: { kind: 'Window', label: windowLabel }, handler: channel });
    return true;
  } catch (err) {
    channel.close();
    logger.error('Failed to set up close listener:', err);
    return false;
  }
}
