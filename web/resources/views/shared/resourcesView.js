// The frame every resource grid view is built from: the header, the groups
// with their sticky headers and cards, the empty states, the tag filter and
// zoom popovers and the card menu. A view gives only what differs: its card
// template and card data, its group button, its empty tiles, its menu events
// and which of zoom, drag-and-drop upload and progressive rendering it has.
//
// The views hold no repository data: the page hands them ready groups and
// the selection, and they answer with bubbling events. Ids from events and
// `data-item-id` are looked up as own entries of the groups; an unknown id
// does nothing.
//
// Renders after a prop change are coalesced into one animation frame; the
// progressive growth frames and that render frame live in one slot set per
// element, which the clean-up cancels.
import { parseTemplate } from '../../../framework/mortise/parse.js';
import { cardMenuActions, cardMenuInitialState, cardMenuRefs, cardMenuTemplate, cardMenuViewData, createCardMenuHandlers, openCardMenu } from './cardMenu.js';
import { emit, eventOf, itemIdOfTarget } from './emit.js';
import { collapseActions, collapseInitialState, createGroupHeaderHandlers, groupHeaderRefs, groupHeaderStyles, groupHeaderTemplate, groupHeaderViewData, groupOfTarget } from './groupHeader.js';
import { headerHandlers, headerRefs, headerStyles, headerTemplate, headerViewData } from './header.js';
import { cardsNeededFor, countOpenCards, createFrameSlots, grow, groupsSignature, planProgressive, scrollTarget, visibleCounts, INITIAL_COUNT } from './progressive.js';
import { tagFilterActions, tagFilterHandlers, tagFilterInitialState, tagFilterRefs, tagFilterStyles, tagFilterTemplate, tagFilterViewData } from './tagFilterPopover.js';
import { acceptText, emptyText, findCard, readFlag, splitDroppedFiles } from './viewProps.js';
import { createZoom, zoomHeaderTemplate, zoomPopoverTemplate, zoomRefs, zoomStyles } from './zoomControls.js';

const PADDING_RE = /^\d+(\.\d+)?(px|rem|em|%|vh)?$/;
const groupsOf = (props) => (Array.isArray(props.groups) ? props.groups : []);
const childrenOf = (group) => (Array.isArray(group?.children) ? group.children : []);

/** The props every view shares. */
export const SHARED_PROPS = {
  navTitle: { type: 'string' },
  groups: { type: 'array' },
  selectedItemId: { type: 'string' },
  selectedFolderId: { type: 'string' },
  searchQuery: { type: 'string' },
  searchPlaceholder: { type: 'string' },
  showSearch: { type: ['boolean', 'string'] },
  searchInFilterPopover: { type: ['boolean', 'string'] },
  tagFilterOptions: { type: 'array' },
  selectedTagFilterValues: { type: 'array' },
  tagFilterPlaceholder: { type: 'string' },
  showTagFilter: { type: ['boolean', 'string'] },
  showMenuButton: { type: ['boolean', 'string'] },
  mobileLayout: { type: ['boolean', 'string'] },
  emptyMessage: { type: 'string' },
  scrollBottomPadding: { type: 'string' },
};

const SHARED_EVENTS = ['search-input', 'tag-filter-change', 'menu-click', 'item-click'];

const frameStyles = {
  '.view': { position: 'relative', display: 'flex', 'flex-direction': 'column', width: '100%', height: '100%', 'min-height': '0', 'box-sizing': 'border-box' },
  '.scroll': { flex: '1 1 auto', 'min-height': '0', 'overflow-y': 'auto', position: 'relative' },
  '.group': { position: 'relative' },
  '.grid': { display: 'grid', gap: 'var(--spacing-md)', padding: 'var(--spacing-sm) var(--spacing-md) var(--spacing-md)' },
  '.list': { display: 'flex', 'flex-direction': 'column', gap: 'var(--spacing-sm)', padding: 'var(--spacing-sm) var(--spacing-md) var(--spacing-md)' },
  '.emptyMessage': { padding: 'var(--spacing-xl) var(--spacing-md)', color: 'var(--muted-foreground)', 'font-size': 'var(--sm-font-size)', 'text-align': 'center' },
  '.tile': {
    display: 'flex', 'flex-direction': 'column', 'align-items': 'center', 'justify-content': 'center', gap: 'var(--spacing-sm)', height: '150px',
    margin: 'var(--spacing-sm) var(--spacing-md)', border: '1px dashed var(--border)', 'border-radius': 'var(--border-radius-md)', cursor: 'pointer',
    color: 'var(--muted-foreground)', 'font-size': 'var(--sm-font-size)', 'grid-column': '1 / -1',
  },
  '.tile:hover': { background: 'var(--accent)', color: 'var(--foreground)' },
  '.rootTile': { width: '300px', height: '200px', margin: 'var(--spacing-xl) auto' },
  '.dropOverlay': {
    position: 'absolute', inset: '0', 'z-index': '3', display: 'flex', 'align-items': 'center', 'justify-content': 'center', 'pointer-events': 'none',
    border: '2px solid var(--primary)', background: 'color-mix(in srgb, var(--primary) 12%, transparent)', color: 'var(--foreground)', 'font-size': 'var(--sm-font-size)',
  },
};

/**
 * @typedef {object} ViewSpec
 * @property {string} componentName
 * @property {'grid' | 'list'} layout
 * @property {object} props the view's own props schema entries
 * @property {string[]} events the view's own events
 * @property {'both' | 'columns' | null} zoom
 * @property {boolean} [backButton]
 * @property {boolean} [dragDrop] drag-and-drop upload per group
 * @property {boolean} [progressive] progressive rendering (switched on by the prop)
 * @property {boolean} [emitCollapse] report group-collapse-change
 * @property {string} [emptyNoun] "items" or "characters"
 * @property {object[]} cardTemplate the template of one card, inside `$for card in group.cards`
 * @property {object} cardRefs, cardStyles
 * @property {object[]} [tileTemplate] the tile of an open empty group, inside the group loop
 * @property {object[]} [rootTileTemplate] the tile shown without groups
 * @property {(props: object) => boolean} canAct uploads or adds allowed
 * @property {(props: object) => {icon: string, text: string}} groupAction the group button's look
 * @property {(deps: any, group: any | undefined, event: Event) => void} onAct group button, tile or root tile pressed (no group for the root tile)
 * @property {Record<string, string>} menuEvents menu entry value → event
 * @property {(props: object) => object[]} menuItems the menu when the page passes none
 * @property {boolean} [menuFromProps] false: the menu is always `menuItems` (default true)
 * @property {(props: object, state: object) => object} layoutOf grid template and card sizing of the whole view
 * @property {(item: object, ctx: object) => object} buildCard
 * @property {object} [methods] names of the public methods the view has
 */

/** Builds a view's registry entry from its differences. */
export function createResourcesView(spec) {
  const zoom = spec.zoom ? createZoom({ modes: spec.zoom }) : undefined;
  const slotsByStore = new WeakMap();
  const slotsOf = (deps) => {
    let slots = slotsByStore.get(deps.store);
    if (!slots) slotsByStore.set(deps.store, (slots = createFrameSlots()));
    return slots;
  };
  const progressiveOn = (props) => Boolean(spec.progressive) && readFlag(props.progressiveRender, false);

  const template = parseTemplate([
    {
      'div#viewRoot.view data-testid="resources-view"': [
        ...headerTemplate(zoom ? zoomHeaderTemplate : []),
        {
          'div#scrollArea.scroll data-testid="resources-scroll" style="padding-bottom: ${scrollBottomPadding}"': [
            {
              '$if hasGroups': [{
                '$for group in groups': [{
                  'div#grp${group.index}.group data-index="${group.index}" data-group-id="${group.id}" data-testid="group"': [
                    ...groupHeaderTemplate,
                    {
                      '$if group.isOpen': [{
                        '$if group.hasCards': [{
                          'div.${containerClass} style="grid-template-columns: ${gridColumns}" data-testid="group-cards"': [{ '$for card in group.cards': spec.cardTemplate }],
                        }],
                        '$elif group.showTile': spec.tileTemplate ?? [],
                      }],
                    },
                    { '$if group.isDragTarget': [{ 'div.dropOverlay data-testid="drop-overlay"': '${group.dropText}' }] },
                  ],
                }],
              }],
              '$elif showEmptyMessage': [{ 'div.emptyMessage data-testid="empty-message"': '${emptyMessage}' }],
              '$elif showRootTile': spec.rootTileTemplate ?? [],
              $else: [{ 'div.emptyMessage data-testid="no-data"': 'No data' }],
            },
          ],
        },
        ...tagFilterTemplate,
        ...(zoom ? zoomPopoverTemplate : []),
        ...cardMenuTemplate,
      ],
    },
  ]);

  const refs = {
    ...headerRefs,
    ...tagFilterRefs,
    ...(zoom ? zoomRefs : {}),
    ...cardMenuRefs,
    ...groupHeaderRefs,
    ...(spec.dragDrop ? {
      'grp*': {
        eventListeners: {
          dragenter: { handler: 'handleGroupDragEnter' },
          dragover: { handler: 'handleGroupDragOver' },
          dragleave: { handler: 'handleGroupDragLeave' },
          drop: { handler: 'handleGroupDrop' },
        },
      },
    } : {}),
    ...spec.cardRefs,
  };
  const styles = { ...frameStyles, ...headerStyles, ...groupHeaderStyles, ...tagFilterStyles, ...(zoom ? zoomStyles : {}), ...spec.cardStyles };

  // ------------------------------------------------------------------ store

  const store = {
    createInitialState: ({ props }) => ({
      ...collapseInitialState(),
      ...tagFilterInitialState(),
      ...cardMenuInitialState(),
      ...(zoom ? zoom.initialState({ props }) : {}),
      ...(spec.progressive ? { progressiveRenderedItemCount: INITIAL_COUNT, progressiveRenderSignature: '' } : {}),
      ...(spec.dragDrop ? { draggingGroupId: undefined } : {}),
    }),
    ...collapseActions,
    ...tagFilterActions,
    ...cardMenuActions,
    ...(zoom ? zoom.actions : {}),
    setProgress({ state }, { count, signature }) {
      if (count !== undefined) state.progressiveRenderedItemCount = count;
      if (signature !== undefined) state.progressiveRenderSignature = signature;
    },
    setDraggingGroup({ state }, { groupId }) {
      state.draggingGroupId = groupId;
    },
    selectViewData: ({ state, props }) => selectViewData(props, state),
  };

  function selectViewData(props, state) {
    const groups = groupsOf(props);
    const layout = spec.layoutOf(props, state);
    const canAct = spec.canAct(props);
    const action = canAct ? spec.groupAction(props) : undefined;
    const counts = progressiveOn(props) ? visibleCounts(groups, state.collapsedIds, state.progressiveRenderedItemCount) : groups.map((g) => childrenOf(g).length);
    const ctx = { props, state, layout, lazyShown: 0 };
    const viewGroups = groups.map((group, gi) => {
      const collapsed = state.collapsedIds.includes(group?.id);
      const children = childrenOf(group);
      return {
        ...groupHeaderViewData({ group, index: gi, collapsed, selectedFolderId: props.selectedFolderId, action }),
        isOpen: !collapsed,
        hasCards: children.length > 0,
        showTile: canAct && children.length === 0,
        isDragTarget: Boolean(spec.dragDrop) && canAct && state.draggingGroupId !== undefined && state.draggingGroupId === group?.id,
        dropText: `Drop files to upload to ${typeof group?.fullLabel === 'string' ? group.fullLabel : ''}`,
        cards: collapsed ? [] : children.slice(0, counts[gi]).map((item, ci) => spec.buildCard(item, { ...ctx, n: `${gi}x${ci}`, groupIndex: gi })),
      };
    });
    const query = typeof props.searchQuery === 'string' ? props.searchQuery : '';
    const tagCount = Array.isArray(props.selectedTagFilterValues) ? props.selectedTagFilterValues.length : 0;
    const filtered = query.trim() !== '' || tagCount > 0;
    const message = typeof props.emptyMessage === 'string' && props.emptyMessage !== '' ? props.emptyMessage : emptyText({ searchQuery: query, tagCount, noun: spec.emptyNoun });
    const padding = typeof props.scrollBottomPadding === 'string' && PADDING_RE.test(props.scrollBottomPadding.trim()) ? props.scrollBottomPadding.trim() : '0px';
    return {
      header: headerViewData(props, { backButton: spec.backButton }),
      tagFilter: tagFilterViewData(props, state),
      cardMenu: cardMenuViewData(state),
      ...(zoom ? { zoom: zoom.viewData(props, state) } : {}),
      containerClass: spec.layout === 'list' ? 'list' : 'grid',
      gridColumns: layout.gridTemplate ?? '1fr',
      scrollBottomPadding: padding,
      hasGroups: groups.length > 0,
      groups: viewGroups,
      showEmptyMessage: groups.length === 0 && filtered,
      emptyMessage: message,
      showRootTile: groups.length === 0 && !filtered && canAct && Boolean(spec.rootTileTemplate),
      ...layout.viewData,
    };
  }

  // -------------------------------------------------------------- rendering

  function scheduleGrowth(deps) {
    slotsOf(deps).request('grow', () => {
      const state = deps.store.getState();
      const total = countOpenCards(groupsOf(deps.props), state.collapsedIds);
      const count = grow(state.progressiveRenderedItemCount, total);
      deps.store.setProgress({ count });
      deps.render();
      if (count < total) scheduleGrowth(deps);
    });
  }

  /** The progressive bookkeeping of a mount or update; returns its step. */
  function syncProgressive(deps) {
    if (!spec.progressive) return 'off';
    const slots = slotsOf(deps);
    const state = deps.store.getState();
    const groups = groupsOf(deps.props);
    const plan = planProgressive({
      enabled: progressiveOn(deps.props),
      total: countOpenCards(groups, state.collapsedIds),
      signature: groupsSignature(groups),
      stored: state.progressiveRenderSignature,
      count: state.progressiveRenderedItemCount,
      framePending: slots.isPending('grow'),
    });
    if (plan.cancel) slots.cancel('grow');
    deps.store.setProgress({ count: plan.count, signature: plan.signature });
    if (plan.schedule) scheduleGrowth(deps);
    return plan.step;
  }

  const requestRender = (deps) => slotsOf(deps).request('render', () => deps.render());

  // --------------------------------------------------------------- handlers

  const itemsOfMenu = (props) => (spec.menuFromProps !== false && Array.isArray(props.itemContextMenuItems) ? props.itemContextMenuItems : spec.menuItems(props));
  const cardOf = (deps, payload) => {
    const found = findCard(groupsOf(deps.props), itemIdOfTarget(payload));
    return found && found.item.isInteractive !== false ? found : undefined;
  };

  function scrollItemIntoView(deps, payload) {
    const { itemId, behavior = 'auto' } = eventOf(payload)?.detail ?? {};
    const groups = groupsOf(deps.props);
    const state = deps.store.getState();
    const needed = cardsNeededFor(groups, state.collapsedIds, itemId);
    if (needed === undefined) return false;
    if (progressiveOn(deps.props) && state.progressiveRenderedItemCount < needed) {
      deps.store.setProgress({ count: needed });
      deps.render();
    }
    const gi = groups.findIndex((g) => childrenOf(g).some((c) => c?.id === itemId));
    const ci = childrenOf(groups[gi]).findIndex((c) => c?.id === itemId);
    const slots = slotsOf(deps);
    slots.cancel('scroll');
    slots.request('scroll', () => {
      const container = deps.refs.scrollArea;
      const card = deps.refs[`card${gi}x${ci}`] ?? deps.refs[`inert${gi}x${ci}`];
      if (!container || !card) return;
      const box = container.getBoundingClientRect();
      const header = deps.refs[`grpHeader${gi}`]?.getBoundingClientRect?.();
      const cardBox = card.getBoundingClientRect();
      const top = scrollTarget({
        scrollTop: container.scrollTop, usableTop: box.top + (header?.height ?? 0) + 12, bottom: box.bottom, cardTop: cardBox.top, cardBottom: cardBox.bottom,
      });
      if (top !== undefined) container.scrollTo({ top, behavior: behavior === 'smooth' ? 'smooth' : 'auto' });
    });
    return true;
  }

  function setGroupCollapsed(deps, payload) {
    const { groupId, collapsed } = eventOf(payload)?.detail ?? {};
    if (typeof groupId !== 'string') return;
    deps.store.setCollapsed({ groupId, collapsed: collapsed === true });
    syncProgressive(deps);
    deps.render();
  }

  const dragHandlers = spec.dragDrop ? {
    handleGroupDragEnter(deps, payload) {
      const group = groupOfTarget(deps, payload);
      if (!spec.canAct(deps.props) || typeof group?.id !== 'string') return;
      eventOf(payload).preventDefault?.();
      if (deps.store.getState().draggingGroupId === group.id) return;
      deps.store.setDraggingGroup({ groupId: group.id });
      deps.render();
    },
    handleGroupDragOver(deps, payload) {
      if (spec.canAct(deps.props)) eventOf(payload).preventDefault?.();
    },
    handleGroupDragLeave(deps, payload) {
      const event = eventOf(payload);
      const related = event.relatedTarget;
      if (related && event.currentTarget?.contains?.(related)) return;
      const group = groupOfTarget(deps, payload);
      if (deps.store.getState().draggingGroupId !== group?.id) return;
      deps.store.setDraggingGroup({ groupId: undefined });
      deps.render();
    },
    handleGroupDrop(deps, payload) {
      const event = eventOf(payload);
      if (!spec.canAct(deps.props)) return;
      event.preventDefault?.();
      const group = groupOfTarget(deps, payload);
      deps.store.setDraggingGroup({ groupId: undefined });
      deps.render();
      if (typeof group?.id !== 'string') return;
      const { files, rejectedFiles } = splitDroppedFiles(event.dataTransfer?.files, deps.props.acceptedFileTypes);
      const targetGroupId = group.id;
      if (rejectedFiles.length > 0) emit(deps, 'files-drop-rejected', { rejectedFiles, targetGroupId, accept: acceptText(deps.props.acceptedFileTypes) });
      if (files.length > 0) emit(deps, 'files-dropped', { files, rejectedFiles, targetGroupId });
    },
  } : {};

  const handlers = {
    handleBeforeMount(deps) {
      zoom?.readStoredColumns(deps);
      syncProgressive(deps);
      return () => slotsOf(deps).cancelAll();
    },
    handleOnUpdate(deps) {
      syncProgressive(deps);
      requestRender(deps);
    },
    ...headerHandlers,
    ...tagFilterHandlers,
    ...(zoom ? zoom.handlers : {}),
    ...createCardMenuHandlers(spec.menuEvents),
    ...createGroupHeaderHandlers({
      emitCollapse: Boolean(spec.emitCollapse),
      onAction: (deps, group, event) => spec.onAct(deps, group, event),
    }),
    handleGroupTileClick(deps, payload) {
      const group = groupOfTarget(deps, payload);
      if (spec.canAct(deps.props) && typeof group?.id === 'string') spec.onAct(deps, group, eventOf(payload));
    },
    handleRootTileClick(deps, payload) {
      if (spec.canAct(deps.props)) spec.onAct(deps, undefined, eventOf(payload));
    },
    handleCardClick(deps, payload) {
      const found = cardOf(deps, payload);
      if (found) emit(deps, 'item-click', { itemId: found.item.id });
    },
    handleCardDblClick(deps, payload) {
      const found = cardOf(deps, payload);
      if (found) emit(deps, 'item-dblclick', { itemId: found.item.id });
    },
    handleCardContextMenu(deps, payload) {
      const found = cardOf(deps, payload);
      if (found) openCardMenu(deps, payload, found.item.id, itemsOfMenu(deps.props));
    },
    handleCardPreviewClick(deps, payload) {
      const found = cardOf(deps, payload);
      if (found) emit(deps, 'item-preview', { itemId: found.item.id });
    },
    handleSpritesButtonClick(deps, payload) {
      const found = cardOf(deps, payload);
      if (found) emit(deps, 'sprites-button-click', { itemId: found.item.id });
    },
    ...dragHandlers,
    scrollItemIntoView,
    setGroupCollapsed,
  };

  const forward = (name) => function method(payload) {
    return this.transformedHandlers[name]({ _event: { detail: payload } });
  };
  const methodNames = spec.methods ?? [];
  const methods = Object.freeze(Object.fromEntries(methodNames.map((name) => [name, forward(name)])));
  const events = Object.fromEntries([...SHARED_EVENTS, ...spec.events].map((e) => [e, { type: 'object' }]));

  return {
    schema: {
      componentName: spec.componentName,
      propsSchema: { type: 'object', properties: { ...SHARED_PROPS, ...spec.props } },
      events,
      ...(methodNames.length > 0 ? { methods: { type: 'object', properties: Object.fromEntries(methodNames.map((n) => [n, { description: n }])) } } : {}),
    },
    view: { template, refs, styles },
    store: Object.freeze(store),
    handlers: Object.freeze(handlers),
    ...(methodNames.length > 0 ? { methods } : {}),
  };
}

/** The card refs of a view: click, double-click and context menu on `card*`. */
export const CARD_REFS = {
  'card*': {
    eventListeners: {
      click: { handler: 'handleCardClick' },
      dblclick: { handler: 'handleCardDblClick' },
      contextmenu: { handler: 'handleCardContextMenu', preventDefault: true, stopPropagation: true },
    },
  },
};

/** The tile refs: the tile of an open empty group and the one shown without groups. */
export const TILE_REFS = {
  'grpTile*': { eventListeners: { click: { handler: 'handleGroupTileClick' } } },
  rootTile: { eventListeners: { click: { handler: 'handleRootTileClick' } } },
};

/** The tile of an open empty group (`grpTile<index>`): an icon (the group button's unless given) and the button's text. */
export const groupTile = (icon = '${group.actionIcon}') => [{
  'div#grpTile${group.index}.tile data-index="${group.index}" data-testid="group-tile"': [{ [`tsln-svg svg="${icon}" wh="24"`]: '' }, { span: '${group.actionText}' }],
}];
