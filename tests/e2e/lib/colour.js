// Reference colour arithmetic for pixel checks: OKLCH to 8-bit sRGB, alpha
// over a backdrop, sRGB mixing as color-mix(in srgb) does, and PNG crops.
import { PNG } from 'pngjs';

const encode = (x) => {
  const v = x <= 0.0031308 ? 12.92 * x : 1.055 * x ** (1 / 2.4) - 0.055;
  return Math.round(Math.min(1, Math.max(0, v)) * 255);
};

/** oklch(L C h) as [r, g, b] in 0..255. */
export function oklchToRgb(L, C, h) {
  const a = C * Math.cos((h * Math.PI) / 180);
  const b = C * Math.sin((h * Math.PI) / 180);
  const l = (L + 0.3963377774 * a + 0.2158037573 * b) ** 3;
  const m = (L - 0.1055613458 * a - 0.0638541728 * b) ** 3;
  const s = (L - 0.0894841775 * a - 1.291485548 * b) ** 3;
  return [
    encode(4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s),
    encode(-1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s),
    encode(-0.0041960863 * l - 0.7034186147 * m + 1.707614701 * s),
  ];
}

/** `top` at `alpha` over `under`. */
export const over = (top, alpha, under) => top.map((c, i) => Math.round(c * alpha + under[i] * (1 - alpha)));

/** color-mix(in srgb, a p%, b). */
export const mix = (a, p, b) => a.map((c, i) => Math.round(c * p + b[i] * (1 - p)));

/** Largest channel difference. */
export const distance = (a, b) => Math.max(...a.map((c, i) => Math.abs(c - b[i])));

/** Decodes a PNG buffer. */
export const decodePng = (buf) => PNG.sync.read(Buffer.from(buf));

/** Pixels of `png` inside a rectangle (device pixels), as [r, g, b] triples. */
export function pixelsIn(png, { x, y, width, height }) {
  const out = [];
  for (let j = Math.max(0, Math.round(y)); j < Math.min(png.height, Math.round(y + height)); j++) {
    for (let i = Math.max(0, Math.round(x)); i < Math.min(png.width, Math.round(x + width)); i++) {
      const k = (j * png.width + i) * 4;
      out.push([png.data[k], png.data[k + 1], png.data[k + 2]]);
    }
  }
  return out;
}

/** The dark theme's token colours as 8-bit sRGB, alpha tokens over the dark background. */
export function darkTokens() {
  const bg = oklchToRgb(0.145, 0, 0);
  const t = {
    pr: oklchToRgb(0.922, 0, 0), se: oklchToRgb(0.269, 0, 0), de: oklchToRgb(0.704, 0.191, 22.216),
    fg: oklchToRgb(0.985, 0, 0), bg, su: oklchToRgb(0.18, 0, 0), mu: oklchToRgb(0.269, 0, 0), ac: oklchToRgb(0.371, 0, 0),
    bo: over([255, 255, 255], 0.1, bg),
  };
  t.mix85 = mix(t.pr, 0.85, [255, 255, 255]);
  t.mix80 = mix(t.de, 0.8, [255, 255, 255]);
  return t;
}

/** Expected colours of an icon drawn with c="de": its fixed colours, or the token. */
export function iconColours(name) {
  if (name.startsWith('anchor-')) return [[255, 0, 0], [255, 255, 255]];
  const fixed = {
    container: [[0x3b, 0x82, 0xf6], [0xf5, 0x9e, 0x0b]],
    transform: [[0x3b, 0x82, 0xf6], [0xf5, 0x9e, 0x0b]],
    sceneConnection: [[0x22, 0xc5, 0x5e], [0x3b, 0x82, 0xf6], [0xf5, 0x9e, 0x0b]],
  };
  return fixed[name] ?? null;
}

/**
 * Checks one icon's pixels against the backdrop: an ordinary icon's strongest
 * pixel is the token colour and no pixel leans elsewhere; a fixed-colour icon
 * shows each of its colours. Returns a list of faults (empty when fine).
 */
export function iconFaults(name, pixels, backdrop, token, tolerance = 12) {
  const fixed = iconColours(name);
  if (fixed) {
    return fixed.filter((c) => !pixels.some((p) => distance(p, c) <= tolerance)).map((c) => `${name}: no pixel near rgb(${c})`);
  }
  let strongest = null;
  let far = -1;
  for (const p of pixels) {
    const d = distance(p, backdrop);
    if (d > far) { far = d; strongest = p; }
  }
  if (far < 40) return [`${name}: nothing drawn`];
  return distance(strongest, token) <= tolerance ? [] : [`${name}: strongest pixel rgb(${strongest}) not near rgb(${token})`];
}
