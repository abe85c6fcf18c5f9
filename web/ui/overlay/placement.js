// Where a popover's container goes: the anchor point, the place code and the
// container's size give its left and top, kept 8px inside the viewport.

export const OFFSET = 8;
export const MARGIN = 8;

const num = (v) => {
  const n = Number(v);
  return v === null || v === undefined || v === '' || !Number.isFinite(n) ? 0 : n;
};

const PLACES = {
  t: (x, y, w, h) => [x - w / 2, y - h - OFFSET],
  ts: (x, y, w, h) => [x, y - h - OFFSET],
  te: (x, y, w, h) => [x - w, y - h - OFFSET],
  b: (x, y, w) => [x - w / 2, y + OFFSET],
  bs: (x, y) => [x, y + OFFSET],
  be: (x, y, w) => [x - w, y + OFFSET],
  l: (x, y, w, h) => [x - w - OFFSET, y - h / 2],
  ls: (x, y, w) => [x - w - OFFSET, y],
  le: (x, y, w, h) => [x - w - OFFSET, y - h],
  r: (x, y, w, h) => [x + OFFSET, y - h / 2],
  rs: (x, y) => [x + OFFSET, y],
  re: (x, y, w, h) => [x + OFFSET, y - h],
};

/**
 * @param {{x: unknown, y: unknown, place: unknown, width: number, height: number, viewportWidth: number, viewportHeight: number}} o
 * @returns {{left: number, top: number}}
 */
export function placePopover({ x, y, place, width, height, viewportWidth, viewportHeight }) {
  const at = Object.hasOwn(PLACES, place) ? PLACES[place] : PLACES.bs;
  const [l, t] = at(num(x), num(y), width, height);
  // The lower bound is applied last, so content larger than the viewport starts at the margin.
  return {
    left: Math.max(MARGIN, Math.min(l, viewportWidth - width - MARGIN)),
    top: Math.max(MARGIN, Math.min(t, viewportHeight - height - MARGIN)),
  };
}
