// Timing a pointer gesture in Chromium: main-thread time (CDP
// Performance.getMetrics TaskDuration) and the frame intervals while it runs.

/** The page's main-thread seconds so far; it grows only when a task ends. */
export const taskSeconds = async (cdp) => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;

/**
 * Runs `gesture` of `moves` moves while frames are recorded.
 * @returns {Promise<{perMoveMs: number, p95FrameMs: number, endSeconds: number}>} `endSeconds`: task time when the gesture ended
 */
export async function timeGesture(page, cdp, moves, gesture) {
  await page.evaluate(() => {
    window.frames_ = [];
    const tick = (t) => {
      if (!window.recording_) return;
      window.frames_.push(t);
      requestAnimationFrame(tick);
    };
    window.recording_ = true;
    requestAnimationFrame(tick);
  });
  const before = await taskSeconds(cdp);
  await gesture();
  const after = await taskSeconds(cdp);
  const frames = await page.evaluate(() => {
    window.recording_ = false;
    return window.frames_;
  });
  const gaps = frames.slice(1).map((t, i) => t - frames[i]).sort((a, b) => a - b);
  return { perMoveMs: ((after - before) * 1000) / moves, p95FrameMs: gaps[Math.floor(gaps.length * 0.95)] ?? 0, endSeconds: after };
}
