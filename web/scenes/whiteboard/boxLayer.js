// The whiteboard's boxes as elements keyed by item id, kept in a layer the
// view leaves empty. A sync after a render compares each item with what its
// element last showed (the item record itself, the tone, the culled flag) and
// writes only what differs, so a render after one drop touches one box, not
// thousands. A box drag, a hover and culling write through the same records.
import { BOX_WIDTH, BOX_HEIGHT } from './geometry.js';

const CULLED = 'culled';
const nameOf = (item) => (typeof item.name === 'string' ? item.name : '');

/** The box's tone and border weight classes, as the selection and the hover give them. */
export function boxClasses(selected, hovered) {
  return `${selected || hovered ? 'strong' : 'accent'} ${hovered && !selected ? 'thin' : 'thick'}`;
}

function startBadge(doc) {
  const badge = doc.createElement('div');
  badge.className = 'startBadge';
  badge.setAttribute('data-testid', 'start-badge');
  const dot = doc.createElement('span');
  dot.className = 'startDot';
  dot.textContent = 'Start';
  const bar = doc.createElement('span');
  bar.className = 'startBar';
  badge.append(dot, bar);
  return badge;
}

function createBox(doc, item) {
  const el = doc.createElement('div');
  el.id = `item-${item.id}`;
  el.dataset.itemId = item.id;
  el.style.width = `${BOX_WIDTH}px`;
  el.style.height = `${BOX_HEIGHT}px`;
  const name = doc.createElement('span');
  name.className = 'name';
  el.append(name);
  return el;
}

/**
 * A keyed box layer over `layer`.
 * @param {HTMLElement} layer
 */
export function createBoxLayer(layer) {
  const doc = layer.ownerDocument;
  /** id → {el, item, x, y, name, isInit, classes, culled} */
  const boxes = new Map();
  layer.replaceChildren();

  const writeClass = (box) => {
    box.el.className = `box ${box.classes}${box.culled ? ` ${CULLED}` : ''}`;
  };
  const place = (box, x, y) => {
    if (box.x !== x) box.el.style.left = `${x}px`;
    if (box.y !== y) box.el.style.top = `${y}px`;
    box.x = x;
    box.y = y;
  };

  function update(box, item) {
    box.item = item;
    place(box, item.x, item.y);
    const name = nameOf(item);
    if (box.name !== name) {
      box.el.firstChild.textContent = name;
      box.name = name;
    }
    const isInit = item.isInit === true;
    if (box.isInit !== isInit) {
      if (isInit) box.el.append(startBadge(doc));
      else box.el.querySelector('.startBadge')?.remove();
      box.isInit = isInit;
    }
  }

  return {
    get size() {
      return boxes.size;
    },
    element: (id) => boxes.get(id)?.el,
    isCulled: (id) => boxes.get(id)?.culled === true,
    /** Writes a box's place (a drag); the next sync puts it where its item says. */
    move(id, x, y) {
      const box = boxes.get(id);
      if (box) place(box, x, y);
    },
    /** Sets a box's tone from the selection and the hover. */
    paint(id, selected, hovered) {
      const box = boxes.get(id);
      const classes = boxClasses(selected, hovered);
      if (!box || box.classes === classes) return;
      box.classes = classes;
      writeClass(box);
    },
    setCulled(id, culled) {
      const box = boxes.get(id);
      if (!box || box.culled === culled) return;
      box.culled = culled;
      writeClass(box);
    },
    /**
     * Matches the layer to `items` ({id, name, x, y, isInit}) in their order;
     * an item record seen last time with the same tone costs a comparison.
     * `culledOf(item)` says whether a new box starts culled.
     */
    sync(items, selectedId, hoveredId, culledOf) {
      const keep = new Set(items.map((item) => item.id));
      for (const [id, box] of boxes) {
        if (keep.has(id)) continue;
        box.el.remove();
        boxes.delete(id);
      }
      let prev = null;
      for (const item of items) {
        let box = boxes.get(item.id);
        if (!box) {
          box = { el: createBox(doc, item), item: null, x: NaN, y: NaN, name: null, isInit: false, classes: null, culled: culledOf(item) };
          boxes.set(item.id, box);
        }
        if (box.item !== item || box.x !== item.x || box.y !== item.y) update(box, item);
        const classes = boxClasses(item.id === selectedId, item.id === hoveredId);
        if (box.classes !== classes) {
          box.classes = classes;
          writeClass(box);
        }
        // in the items' order, moving only what is out of place
        const next = prev ? prev.nextSibling : layer.firstChild;
        if (next !== box.el) layer.insertBefore(box.el, next);
        prev = box.el;
      }
    },
  };
}
