// Loads an asset map into the renderer's caches, every class at once: sounds
// (decoded through AudioAsset), fonts, textures and videos. Keys are the
// names elements use as `src`; nothing is fetched on an element's say later.

import { Assets, ImageSource, Texture, VideoSource } from 'pixi.js';
import { AudioAsset } from './audioAsset.js';
import { assertImageSizeAllowed } from '../../project/media/imageHeader.js';

const bytesOf = (buffer) => (ArrayBuffer.isView(buffer) ? new Uint8Array(buffer.buffer, buffer.byteOffset, buffer.byteLength)
  : buffer instanceof ArrayBuffer ? new Uint8Array(buffer) : new Blob([buffer]));

const FONT_TYPES = ['application/font-woff', 'application/font-woff2', 'application/x-font-ttf', 'application/x-font-otf'];
const VIDEO_TIMEOUT_MS = 5000;

/** "audio", "font", "video" or "texture" for a MIME type. */
export function assetClass(type) {
  if (typeof type !== 'string') return 'texture';
  if (type.startsWith('audio/')) return 'audio';
  if (type.startsWith('font/') || FONT_TYPES.includes(type)) return 'font';
  if (type.startsWith('video/')) return 'video';
  return 'texture';
}

function failure(message, code) {
  return Object.assign(new Error(message), { code });
}

async function loadFont(key, entry) {
  const url = URL.createObjectURL(new Blob([entry.buffer], { type: entry.type }));
  try {
    const face = new FontFace(key, `url(${url})`);
    await face.load();
    document.fonts.add(face);
  } catch (error) {
    console.error(`Failed to load font ${key}:`, error);
  } finally {
    URL.revokeObjectURL(url);
  }
}

async function loadTexture(key, entry) {
  if (Assets.cache.has(key)) return Assets.cache.get(key);
  if (entry.source === 'url' && typeof entry.url === 'string') {
    return Assets.load({ alias: key, src: entry.url, parser: 'texture' });
  }
  // a project's image that declares more pixels than is decoded is refused first
  await assertImageSizeAllowed(bytesOf(entry.buffer), key);
  // Premultiplied when decoded, off the main thread, as PixiJS draws it: an
  // upload that premultiplies converts every pixel in the GPU process, which
  // software WebGL does at the frame's read-back.
  const bitmap = await createImageBitmap(new Blob([entry.buffer], { type: entry.type }), { premultiplyAlpha: 'premultiply' });
  const texture = new Texture({ source: new ImageSource({ resource: bitmap, alphaMode: 'premultiplied-alpha' }) });
  Assets.cache.set(key, texture);
  return texture;
}

function videoDetails(video, url) {
  const parts = [];
  if (video.error?.code !== undefined) parts.push(`code=${video.error.code}`);
  if (video.error?.message) parts.push(`message=${video.error.message}`);
  parts.push(`networkState=${video.networkState}`, `readyState=${video.readyState}`);
  if (video.currentSrc) parts.push(`src=${url}`);
  return parts.join(', ');
}

async function loadVideo(key, entry, videoSources) {
  if (Assets.cache.has(key)) return Assets.cache.get(key);
  const revokable = entry.source !== 'url';
  const url = revokable ? URL.createObjectURL(new Blob([entry.buffer], { type: entry.type })) : entry.url;
  videoSources.set(key, { url, revokable });
  const video = document.createElement('video');
  video.crossOrigin = 'anonymous';
  video.preload = 'auto';
  video.playsInline = true;
  if (entry.type) video.setAttribute('type', entry.type);
  try {
    await new Promise((resolve, reject) => {
      const done = () => { clearTimeout(timer); resolve(); };
      const timer = setTimeout(() => reject(failure(`Timed out loading video asset "${key}".`, 'video_timeout')), VIDEO_TIMEOUT_MS);
      video.addEventListener('loadeddata', done, { once: true });
      video.addEventListener('canplay', done, { once: true });
      video.addEventListener('error', () => {
        clearTimeout(timer);
        const details = videoDetails(video, url);
        reject(failure(`Failed to load video asset "${key}"${details ? ` (${details})` : ''}.`, 'video_failed'));
      }, { once: true });
      video.src = url;
      video.load();
      if (video.readyState >= 2) done();
    });
  } catch (error) {
    videoSources.delete(key);
    if (revokable) URL.revokeObjectURL(url);
    throw error;
  }
  // playback is the video element's business (it starts with the element), not the upload's
  const texture = new Texture({ source: new VideoSource({ resource: video, autoPlay: false }) });
  video.pause();
  Assets.cache.set(key, texture);
  return texture;
}

/**
 * @param {Record<string, {type?: string, buffer?: ArrayBuffer, url?: string, source: 'buffer'|'url'}>} map
 * @param {Map<string, {url: string, revokable: boolean}>} videoSources
 */
export async function loadAssets(map, videoSources) {
  if (!map) throw failure('assetBufferMap is required', 'asset_map_required');
  const entries = Object.entries(map);
  const ofClass = (name) => entries.filter(([, entry]) => assetClass(entry?.type) === name);
  // the classes do not wait on each other: all decode at once
  const [, , textures] = await Promise.all([
    Promise.all(ofClass('audio').map(([key, entry]) => AudioAsset.load(key, entry.buffer))),
    Promise.all(ofClass('font').map(([key, entry]) => loadFont(key, entry))),
    Promise.all([
      ...ofClass('texture').map(([key, entry]) => loadTexture(key, entry)),
      ...ofClass('video').map(([key, entry]) => loadVideo(key, entry, videoSources)),
    ]),
  ]);
  return textures;
}
