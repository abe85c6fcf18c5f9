// qmw-catalog-resources-view: the media grid's frame without uploads, with
// "add" affordances and the cards of colours, layouts, transforms and
// animations; used by the catalog pages.
import { CARD_REFS, TILE_REFS, createResourcesView, groupTile } from '../shared/resourcesView.js';
import { clampColumns, gridTemplate, readFlag } from '../shared/viewProps.js';
import { emit } from '../shared/emit.js';
import { buildCatalogCard, catalogCardStyles, catalogCardTemplate } from './catalogCards.js';

const flag = { type: ['boolean', 'string'] };
const DEFAULT_MENU = Object.freeze([Object.freeze({ label: 'Delete', type: 'item', value: 'delete-item' })]);
const AUTO_WIDTH = 225;
const addText = (props) => (typeof props.addText === 'string' && props.addText !== '' ? props.addText : 'Add');
const fixedColumns = (props) => {
  const n = Number(props.fixedItemsPerRow);
  return props.fixedItemsPerRow !== undefined && props.fixedItemsPerRow !== null && props.fixedItemsPerRow !== '' && Number.isFinite(n) && n > 0 ? clampColumns(n) : undefined;
};

function catalogLayout(props, state) {
  const touch = readFlag(props.mobileLayout, false);
  const columnsMode = props.zoomControlMode === 'columns';
  const fixed = fixedColumns(props);
  let template;
  if (touch) template = gridTemplate({ single: true });
  else if (columnsMode) template = gridTemplate({ single: false, columns: state.itemsPerRow });
  else if (fixed !== undefined) template = gridTemplate({ single: false, columns: fixed });
  else template = gridTemplate({ single: false, width: AUTO_WIDTH });
  return { gridTemplate: template, fillCells: touch || columnsMode || fixed !== undefined, fullPreviews: touch || columnsMode, viewData: {} };
}

const pointer = (event) => ({ x: Math.round(event?.clientX ?? 0), y: Math.round(event?.clientY ?? 0) });

const entry = createResourcesView({
  componentName: 'qmw-catalog-resources-view',
  layout: 'grid',
  props: {
    canAdd: flag, addText: { type: 'string' }, fixedItemsPerRow: { type: ['number', 'string'] }, showZoomControls: flag, zoomControlMode: { type: 'string' },
    defaultItemsPerRow: { type: ['number', 'string'] }, itemsPerRowConfigKey: { type: 'string' }, itemContextMenuItems: { type: 'array' },
  },
  events: ['item-dblclick', 'item-preview', 'item-edit', 'item-delete', 'item-duplicate', 'add-click'],
  zoom: 'columns',
  emptyNoun: 'items',
  cardTemplate: catalogCardTemplate,
  cardRefs: { ...CARD_REFS, ...TILE_REFS },
  cardStyles: { ...catalogCardStyles, '.grid.fill .card': { width: '100%' } },
  tileTemplate: groupTile('plus'),
  canAct: (props) => readFlag(props.canAdd, true),
  groupAction: (props) => ({ icon: 'plus', text: addText(props) }),
  onAct: (deps, group, event) => {
    if (group) emit(deps, 'add-click', { groupId: group.id, ...pointer(event) });
  },
  menuEvents: { 'edit-item': 'item-edit', 'delete-item': 'item-delete', 'duplicate-item': 'item-duplicate' },
  menuItems: () => DEFAULT_MENU,
  layoutOf: catalogLayout,
  buildCard: buildCatalogCard,
  methods: ['zoomIn', 'zoomOut'],
});

export const { schema, view, store, handlers, methods } = entry;
