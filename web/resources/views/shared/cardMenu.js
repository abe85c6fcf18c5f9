// The context menu of a card: opened at the pointer with the view's entries;
// a chosen entry becomes the view's event for the card under the menu.
import { emit, eventOf } from './emit.js';

export const cardMenuTemplate = [
  { 'tsln-dropdown-menu#cardMenu :items=${cardMenu.items} ?open=${cardMenu.isOpen} x="${cardMenu.x}" y="${cardMenu.y}" data-testid="card-menu"': '' },
];

export const cardMenuRefs = {
  cardMenu: { eventListeners: { 'item-click': { handler: 'handleCardMenuItemClick' }, close: { handler: 'handleCardMenuClose' } } },
};

export const cardMenuInitialState = () => ({ dropdownMenu: { isOpen: false, x: 0, y: 0, targetItemId: undefined, items: [] } });

export const cardMenuActions = {
  openCardMenu({ state }, { x, y, itemId, items }) {
    state.dropdownMenu = { isOpen: true, x: Math.round(x ?? 0), y: Math.round(y ?? 0), targetItemId: itemId, items: Array.isArray(items) ? items : [] };
  },
  closeCardMenu({ state }) {
    state.dropdownMenu = { isOpen: false, x: 0, y: 0, targetItemId: undefined, items: [] };
  },
};

export const cardMenuViewData = (state) => ({
  isOpen: state.dropdownMenu.isOpen, x: String(state.dropdownMenu.x), y: String(state.dropdownMenu.y), items: state.dropdownMenu.items,
});

/** Opens the menu for a card at the pointer of a contextmenu event. */
export function openCardMenu(deps, payload, itemId, items) {
  const event = eventOf(payload);
  deps.store.openCardMenu({ x: event?.clientX, y: event?.clientY, itemId, items });
  deps.render();
}

/**
 * The menu handlers of a view.
 * @param {Record<string, string>} eventsByValue entry value → event name
 */
export function createCardMenuHandlers(eventsByValue) {
  return {
    handleCardMenuClose(deps) {
      deps.store.closeCardMenu();
      deps.render();
    },
    handleCardMenuItemClick(deps, payload) {
      const value = eventOf(payload)?.detail?.item?.value;
      const itemId = deps.store.getState().dropdownMenu.targetItemId;
      deps.store.closeCardMenu();
      deps.render();
      if (typeof value !== 'string' || !Object.hasOwn(eventsByValue, value) || itemId === undefined) return;
      emit(deps, eventsByValue[value], { itemId });
    },
  };
}
