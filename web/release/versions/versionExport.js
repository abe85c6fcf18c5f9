// The pure parts of exporting and editing a version: the default ZIP name,
// the text of a failure, the message of a history that cannot replay, and
// the patch an edit stores.

const CONTROL_OR_SEPARATOR = /[\u0000-\u001f\u007f-\u009f/\\]/g;

/** A name for the save dialog that stays a file name: separators and control characters become "_". */
export const toSafeFileName = (text) => String(text).replace(CONTROL_OR_SEPARATOR, '_');

/**
 * "<project>_<version>": the current entry's trimmed name when the entry is
 * the open project's and not blank, else "project"; the version's name, else
 * "version".
 * @param {{ entry?: { id?: string, name?: string }, projectId?: string, versionName?: string }} input
 */
export function versionZipName({ entry, projectId, versionName } = {}) {
  const entryName = entry && entry.id === projectId && typeof entry.name === 'string' ? entry.name.trim() : '';
  const project = entryName === '' ? 'project' : entryName;
  const version = typeof versionName === 'string' && versionName !== '' ? versionName : 'version';
  return toSafeFileName(`${project}_${version}`);
}

/** A failure as text: its message, or the rejection value itself (the host rejects with plain text). */
export function errorText(error) {
  if (typeof error === 'string') return error;
  if (error && typeof error.message === 'string' && error.message !== '') return error.message;
  return String(error);
}

/** The replay details a failed history rebuild carries, or undefined. */
export const replayDetailsOf = (error) => {
  const replay = error?.details?.replay;
  return replay && typeof replay === 'object' ? replay : undefined;
};

/** The alert text for a version whose history cannot replay. */
export function replayFailureMessage(replay) {
  const offset = replay?.failedEventOffset;
  if (typeof offset !== 'number' || !Number.isFinite(offset)) return 'History replay failed. Check the app console for details.';
  const target = replay?.targetEventCount ?? '?';
  const type = typeof replay?.failedEvent?.type === 'string' && replay.failedEvent.type !== '' ? replay.failedEvent.type : 'unknown';
  return `History replay failed at event ${offset}/${target} (${type}). Check the app console for details.`;
}

/**
 * What an edit stores. Older records show `description` over `notes`, so
 * for them the new text goes into both, or the edit would never show.
 */
export function versionEditPatch(version, { name, notes }) {
  const patch = { name, notes };
  if (version && Object.prototype.hasOwnProperty.call(version, 'description')) patch.description = notes;
  return patch;
}
