// Path joining through the host, so that the front end never guesses the
// platform's separator rules.
import { invoke as hostInvoke } from './bridge.js';

/** Joins path parts with the host's "plugin:path|join" over the given road. */
export function joinPathWith(invoke, ...parts) {
  return invoke('plugin:path|join', { paths: parts });
}

/** Joins path parts with the host's path command. */
export const joinPath = (...parts) => joinPathWith(hostInvoke, ...parts);
