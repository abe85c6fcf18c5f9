// Helpers the media pages share: file sizes and durations as text, when the
// explorer starts collapsed, and the folder a grid group stands for.

const UNITS = ['B', 'KB', 'MB', 'GB'];

/**
 * A byte count as text ("1.5 KB"); empty for a missing, non-numeric or
 * negative value. GB stays the largest unit, so 1024 GB reads "1024 GB".
 */
export function formatFileSize(bytes) {
  if (bytes === null || bytes === undefined || bytes === '' || typeof bytes === 'boolean') return '';
  const n = Number(bytes);
  if (!Number.isFinite(n) || n < 0) return '';
  if (n === 0) return '0 B';
  let power = 0;
  while (power < UNITS.length - 1 && n >= 1024 ** (power + 1)) power += 1;
  const value = Math.round((n / 1024 ** power) * 100) / 100;
  return `${value} ${UNITS[power]}`;
}

export const startCollapsedThreshold = 100;

/** True when the explorer has more entries than the threshold. */
export const shouldStartCollapsedFileExplorer = (flatItems, threshold = startCollapsedThreshold) => (Array.isArray(flatItems) ? flatItems.length : 0) > threshold;

/** The folder of a grid group: none for a missing id or the Root group. */
export const toParentFolderId = (groupId) => (typeof groupId !== 'string' || groupId === '' || groupId === '_root' ? undefined : groupId);

const pad2 = (n) => String(n).padStart(2, '0');
const seconds = (v) => (v === null || v === undefined || v === '' || typeof v === 'boolean' ? Number.NaN : Number(v));

/** A sound's duration: "m:ss" of the whole seconds, "Unknown" without one (125.4 gives "2:05"). */
export function soundDurationText(duration) {
  const s = seconds(duration);
  if (!Number.isFinite(s) || s < 0) return 'Unknown';
  const whole = Math.floor(s);
  return `${Math.floor(whole / 60)}:${pad2(whole % 60)}`;
}

/** A video's duration: "h:mm:ss" from one hour on, else "m:ss"; "Unknown" unless a finite number of at least 0 (59.9 gives "0:59"). */
export function videoDurationText(duration) {
  const s = seconds(duration);
  if (!Number.isFinite(s) || s < 0) return 'Unknown';
  const whole = Math.floor(s);
  const h = Math.floor(whole / 3600);
  const m = Math.floor((whole % 3600) / 60);
  return h > 0 ? `${h}:${pad2(m)}:${pad2(whole % 60)}` : `${m}:${pad2(whole % 60)}`;
}
