// Loading progress of a project: updates and the shown percentage.

const whole = (v) => (Number.isFinite(v) && v >= 0 ? Math.floor(v) : 0);

/**
 * The progress after an update. 0 of 0 leaves a complete progress alone; the
 * current value is capped at a positive total.
 * @param {{ current: number, total: number }} progress
 * @param {{ current?: number, total?: number }} update
 */
export function applyLoadingProgress(progress, update) {
  const current = whole(update?.current);
  const total = whole(update?.total);
  const complete = progress && progress.total > 0 && progress.current >= progress.total;
  if (current === 0 && total === 0 && complete) return progress;
  return { current: total > 0 ? Math.min(current, total) : current, total };
}

/** Rounded percentage, clamped to 0..100, 0 while the total is 0. */
export function loadingPercent(progress) {
  const total = progress?.total ?? 0;
  if (!(total > 0)) return 0;
  return Math.min(100, Math.max(0, Math.round(((progress.current ?? 0) / total) * 100)));
}
