// Rect fills: colours, transparency and gradients. Gradients in "global"
// space are given in stage coordinates and turned into the rectangle's own.

import { FillGradient } from 'pixi.js';
import { roundHalfUp } from '../state/round.js';

const TRANSPARENT = Object.freeze({ color: 0, alpha: 0 });
const isClear = (c) => c === undefined || c === null || c === '' || c === 'transparent';

const defined = (options) => Object.fromEntries(Object.entries(options).filter(([, v]) => v !== undefined));

const sortedStops = (stops) => [...(stops ?? [])].sort((a, b) => a.offset - b.offset).map((s) => ({ offset: s.offset, color: s.color }));

/** Stage point → the rectangle's local coordinates (before its pivot). */
export function toLocalPoint(point, element) {
  const ox = element.originX;
  const oy = element.originY;
  const dx = point.x - roundHalfUp(element.x + ox);
  const dy = point.y - roundHalfUp(element.y + oy);
  const a = (-(element.rotation ?? 0) * Math.PI) / 180;
  return { x: dx * Math.cos(a) - dy * Math.sin(a) + ox, y: dx * Math.sin(a) + dy * Math.cos(a) + oy };
}

/**
 * The fill style for a parsed rect, and the gradient it owns (to destroy later).
 * @returns {{style: object, gradient: FillGradient | null}}
 */
export function rectFill(element) {
  const fill = element.fill;
  if (isClear(fill)) return { style: TRANSPARENT, gradient: null };
  if (typeof fill === 'string') return { style: { color: fill }, gradient: null };
  if (typeof fill !== 'object') return { style: TRANSPARENT, gradient: null };
  if (fill.type === 'solid') return { style: isClear(fill.color) ? TRANSPARENT : { color: fill.color }, gradient: null };
  if (fill.type === 'linear-gradient' || fill.type === 'radial-gradient') {
    const global = fill.coordinateSpace === 'global';
    const point = (p, fallback) => {
      const given = p ?? fallback;
      if (!given) return undefined;
      return global ? toLocalPoint(given, element) : given;
    };
    const common = { colorStops: sortedStops(fill.stops), textureSpace: global ? 'global' : fill.coordinateSpace };
    if (fill.textureSize !== undefined) common.textureSize = fill.textureSize;
    if (fill.wrapMode !== undefined) common.wrapMode = fill.wrapMode;
    const gradient = fill.type === 'linear-gradient'
      ? new FillGradient(defined({ type: 'linear', start: point(fill.start, global ? { x: 0, y: 0 } : undefined), end: point(fill.end, global ? { x: 0, y: 1 } : undefined), ...common }))
      : new FillGradient(defined({
        type: 'radial', center: point(fill.innerCenter, global ? { x: 0.5, y: 0.5 } : undefined), innerRadius: fill.innerRadius,
        outerCenter: point(fill.outerCenter), outerRadius: fill.outerRadius, scale: fill.scale, rotation: fill.rotation, ...common,
      }));
    return { style: gradient, gradient };
  }
  return { style: fill, gradient: null };
}
