// The minimap's items as one SVG of rectangles, one per item id, at world
// positions inside the transformed `.minimapItems` layer. One SVG paints as
// one layer, and a box drag moves its rectangle by two attributes, where
// thousands of positioned elements would each be laid out and painted again.
// The framework's views have no SVG namespace, hence this small keyed layer.
import { BOX_WIDTH, BOX_HEIGHT } from './geometry.js';

const SVG_NS = 'http://www.w3.org/2000/svg';

/**
 * A keyed minimap layer over `layer`.
 * @param {HTMLElement} layer
 */
export function createMinimapLayer(layer) {
  const doc = layer.ownerDocument;
  const svg = doc.createElementNS(SVG_NS, 'svg');
  svg.setAttribute('class', 'minimapSvg');
  const byId = new Map();
  const at = new Map();
  layer.replaceChildren(svg);

  const place = (id, rect, x, y) => {
    const last = at.get(id);
    if (last && last.x === x && last.y === y) return;
    rect.setAttribute('x', String(x));
    rect.setAttribute('y', String(y));
    at.set(id, { x, y });
  };

  return {
    element: (id) => byId.get(id),
    /** Moves one item's rectangle (a box drag). */
    move(id, x, y) {
      const rect = byId.get(id);
      if (rect) place(id, rect, x, y);
      return rect ?? null;
    },
    /**
     * Matches the rectangles to `items` ({id, x, y}); `bounds` (boxBounds)
     * sizes the SVG so that every rectangle lies inside it.
     */
    sync(items, bounds) {
      if (bounds) {
        const w = String(bounds.maxX - bounds.minX);
        const h = String(bounds.maxY - bounds.minY);
        const box = `${bounds.minX} ${bounds.minY} ${w} ${h}`;
        if (svg.getAttribute('viewBox') !== box) {
          svg.setAttribute('viewBox', box);
          svg.setAttribute('width', w);
          svg.setAttribute('height', h);
          svg.style.left = `${bounds.minX}px`;
          svg.style.top = `${bounds.minY}px`;
        }
      }
      const keep = new Set();
      for (const item of items) {
        keep.add(item.id);
        let rect = byId.get(item.id);
        if (!rect) {
          rect = doc.createElementNS(SVG_NS, 'rect');
          rect.setAttribute('class', 'minimapItem');
          rect.setAttribute('id', `mini-${item.id}`);
          rect.setAttribute('width', String(BOX_WIDTH));
          rect.setAttribute('height', String(BOX_HEIGHT));
          byId.set(item.id, rect);
          svg.append(rect);
        }
        place(item.id, rect, item.x, item.y);
      }
      for (const [id, rect] of byId) {
        if (keep.has(id)) continue;
        rect.remove();
        byId.delete(id);
        at.delete(id);
      }
    },
  };
}
