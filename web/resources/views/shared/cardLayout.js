// Sizes of the grid cards: the scale factor (scale mode only), the scaled
// preview sizes, which cards fill a full-width frame, and preview ratios.
import { gridTemplate, readFlag } from './viewProps.js';

export const MEDIA_CARD_WIDTH = 225;
export const MEDIA_HEIGHT = 150;
const RATIO_RE = /^\s*\d+(\.\d+)?\s*\/\s*\d+(\.\d+)?\s*$/;

/** A ratio text "W / H" as given, or undefined when it is anything else. */
export const safeRatio = (v) => (typeof v === 'string' && RATIO_RE.test(v) ? v.trim() : undefined);

const positive = (v, fallback) => {
  const n = typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' ? Number(v) : NaN;
  return Number.isFinite(n) && n > 0 ? n : fallback;
};

/**
 * The layout of a media grid.
 * @param {object} props @param {{ zoomLevel: number, itemsPerRow: number }} state
 * @param {boolean} columnsMode
 */
export function mediaLayout(props, state, columnsMode) {
  const touch = readFlag(props.mobileLayout, false);
  const factor = columnsMode || touch ? 1 : state.zoomLevel;
  const scaled = (v) => Math.max(1, Math.round(v * factor));
  const imageHeight = scaled(positive(props.imageHeight, 150));
  const imageWidth = scaled(positive(props.maxWidth, 400));
  const mediaWidth = scaled(MEDIA_CARD_WIDTH);
  const mediaHeight = scaled(MEDIA_HEIGHT);
  const fullWidthProp = readFlag(props.fullWidthImageCards, false);
  const groups = Array.isArray(props.groups) ? props.groups : [];
  const anyImage = groups.some((g) => (Array.isArray(g?.children) ? g.children : []).some((c) => c?.cardKind === 'image'));
  const template = touch || fullWidthProp
    ? gridTemplate({ single: true })
    : columnsMode ? gridTemplate({ single: false, columns: state.itemsPerRow }) : gridTemplate({ single: false, width: anyImage ? imageWidth : mediaWidth });
  return {
    gridTemplate: template,
    fullWidth: columnsMode || touch || fullWidthProp,
    imageHeight, imageWidth, mediaWidth, mediaHeight,
    imageRatio: safeRatio(props.imageCardAspectRatio),
  };
}
