// Reads "package.bin" in the player and rebuilds its assets as object URLs.
// Everything that needs a browser (canvas, image decoding, blobs) goes through
// an injectable `imageApi` / `createObjectUrl`, so the rest runs anywhere.
import fontTypes from '../web/project/media/fontTypes.json' with { type: 'json' };
import { fileTypeFromBuffer } from 'file-type/core';

const SUPPORTED_VERSION = 4;
const HEADER_LENGTH = 16;
const EPSILON = 0.000001;
// The exporter dices images of at most this many pixels; a package asking for
// a larger one is not its output and would only make the player allocate.
export const MAX_DICED_PIXELS = 1_500_000;

function toBytes(input) {
  if (input instanceof Uint8Array) return input;
  if (input instanceof ArrayBuffer) return new Uint8Array(input);
  if (ArrayBuffer.isView(input)) return new Uint8Array(input.buffer, input.byteOffset, input.byteLength);
  return new Uint8Array(0);
}

const utf8 = new TextDecoder('utf-8');

const isByteCount = (n) => Number.isSafeInteger(n) && n >= 0;

// The manifest is untrusted: every chunk range and the size of an entry are
// checked against the bytes present before anything is allocated, so a small
// package cannot ask for a huge buffer. A size beyond its chunks (the tail
// stays zero) is accepted only up to the payload area's length. The result is
// a plan: the ranges to copy, and a key naming the bytes it assembles to.
function planEntry({ metadata, chunks, chunkPayloadOffset, arrayBuffer }) {
  const bytes = toBytes(arrayBuffer);
  const size = Number(metadata?.size ?? 0);
  if (!isByteCount(size)) throw new RangeError(`Entry size ${metadata?.size} is not a byte count`);
  const payloadOffset = Number(chunkPayloadOffset);
  if (!isByteCount(payloadOffset) || payloadOffset > bytes.length) throw new RangeError('Payload area lies outside the package');
  const keys = Array.isArray(metadata?.chunks) ? metadata.chunks : [];
  const ranges = [];
  let total = 0;
  for (const key of keys) {
    const meta = chunks && Object.prototype.hasOwnProperty.call(chunks, key) ? chunks[key] : undefined;
    if (!meta) throw new Error(`Missing chunk metadata: ${key}`);
    const offset = Number(meta.start);
    const length = Number(meta.length);
    const start = payloadOffset + offset;
    if (!isByteCount(offset) || !isByteCount(length) || start + length > bytes.length) {
      throw new RangeError(`Chunk ${key} lies outside the package`);
    }
    total += length;
    if (total > size) throw new RangeError(`Chunks of ${key} exceed the entry size ${size}`);
    ranges.push([start, length]);
  }
  const available = Math.max(total, bytes.length - payloadOffset);
  if (size > available) throw new RangeError(`Entry size ${size} exceeds the ${available} bytes present for it`);
  return { bytes, size, ranges, key: `${size}:${ranges.map(([start, length]) => `${start}+${length}`).join(',')}` };
}

// One chunk that is the whole entry is a view of the package, not a copy.
function assemblePlan({ bytes, size, ranges }) {
  if (ranges.length === 1 && ranges[0][1] === size) return bytes.subarray(ranges[0][0], ranges[0][0] + size);
  const out = new Uint8Array(size);
  let written = 0;
  for (const [start, length] of ranges) {
    out.set(bytes.subarray(start, start + length), written);
    written += length;
  }
  return out;
}

/** An entry's bytes: its chunks, in order, in a buffer of the entry's size (checked first). */
export function assembleChunks(options) {
  return assemblePlan(planEntry(options));
}

// A writer stores each distinct chunk once and each entry points at its own
// bytes, so the distinct entries of a real package assemble to about what it
// holds. A manifest that would assemble to many times that (one chunk listed
// hundreds of times) is not a writer's output: refused before any copy.
export const MAX_ASSEMBLY_RATIO = 4;

function refuseAmplification(plans, payloadBytes) {
  const sizes = new Map();
  for (const plan of plans) sizes.set(plan.key, plan.size);
  let total = 0;
  for (const size of sizes.values()) total += size;
  const allowed = MAX_ASSEMBLY_RATIO * Math.max(payloadBytes, 1);
  if (total > allowed) {
    throw new RangeError(`The package is damaged or hostile: its manifest would assemble ${total} bytes from the ${payloadBytes} bytes it holds.`);
  }
}

function dicedMetadata(asset) {
  const width = asset.width;
  const height = asset.height;
  return {
    encoding: 'diced-image',
    mime: asset.mime,
    size: asset.size,
    width,
    height,
    atlasId: typeof asset.atlasId === 'string' ? asset.atlasId : '',
    vertices: Array.isArray(asset.vertices) ? asset.vertices : [],
    uvs: Array.isArray(asset.uvs) ? asset.uvs : [],
    indices: Array.isArray(asset.indices) ? asset.indices : [],
    rect: asset.rect ?? { x: 0, y: 0, width, height },
    pivot: asset.pivot ?? { x: 0, y: 0 },
  };
}

export function readPackageBin(input) {
  const bytes = toBytes(input);
  const version = bytes[0];
  if (version !== SUPPORTED_VERSION) throw new Error(`Unsupported bundle version: ${version}`);
  if (bytes.length < HEADER_LENGTH) throw new RangeError('Package is shorter than its header');
  const manifestLength = ((bytes[1] << 24) >>> 0) + (bytes[2] << 16) + (bytes[3] << 8) + bytes[4];
  const payloadOffset = HEADER_LENGTH + manifestLength;
  if (payloadOffset > bytes.length) throw new RangeError('Manifest runs past the end of the package');
  const manifest = JSON.parse(utf8.decode(bytes.subarray(HEADER_LENGTH, payloadOffset)));
  const chunks = manifest.chunks ?? {};
  const plan = (metadata) => planEntry({ metadata, chunks, chunkPayloadOffset: payloadOffset, arrayBuffer: bytes });

  // Everything is planned (checked) first; bytes are assembled when an entry is
  // first read, and entries with the same chunk list share one result.
  const assembled = new Map();
  const bytesOf = (p) => {
    if (!assembled.has(p.key)) assembled.set(p.key, assemblePlan(p));
    return assembled.get(p.key);
  };
  const plans = [];
  const lazyEntry = (metadata) => {
    const p = plan(metadata);
    plans.push(p);
    const out = { mime: metadata.mime, size: metadata.size };
    Object.defineProperty(out, 'buffer', { enumerable: true, get: () => bytesOf(p) });
    return out;
  };

  // Ids come from the package: maps without a prototype keep "__proto__" as an id.
  const atlases = Object.create(null);
  for (const [id, meta] of Object.entries(manifest.atlases ?? {})) atlases[id] = lazyEntry(meta);
  const assets = Object.create(null);
  for (const [id, meta] of Object.entries(manifest.assets ?? {})) {
    assets[id] = meta?.encoding === 'diced-image' ? dicedMetadata(meta) : lazyEntry(meta);
  }
  const instructionPlan = plan(manifest.instructions);
  plans.push(instructionPlan);
  refuseAmplification(plans, bytes.length - payloadOffset);
  const instructions = JSON.parse(utf8.decode(bytesOf(instructionPlan)));
  return { version, manifest, assets, atlases, instructions };
}

// The editor's one table of font types (the export's C++ copy is generated from it).
const FONT_BY_EXTENSION = fontTypes.extensions;
const FONT_ALIASES = fontTypes.aliases;

export function isFontMimeType(value) {
  if (typeof value !== 'string') return false;
  const v = value.trim().toLowerCase();
  return v.startsWith('font/') || v.startsWith('application/font') || v.startsWith('application/x-font');
}

export function normalizeFontMimeType(value) {
  if (typeof value !== 'string') return '';
  const v = value.trim().toLowerCase();
  if (Object.values(FONT_BY_EXTENSION).includes(v)) return v;
  if (FONT_ALIASES[v]) return FONT_ALIASES[v];
  if (FONT_BY_EXTENSION[v]) return FONT_BY_EXTENSION[v];
  const dot = v.lastIndexOf('.');
  return dot >= 0 ? FONT_BY_EXTENSION[v.slice(dot + 1)] ?? '' : '';
}

/** The type a package's declared type gives on its own ("" when the bytes must tell). */
export function declaredAssetMime(bundleMime) {
  const declared = typeof bundleMime === 'string' ? bundleMime : '';
  if (declared === '' || declared === 'application/octet-stream') return '';
  return isFontMimeType(declared) ? normalizeFontMimeType(declared) : declared;
}

export function resolveAssetMime({ bundleMime, detectedMime }) {
  const declared = typeof bundleMime === 'string' ? bundleMime : '';
  const wasFont = isFontMimeType(declared);
  const preferred = declaredAssetMime(declared);
  if (preferred) return preferred;
  if (typeof detectedMime === 'string' && detectedMime !== '') return detectedMime;
  if (wasFont) return 'application/octet-stream';
  return declared || 'application/octet-stream';
}

function edge(p, q, r) {
  return (r.x - p.x) * (q.y - p.y) - (r.y - p.y) * (q.x - p.x);
}

const positive = (n) => Number.isFinite(n) && n > 0;

// Draws the diced mesh back into the image's own pixel grid, sampling the
// atlas at the nearest texel (units were cut on whole pixels, so no blending).
export function rasterizeDicedMesh({ width, height, atlas, vertices, uvs, indices }) {
  if (!positive(width) || !positive(height)) throw new Error('Invalid diced image dimensions.');
  if (!atlas || !positive(atlas.width) || !positive(atlas.height) || !(atlas.pixels instanceof Uint8ClampedArray)) {
    throw new Error('Invalid diced atlas pixels.');
  }
  const w = Math.floor(width);
  const h = Math.floor(height);
  if (w * h > MAX_DICED_PIXELS) throw new RangeError(`Diced image of ${w} x ${h} pixels exceeds the ${MAX_DICED_PIXELS} allowed.`);
  const aw = Math.floor(atlas.width);
  const ah = Math.floor(atlas.height);
  const src = atlas.pixels;
  const out = new Uint8ClampedArray(w * h * 4);
  const verts = Array.isArray(vertices) ? vertices : [];
  const tex = Array.isArray(uvs) ? uvs : [];
  const tris = Array.isArray(indices) ? indices : [];
  const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
  const atlasPos = (uv) => ({
    s: Number(uv.u ?? uv.x ?? 0) * aw,
    t: Number(uv.v ?? uv.y ?? 0) * ah,
  });

  for (let i = 0; i + 2 < tris.length; i += 3) {
    const A = verts[tris[i]], B = verts[tris[i + 1]], C = verts[tris[i + 2]];
    const uA = tex[tris[i]], uB = tex[tris[i + 1]], uC = tex[tris[i + 2]];
    if (!A || !B || !C || !uA || !uB || !uC) continue;
    const area = edge(A, B, C);
    if (!(Math.abs(area) > EPSILON)) continue;
    const x0 = clamp(Math.floor(Math.min(A.x, B.x, C.x)), 0, w - 1);
    const x1 = clamp(Math.ceil(Math.max(A.x, B.x, C.x)) - 1, 0, w - 1);
    const y0 = clamp(Math.floor(Math.min(A.y, B.y, C.y)), 0, h - 1);
    const y1 = clamp(Math.ceil(Math.max(A.y, B.y, C.y)) - 1, 0, h - 1);
    if (x1 < x0 || y1 < y0) continue;
    const pa = atlasPos(uA), pb = atlasPos(uB), pc = atlasPos(uC);
    for (let y = y0; y <= y1; y++) {
      for (let x = x0; x <= x1; x++) {
        const P = { x: x + 0.5, y: y + 0.5 };
        const a = edge(B, C, P) / area;
        const b = edge(C, A, P) / area;
        const c = 1 - a - b;
        if (a < -EPSILON || b < -EPSILON || c < -EPSILON) continue;
        const col = clamp(Math.floor(a * pa.s + b * pb.s + c * pc.s), 0, aw - 1);
        const row = clamp(Math.floor(a * pa.t + b * pb.t + c * pc.t), 0, ah - 1);
        const from = (row * aw + col) * 4;
        const to = (y * w + x) * 4;
        out[to] = src[from];
        out[to + 1] = src[from + 1];
        out[to + 2] = src[from + 2];
        out[to + 3] = src[from + 3];
      }
    }
  }
  return out;
}

function defaultCreateObjectUrl(bytes, type) {
  return URL.createObjectURL(new Blob([bytes], { type }));
}

// Browser image services: atlas decoding and PNG encoding through a canvas.
export function createBrowserImageApi(env = globalThis) {
  function scratchCanvas(width, height) {
    let canvas;
    if (env.document?.createElement) {
      canvas = env.document.createElement('canvas');
      canvas.width = width;
      canvas.height = height;
    } else if (typeof env.OffscreenCanvas === 'function') {
      canvas = new env.OffscreenCanvas(width, height);
    } else {
      throw new Error('Canvas APIs are unavailable for diced image reconstruction.');
    }
    const context = canvas.getContext('2d', { willReadFrequently: true });
    if (!context) throw new Error('Failed to acquire a 2D canvas context.');
    return { canvas, context };
  }

  async function loadImage(blob) {
    if (typeof env.createImageBitmap === 'function') return env.createImageBitmap(blob);
    if (typeof env.Image !== 'function') throw new Error('Image decoding APIs are unavailable.');
    const url = env.URL.createObjectURL(blob);
    try {
      return await new Promise((resolve, reject) => {
        const image = new env.Image();
        image.onload = () => resolve(image);
        image.onerror = () => reject(new Error('Failed to decode atlas image.'));
        image.src = url;
      });
    } finally {
      env.URL.revokeObjectURL(url);
    }
  }

  return {
    async decodeImage(bytes, mime) {
      const image = await loadImage(new Blob([bytes], { type: mime || 'image/png' }));
      try {
        const width = image.width;
        const height = image.height;
        const { context } = scratchCanvas(width, height);
        context.clearRect(0, 0, width, height);
        context.drawImage(image, 0, 0);
        return { width, height, pixels: context.getImageData(0, 0, width, height).data };
      } finally {
        image.close?.();
      }
    },
    async encodePng(pixels, width, height) {
      const { canvas, context } = scratchCanvas(width, height);
      context.putImageData(new env.ImageData(pixels, width, height), 0, 0);
      if (typeof canvas.convertToBlob === 'function') return canvas.convertToBlob({ type: 'image/png' });
      return new Promise((resolve, reject) => {
        canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error('Failed to encode diced image as PNG.'))),
          'image/png');
      });
    },
  };
}

export async function rebuildDicedImage({ asset, atlases, atlasCache, imageApi, createObjectUrl }) {
  const api = imageApi ?? createBrowserImageApi();
  const toUrl = createObjectUrl ?? defaultCreateObjectUrl;
  const atlasId = asset?.atlasId;
  if (!atlasId) throw new Error('Diced image asset is missing atlasId.');
  if (!atlasCache.has(atlasId)) {
    const payload = atlases?.[atlasId];
    if (!payload?.buffer || payload.buffer.length === 0) throw new Error(`Missing diced atlas payload: ${atlasId}`);
    atlasCache.set(atlasId, api.decodeImage(payload.buffer, payload.mime || 'image/png'));
  }
  const atlas = await atlasCache.get(atlasId);
  const { width, height } = asset;
  const pixels = rasterizeDicedMesh({
    width, height, atlas, vertices: asset.vertices, uvs: asset.uvs, indices: asset.indices,
  });
  const png = await api.encodePng(pixels, width, height);
  return { url: toUrl(png, 'image/png'), type: 'image/png', size: width * height * 4 };
}

export async function decodePackageAssets(input, { imageApi, createObjectUrl } = {}) {
  const toUrl = createObjectUrl ?? defaultCreateObjectUrl;
  const { assets, atlases, instructions } = readPackageBin(input);
  const atlasCache = new Map();
  const decoded = Object.create(null);
  // assets with the same bytes and type share one object URL
  const urls = new Map();
  for (const [id, asset] of Object.entries(assets)) {
    if (asset.encoding === 'diced-image') {
      decoded[id] = await rebuildDicedImage({ asset, atlases, atlasCache, imageApi, createObjectUrl: toUrl });
      continue;
    }
    const { buffer } = asset;
    const sniffed = buffer.length > 0 ? await fileTypeFromBuffer(buffer) : undefined;
    const type = resolveAssetMime({ bundleMime: asset.mime, detectedMime: sniffed?.mime });
    if (!urls.has(buffer)) urls.set(buffer, new Map());
    const byType = urls.get(buffer);
    if (!byType.has(type)) byType.set(type, toUrl(buffer, type));
    decoded[id] = { url: byType.get(type), type, size: buffer.length };
  }
  return { assets: decoded, instructions };
}

/**
 * The package read for a player that loads assets when a screen needs them:
 * only the manifest and the instructions are read at once; an asset is
 * assembled, typed (sniffed only when its declared type does not say) and,
 * for a diced image, rebuilt on its first `entry` call. Entries are what the
 * renderer's loader takes: bytes (a view of the package, not a copy) or the
 * object URL of a rebuilt image.
 * @returns {{ instructions: object, has: (id: string) => boolean, ids: () => string[],
 *   entry: (id: string) => Promise<{ type: string, source: 'buffer'|'url', buffer?: Uint8Array, url?: string }> }}
 */
export function readPackageAssets(input, { imageApi, createObjectUrl } = {}) {
  const { assets, atlases, instructions } = readPackageBin(input);
  const atlasCache = new Map();
  const entries = new Map();
  async function load(id) {
    const asset = assets[id];
    if (asset.encoding === 'diced-image') {
      const { url, type } = await rebuildDicedImage({ asset, atlases, atlasCache, imageApi, createObjectUrl });
      return { url, type, source: 'url' };
    }
    const { buffer } = asset;
    let type = declaredAssetMime(asset.mime);
    if (!type) {
      const sniffed = buffer.length > 0 ? await fileTypeFromBuffer(buffer) : undefined;
      type = resolveAssetMime({ bundleMime: asset.mime, detectedMime: sniffed?.mime });
    }
    return { buffer, type, source: 'buffer' };
  }
  const has = (id) => typeof id === 'string' && Object.hasOwn(assets, id);
  return {
    instructions,
    has,
    ids: () => Object.keys(assets),
    entry(id) {
      if (!has(id)) return Promise.reject(Object.assign(new Error(`The package holds no asset "${id}".`), { code: 'asset_missing' }));
      if (!entries.has(id)) entries.set(id, load(id));
      return entries.get(id);
    },
  };
}
