// Time texts and positions of the audio player bar.

/** "m:ss"; "0:00" for zero, negative or non-finite values. */
export function formatTime(seconds) {
  const s = Number(seconds);
  if (!Number.isFinite(s) || s <= 0) return '0:00';
  const whole = Math.floor(s);
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, '0')}`;
}

/** The position clamped to 0..duration (0 without a finite duration). */
export function clampTime(time, duration) {
  const d = Number.isFinite(duration) && duration > 0 ? duration : 0;
  const t = Number(time);
  return Number.isFinite(t) ? Math.min(Math.max(t, 0), d) : 0;
}

/** The seek position of a click at offsetX on a bar of the given width. */
export function seekTime({ offsetX, width, duration }) {
  if (!(width > 0) || !Number.isFinite(duration) || duration <= 0) return 0;
  return clampTime((offsetX / width) * duration, duration);
}

/** The progress line's filled share in percent. */
export const progressPercent = (time, duration) => (Number.isFinite(duration) && duration > 0 ? (clampTime(time, duration) / duration) * 100 : 0);
