// The whiteboard's arrows as SVG elements, one per arrow id, kept in a layer
// the view leaves empty. A full sync adds, updates and removes by id, and
// rewrites an arrow only when an end moved or its weight changed; a box drag
// rewrites only the arrows of the dragged box. The framework's views have no
// SVG namespace, hence this small keyed layer of its own.
import { arrowGeometry } from './geometry.js';

const SVG_NS = 'http://www.w3.org/2000/svg';
const MARKER_ID = 'whiteboardArrowHead';

function markerDefs(doc) {
  const svg = doc.createElementNS(SVG_NS, 'svg');
  svg.setAttribute('width', '0');
  svg.setAttribute('height', '0');
  svg.style.position = 'absolute';
  const defs = doc.createElementNS(SVG_NS, 'defs');
  const marker = doc.createElementNS(SVG_NS, 'marker');
  for (const [k, v] of Object.entries({ id: MARKER_ID, markerWidth: '10', markerHeight: '10', refX: '10', refY: '5', orient: 'auto', markerUnits: 'userSpaceOnUse' })) marker.setAttribute(k, v);
  const polygon = doc.createElementNS(SVG_NS, 'polygon');
  polygon.setAttribute('points', '0 0, 10 5, 0 10');
  polygon.setAttribute('fill', 'var(--foreground, #eee)');
  marker.append(polygon);
  defs.append(marker);
  svg.append(defs);
  return svg;
}

function createArrow(doc, id) {
  const svg = doc.createElementNS(SVG_NS, 'svg');
  svg.setAttribute('id', id);
  svg.setAttribute('data-testid', 'whiteboard-arrow');
  svg.style.position = 'absolute';
  svg.style.overflow = 'visible';
  const path = doc.createElementNS(SVG_NS, 'path');
  path.setAttribute('fill', 'none');
  path.setAttribute('stroke', 'var(--foreground, #eee)');
  path.setAttribute('marker-end', `url(#${MARKER_ID})`);
  svg.append(path);
  return svg;
}

/** Writes one arrow's place, size, path and weight; returns its world rectangle. */
export function writeArrow(svg, source, target, thick) {
  const g = arrowGeometry(source, target);
  svg.style.left = `${g.left}px`;
  svg.style.top = `${g.top}px`;
  svg.setAttribute('width', String(g.width));
  svg.setAttribute('height', String(g.height));
  const path = svg.firstChild;
  path.setAttribute('d', g.path);
  path.setAttribute('stroke-width', thick ? '2.25' : '1.5');
  return { x: g.left, y: g.top, width: g.width, height: g.height };
}

/**
 * A keyed arrow layer over `layer`.
 * @param {HTMLElement} layer
 */
export function createArrowLayer(layer) {
  const doc = layer.ownerDocument;
  const byId = new Map();
  const rects = new Map();
  // what each arrow was last written from: its ends' places and its weight
  const drawn = new Map();
  const unchanged = (id, source, target, thick) => {
    const d = drawn.get(id);
    return d !== undefined && d.sx === source.x && d.sy === source.y && d.tx === target.x && d.ty === target.y && d.thick === thick;
  };
  const put = (id, svg, source, target, thick) => {
    rects.set(id, writeArrow(svg, source, target, thick));
    drawn.set(id, { sx: source.x, sy: source.y, tx: target.x, ty: target.y, thick });
  };
  layer.replaceChildren(markerDefs(doc));
  return {
    get size() {
      return byId.size;
    },
    element: (id) => byId.get(id),
    /** The arrow's world rectangle as last written. */
    rect: (id) => rects.get(id),
    /** Writes one arrow (a box drag) and keeps its rectangle. */
    write(arrow, source, target, thick) {
      const svg = byId.get(arrow.id);
      if (!svg) return null;
      put(arrow.id, svg, source, target, thick);
      return svg;
    },
    /** Matches the layer to `arrows` ({id, sourceId, targetId}) at the positions `positionOf` gives; returns the removed ids. */
    sync(arrows, positionOf, selectedId) {
      const keep = new Set();
      for (const arrow of arrows) {
        keep.add(arrow.id);
        let svg = byId.get(arrow.id);
        if (!svg) {
          svg = createArrow(doc, arrow.id);
          byId.set(arrow.id, svg);
          layer.append(svg);
        }
        const source = positionOf(arrow.sourceId);
        const target = positionOf(arrow.targetId);
        const thick = selectedId !== null && (arrow.sourceId === selectedId || arrow.targetId === selectedId);
        if (!unchanged(arrow.id, source, target, thick)) put(arrow.id, svg, source, target, thick);
      }
      const gone = [];
      for (const [id, svg] of byId) {
        if (keep.has(id)) continue;
        svg.remove();
        byId.delete(id);
        rects.delete(id);
        drawn.delete(id);
        gone.push(id);
      }
      return gone;
    },
  };
}
