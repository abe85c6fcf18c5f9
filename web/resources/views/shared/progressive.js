// Progressive rendering of large grids: the first paint shows 8 cards and
// every animation frame adds 24 more, so a folder of thousands of images
// does not block the window. A changed item list keeps the cards already
// shown. The count runs across the groups in order; a collapsed group shows
// nothing and uses none of it.
//
// The planning here is pure; `createFrameSlots` holds the two animation
// frames a view may have pending (growth and the coalesced render) so its
// clean-up can cancel both.

export const INITIAL_COUNT = 8;
export const GROWTH_PER_FRAME = 24;

const childIds = (group) => (Array.isArray(group?.children) ? group.children.map((c) => c?.id) : []);

/** The signature of the groups: which cards stand where. */
export const groupsSignature = (groups) => JSON.stringify((Array.isArray(groups) ? groups : []).map((g) => [g?.id, childIds(g)]));

/** Cards of the open groups. */
export function countOpenCards(groups, collapsedIds = []) {
  const collapsed = new Set(collapsedIds);
  let n = 0;
  for (const g of Array.isArray(groups) ? groups : []) if (!collapsed.has(g?.id)) n += childIds(g).length;
  return n;
}

/**
 * One mount or update of the view.
 * @param {{ enabled: boolean, total: number, signature: string, stored: string, count: number, framePending: boolean }} o
 * @returns {{ step: 'off' | 'same' | 'changed', count: number, signature: string, cancel: boolean, schedule: boolean }}
 */
export function planProgressive({ enabled, total, signature, stored, count, framePending }) {
  if (!enabled) return { step: 'off', count: total, signature: '', cancel: true, schedule: false };
  if (signature === stored) return { step: 'same', count, signature, cancel: false, schedule: count < total && !framePending };
  const next = stored === '' ? Math.min(total, INITIAL_COUNT) : Math.min(total, Math.max(count, INITIAL_COUNT));
  return { step: 'changed', count: next, signature, cancel: true, schedule: next < total };
}

/** The count after one growth frame. */
export const grow = (count, total) => Math.min(total, count + GROWTH_PER_FRAME);

/**
 * How many cards each group shows when `count` cards are rendered in all.
 * @returns {number[]} per group, in order
 */
export function visibleCounts(groups, collapsedIds, count) {
  const collapsed = new Set(collapsedIds);
  let left = count;
  return (Array.isArray(groups) ? groups : []).map((g) => {
    if (collapsed.has(g?.id)) return 0;
    const shown = Math.min(left, childIds(g).length);
    left -= shown;
    return shown;
  });
}

/**
 * The cards that must be rendered to reach an item, or undefined when the item
 * is not shown (unknown id, or in a collapsed group).
 */
export function cardsNeededFor(groups, collapsedIds, itemId) {
  const collapsed = new Set(collapsedIds);
  let before = 0;
  for (const g of Array.isArray(groups) ? groups : []) {
    const ids = childIds(g);
    const at = ids.indexOf(itemId);
    if (at >= 0) return collapsed.has(g?.id) ? undefined : before + at + 1;
    if (!collapsed.has(g?.id)) before += ids.length;
  }
  return undefined;
}

/**
 * The scroll position that brings a card into the usable area, or undefined when it is visible.
 * @param {{ scrollTop: number, usableTop: number, bottom: number, cardTop: number, cardBottom: number }} o
 *   the container's usable top (below the sticky group header) and bottom, the card's box, all in client pixels
 */
export function scrollTarget({ scrollTop, usableTop, bottom, cardTop, cardBottom }) {
  const tall = cardBottom - cardTop > bottom - usableTop;
  const visible = tall ? cardBottom > usableTop && cardTop < bottom : cardTop >= usableTop && cardBottom <= bottom;
  if (visible) return undefined;
  if (cardTop < usableTop) return Math.max(0, scrollTop - (usableTop - cardTop));
  return Math.max(0, scrollTop + (cardBottom - bottom));
}

const requestFrame = (fn) => (typeof requestAnimationFrame === 'function' ? requestAnimationFrame(fn) : setTimeout(fn, 16));
const cancelFrame = (id) => (typeof cancelAnimationFrame === 'function' ? cancelAnimationFrame(id) : clearTimeout(id));

/**
 * Named animation-frame slots: at most one pending frame per name; `cancelAll`
 * is the clean-up of an unmounted view.
 */
export function createFrameSlots({ request = requestFrame, cancel = cancelFrame } = {}) {
  const pending = new Map();
  return {
    isPending: (name) => pending.has(name),
    /** Schedules `fn` unless a frame of that name is pending; returns whether it scheduled. */
    request(name, fn) {
      if (pending.has(name)) return false;
      pending.set(name, request(() => {
        pending.delete(name);
        fn();
      }));
      return true;
    },
    cancel(name) {
      if (!pending.has(name)) return;
      cancel(pending.get(name));
      pending.delete(name);
    },
    cancelAll() {
      for (const id of pending.values()) cancel(id);
      pending.clear();
    },
  };
}
