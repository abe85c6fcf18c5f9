// Videos in the web view: size and duration, and a thumbnail frame.
//
// The best-frame method seeks up to seven sample times, scores each frame on
// a 48 × 27 canvas and keeps the best frame that is not dark or flat (else the
// best of all). A watchdog, restarted before every step, bounds each step to
// 2 s; each seek and frame wait to 1 s. When it fails for any reason the
// single-frame method draws one frame at the offset. Either way the element is
// paused and emptied, its object URL revoked, the watchdog cleared and the
// canvases emptied.
import { createCanvas, encodeCanvas, releaseCanvas } from './canvas.js';
import { coverPlacement, fitWithin, THUMBNAIL_MAX_HEIGHT, THUMBNAIL_MAX_WIDTH } from './geometry.js';
import { lastFrameTime, sampleVideoTimes, scoreVideoFrame, SCORING_HEIGHT, SCORING_WIDTH, VIDEO_SAMPLE_COUNT } from './frameSampling.js';

export const FRAME_WAIT_MS = 1000;
export const WATCHDOG_MS = 2000;

const messageOf = (err) => (typeof err?.message === 'string' && err.message !== '' ? err.message : String(err ?? 'Unknown error'));

function openVideo(file) {
  const url = globalThis.URL.createObjectURL(file);
  const video = globalThis.document.createElement('video');
  video.muted = true;
  video.playsInline = true;
  video.preload = 'auto';
  video.src = url;
  return {
    video,
    release() {
      try {
        video.pause();
        video.removeAttribute('src');
        video.load();
      } catch {
        // an element that is already gone holds nothing
      }
      globalThis.URL.revokeObjectURL(url);
    },
  };
}

/** {width, height, duration} of the video, or null when its metadata does not load. */
export function readVideoMetadata(file) {
  return new Promise((resolve) => {
    let opened;
    try {
      opened = openVideo(file);
    } catch {
      resolve(null);
      return;
    }
    const { video } = opened;
    video.onloadedmetadata = () => {
      const size = { width: video.videoWidth, height: video.videoHeight, duration: video.duration };
      opened.release();
      resolve(size);
    };
    video.onerror = () => {
      opened.release();
      resolve(null);
    };
  });
}

// Resolves on `event`, rejects with `failure` on "error" or `timeout` after `ms`.
function waitFor(video, event, ms, timeout, failure) {
  return new Promise((resolve, reject) => {
    const done = (fn) => {
      clearTimeout(timer);
      video.removeEventListener(event, onEvent);
      video.removeEventListener('error', onError);
      fn();
    };
    const onEvent = () => done(resolve);
    const onError = () => done(() => reject(new Error(failure)));
    const timer = setTimeout(() => done(() => reject(new Error(timeout))), ms);
    video.addEventListener(event, onEvent);
    video.addEventListener('error', onError);
  });
}

// The next presented frame, bounded by `ms` from when the wait starts. It is
// armed before a seek: a paused element presents the sought frame once and
// then nothing more, so a callback asked for after "seeked" may never come.
function armNextFrame(video) {
  let presented;
  const frame = new Promise((resolve) => {
    presented = resolve;
  });
  let armed = false;
  if (typeof video.requestVideoFrameCallback === 'function') {
    video.requestVideoFrameCallback(() => presented());
    armed = true;
  }
  return {
    wait(ms) {
      if (!armed && typeof globalThis.requestAnimationFrame === 'function') globalThis.requestAnimationFrame(() => presented());
      let timer;
      return Promise.race([frame, new Promise((resolve) => {
        timer = setTimeout(resolve, ms);
      })]).finally(() => clearTimeout(timer));
    },
  };
}

function drawCover(context, video, width, height) {
  const r = coverPlacement({ sourceWidth: video.videoWidth, sourceHeight: video.videoHeight, canvasWidth: width, canvasHeight: height });
  context.drawImage(video, r.x, r.y, r.width, r.height);
}

/** Seeks to `time` (or stays, without one) and draws that frame over the canvas. */
async function seekAndDraw(video, context, width, height, time) {
  if (video.readyState < 2) {
    await waitFor(video, 'loadeddata', FRAME_WAIT_MS, 'Timed out waiting for video frame data', 'Failed to load video frame data');
  }
  const next = armNextFrame(video);
  if (time !== undefined) {
    const target = Math.min(Math.max(time, 0), lastFrameTime(video.duration));
    if (Math.abs(video.currentTime - target) > 0.001) {
      const seeked = waitFor(video, 'seeked', FRAME_WAIT_MS, `Timed out seeking video while generating thumbnail (${target}s)`,
        'Failed to seek video while generating thumbnail');
      video.currentTime = target;
      await seeked;
    }
  }
  await next.wait(FRAME_WAIT_MS);
  drawCover(context, video, width, height);
}

// A step bound: rejects once the timer, restarted before each step, runs out,
// or once the element reports an error.
function createWatchdog(video, ms, timeoutText, errorPrefix) {
  let timer;
  let fail;
  const failed = new Promise((_, reject) => {
    fail = reject;
  });
  failed.catch(() => {});
  const onError = () => fail(Object.assign(new Error(`${errorPrefix}${video.error?.message || 'Unknown error'}`), { fatal: true }));
  video.addEventListener('error', onError);
  return {
    restart() {
      clearTimeout(timer);
      timer = setTimeout(() => fail(Object.assign(new Error(timeoutText), { fatal: true })), ms);
    },
    guard: (promise) => Promise.race([promise, failed]),
    clear() {
      clearTimeout(timer);
      video.removeEventListener('error', onError);
    },
  };
}

function context2d(canvas, failure, options) {
  const context = canvas.getContext('2d', options);
  if (!context) throw new Error(failure);
  return context;
}

async function withVideo(file, watchdogArgs, wrapText, body) {
  const opened = openVideo(file);
  const canvases = [];
  const watchdog = createWatchdog(opened.video, ...watchdogArgs);
  const canvas = (w, h) => {
    const c = createCanvas(w, h);
    canvases.push(c);
    return c;
  };
  try {
    watchdog.restart();
    await watchdog.guard(new Promise((resolve) => {
      if (opened.video.readyState >= 1) resolve();
      else opened.video.addEventListener('loadedmetadata', resolve, { once: true });
    }));
    return await body(opened.video, watchdog, canvas);
  } catch (err) {
    if (err?.fatal) throw new Error(err.message);
    throw new Error(`${wrapText}${messageOf(err)}`);
  } finally {
    watchdog.clear();
    opened.release();
    canvases.forEach(releaseCanvas);
  }
}

async function encodeResult(canvas, width, height, format, quality, selectedTime) {
  const { blob, format: used, dataUrl } = await encodeCanvas(canvas, format, quality, (f) => `Failed to create ${f} thumbnail blob`);
  return { blob, dataUrl, width, height, format: used, selectedTime };
}

/** The best-scoring sampled frame, preferring frames that are not dark or flat. */
export function bestFrameVideoThumbnail(file, { timeOffset = 2, maxWidth = THUMBNAIL_MAX_WIDTH, maxHeight = THUMBNAIL_MAX_HEIGHT, format = 'image/jpeg', quality = 0.8, sampleCount = VIDEO_SAMPLE_COUNT } = {}) {
  return withVideo(file, [WATCHDOG_MS, 'Timed out while generating video thumbnail', 'Video load error: '], 'Thumbnail extraction error: ', async (video, watchdog, canvas) => {
    const { width, height } = fitWithin({ sourceWidth: video.videoWidth, sourceHeight: video.videoHeight, maxWidth, maxHeight });
    const failure = 'Unable to create video thumbnail canvas context';
    const thumb = canvas(width, height);
    const best = canvas(width, height);
    const scoring = canvas(SCORING_WIDTH, SCORING_HEIGHT);
    const thumbContext = context2d(thumb, failure);
    const bestContext = context2d(best, failure);
    const scoringContext = context2d(scoring, failure, { willReadFrequently: true });
    let bestScore = -Infinity;
    let bestTime = null;
    let goodScore = -Infinity;
    let goodTime = null;
    for (const time of sampleVideoTimes({ duration: video.duration, timeOffset, sampleCount })) {
      watchdog.restart();
      try {
        await watchdog.guard(seekAndDraw(video, scoringContext, SCORING_WIDTH, SCORING_HEIGHT, time));
      } catch (err) {
        if (err?.fatal) throw err;
        continue; // a sample that cannot be sought or drawn is skipped
      }
      const { score, lowValue } = scoreVideoFrame(scoringContext.getImageData(0, 0, SCORING_WIDTH, SCORING_HEIGHT));
      if (score > bestScore) {
        bestScore = score;
        bestTime = time;
        drawCover(bestContext, video, width, height);
      }
      if (!lowValue && score > goodScore) {
        goodScore = score;
        goodTime = time;
        drawCover(thumbContext, video, width, height);
      }
    }
    if (bestTime === null) {
      watchdog.restart();
      await watchdog.guard(seekAndDraw(video, bestContext, width, height));
    }
    watchdog.restart();
    const chosen = goodTime !== null ? thumb : best;
    return watchdog.guard(encodeResult(chosen, width, height, format, quality, goodTime ?? bestTime ?? 0));
  });
}

/** One frame at the offset (or the current frame). */
export function singleFrameVideoThumbnail(file, { timeOffset = 1, maxWidth = THUMBNAIL_MAX_WIDTH, maxHeight = THUMBNAIL_MAX_HEIGHT, format = 'image/jpeg', quality = 0.8 } = {}) {
  return withVideo(file, [WATCHDOG_MS, 'Timed out while generating fallback video thumbnail', 'Fallback video load error: '], 'Fallback thumbnail extraction error: ', async (video, watchdog, canvas) => {
    const { width, height } = fitWithin({ sourceWidth: video.videoWidth, sourceHeight: video.videoHeight, maxWidth, maxHeight });
    const target = canvas(width, height);
    const context = context2d(target, 'Unable to create fallback video thumbnail canvas');
    const end = lastFrameTime(video.duration);
    const offset = typeof timeOffset === 'number' && Number.isFinite(timeOffset) ? timeOffset : 1;
    const time = Math.min(Math.max(Math.min(offset, end), 0), end);
    watchdog.restart();
    let drawn = false;
    if (time > 0) {
      try {
        await watchdog.guard(seekAndDraw(video, context, width, height, time));
        drawn = true;
      } catch (err) {
        if (err?.fatal) throw err;
      }
    }
    if (!drawn) {
      watchdog.restart();
      await watchdog.guard(seekAndDraw(video, context, width, height));
    }
    watchdog.restart();
    return watchdog.guard(encodeResult(target, width, height, format, quality, time));
  });
}

/**
 * A thumbnail of the video: the best-frame method, else one frame.
 * @returns {Promise<{ blob: Blob, dataUrl: string, width: number, height: number, format: string, selectedTime: number }>}
 */
export async function createVideoThumbnail(file, options = {}) {
  try {
    return await bestFrameVideoThumbnail(file, options);
  } catch {
    return singleFrameVideoThumbnail(file, options);
  }
}
