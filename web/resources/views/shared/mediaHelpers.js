// Helpers the media pages share: file sizes as text, when the explorer starts
// collapsed, and the folder a grid group stands for.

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
