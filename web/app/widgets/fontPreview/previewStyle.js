// The font preview's box and text styles, built only from checked values:
// numbers become pixels, colours pass a `supports` check (CSS.supports in the
// page), and the family enters as a quoted CSS string.
import { cssString } from '../../../values/cssString.js';

export { cssString };

const GENERIC = new Set(['sans-serif', 'serif', 'monospace']);
const ALIGN = { s: 'flex-start', c: 'center', e: 'flex-end' };
const TEXT_ALIGN = new Set(['left', 'right', 'center', 'justify', 'start', 'end']);

const present = (v) => v !== undefined && v !== null && v !== '' && v !== 'undefined';
const num = (v) => (typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' ? Number(v) : Number.NaN);


/** Whether the font file should be loaded for this family. */
export function needsFontFile({ fontFamily, fileId }) {
  return present(fontFamily) && present(fileId) && !GENERIC.has(String(fontFamily).trim());
}

/** A colour accepted by `supports`, else undefined. */
export function checkedColor(v, supports) {
  if (!present(v) || typeof v !== 'string') return undefined;
  return supports('color', v) ? v : undefined;
}

function hexLuminance(color) {
  const m = /^#([0-9a-f]{3}|[0-9a-f]{6})$/i.exec(color.trim());
  if (!m) return null;
  const hex = m[1].length === 3 ? [...m[1]].map((c) => c + c).join('') : m[1];
  const [r, g, b] = [0, 2, 4].map((i) => parseInt(hex.slice(i, i + 2), 16));
  return (0.299 * r + 0.587 * g + 0.114 * b) / 255;
}

/**
 * The background: an explicit one (other than "transparent"); else, from a
 * hex text colour, "#a0a0a0" behind dark text and "#606060" behind light
 * text; else transparent.
 */
export function previewBackground({ color, backgroundColor }) {
  if (present(backgroundColor) && backgroundColor !== 'transparent') return backgroundColor;
  const luminance = typeof color === 'string' ? hexLuminance(color) : null;
  if (luminance === null) return 'transparent';
  return luminance < 0.5 ? '#a0a0a0' : '#606060';
}

const px = (v, fallback) => {
  const n = num(v);
  return Number.isFinite(n) ? n : fallback;
};

/**
 * The CSS texts of the box and the text.
 * @param {object} props the element's props
 * @param {(property: string, value: string) => boolean} supports
 */
export function previewStyles(props, supports) {
  const color = checkedColor(props.color ?? 'currentColor', supports) ?? 'currentColor';
  const strokeColor = checkedColor(props.strokeColor, supports) ?? 'transparent';
  const background = previewBackground({ color, backgroundColor: checkedColor(props.backgroundColor, supports) });
  const width = props.width === 'f' ? '100%' : `${Math.max(0, px(props.width, 200))}px`;
  const heightN = num(props.height);
  const height = Number.isFinite(heightN) ? `${Math.max(0, heightN)}px` : '100%';
  const padding = `${Math.max(0, px(props.padding, 0))}px`;
  const textAlign = TEXT_ALIGN.has(props.textAlign) ? props.textAlign : 'left';
  const box = [
    `width: ${width}`, `height: ${height}`, `padding: ${padding}`, `background: ${background}`,
    `align-items: ${ALIGN[props.ah] ?? 'flex-start'}`, `justify-content: ${ALIGN[props.av] ?? 'flex-start'}`,
    `text-align: ${textAlign}`,
  ];
  const family = present(props.fontFamily) ? `${cssString(props.fontFamily)}, sans-serif` : 'sans-serif';
  const lineHeightN = num(props.lineHeight);
  const lineHeight = Number.isFinite(lineHeightN) ? String(lineHeightN) : present(props.lineHeight) && supports('line-height', String(props.lineHeight)) ? String(props.lineHeight) : '1.5';
  const weight = present(props.fontWeight) && supports('font-weight', String(props.fontWeight)) ? String(props.fontWeight) : 'normal';
  const strokeWidth = Math.max(0, px(props.strokeWidth, 0));
  const text = [
    `font-family: ${family}`, `font-size: ${px(props.fontSize, 100)}px`, `line-height: ${lineHeight}`, `font-weight: ${weight}`,
    `color: ${color}`, `-webkit-text-stroke: ${strokeWidth}px ${strokeColor}`, 'paint-order: stroke fill',
  ];
  return { box: box.join('; '), text: text.join('; ') };
}

/** The text shown; "undefined" counts as none. */
export const previewTextOf = (v) => (present(v) && typeof v === 'string' ? v : '');
