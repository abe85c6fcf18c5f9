// qmw-text-style-resources-view: the text styles grid. The frame (header,
// tag filter popover, group headers with "Add", empty states, card menu and
// column zoom) is the shared resource view; what is its own is the card, a
// live font preview above the style's name, and its sizing.
import { CARD_REFS, TILE_REFS, createResourcesView, groupTile } from '../../../views/shared/resourcesView.js';
import { gridTemplate, readFlag } from '../../../views/shared/viewProps.js';
import { emit } from '../../../views/shared/emit.js';

const flag = { type: ['boolean', 'string'] };
const MENU = Object.freeze([Object.freeze({ label: 'Duplicate', type: 'item', value: 'duplicate-item' }), Object.freeze({ label: 'Delete', type: 'item', value: 'delete-item' })]);
const text = (v) => (typeof v === 'string' ? v : v === undefined || v === null ? '' : String(v));

const cardTemplate = [{
  'div#card${card.n}.card.${card.selClass} data-item-id="${card.itemId}" data-testid="resource-card"': [
    {
      'div.previewFrame.${card.frameClass}': [{
        [[
          'qmw-font-preview font-family="${card.fontFamily}" file-id="${card.fileId}" color="${card.color}" stroke-color="${card.strokeColor}"',
          'stroke-width="${card.strokeWidth}" font-size="${card.fontSize}" line-height="${card.lineHeight}" font-weight="${card.fontWeight}"',
          'preview-text="${card.previewText}" width="${card.width}" height="${card.height}" padding="8" data-testid="card-preview"',
        ].join(' ')]: '',
      }],
    },
    { 'div.name data-testid="card-name"': '${card.name}' },
  ],
}];

const cardStyles = {
  '.card': {
    display: 'flex', 'flex-direction': 'column', gap: 'var(--spacing-xs)', 'box-sizing': 'border-box', 'min-width': '0', padding: 'var(--spacing-xs)',
    border: '1px solid var(--border)', 'border-radius': 'var(--border-radius-md)', 'user-select': 'none', cursor: 'pointer', 'max-width': '100%',
  },
  '.card:hover': { 'border-color': 'var(--accent)' },
  '.card.selected, .card.selected:hover': { 'border-color': 'var(--primary)' },
  '.previewFrame': { overflow: 'hidden', 'border-radius': 'var(--border-radius-sm)' },
  '.previewFrame.fill': { width: '100%', 'aspect-ratio': '16 / 9' },
  '.previewFrame.fixed': { width: '328px', height: '96px', 'max-width': '100%' },
  '.name': { 'font-size': 'var(--sm-font-size)', color: 'var(--foreground)', 'white-space': 'nowrap', overflow: 'hidden', 'text-overflow': 'ellipsis' },
};

function layoutOf(props, state) {
  const touch = readFlag(props.mobileLayout, false);
  const columns = props.zoomControlMode === 'columns';
  let template;
  if (touch) template = gridTemplate({ single: true });
  else if (columns) template = gridTemplate({ single: false, columns: state.itemsPerRow });
  else template = 'repeat(auto-fill, minmax(min(360px, 100%), 360px))';
  return { gridTemplate: template, fill: touch || columns, viewData: {} };
}

function buildCard(item, ctx) {
  const p = item?.preview ?? {};
  const fill = ctx.layout.fill;
  return {
    n: ctx.n,
    itemId: text(item?.id),
    name: text(item?.name),
    selClass: item?.id !== undefined && item.id === ctx.props.selectedItemId ? 'selected' : 'plain',
    frameClass: fill ? 'fill' : 'fixed',
    width: fill ? 'f' : '328',
    height: fill ? '' : '96',
    fontFamily: text(p.fontFamily),
    fileId: text(p.fileId),
    color: text(p.color),
    strokeColor: text(p.strokeColor) || 'transparent',
    strokeWidth: text(p.strokeWidth) || '0',
    fontSize: text(p.fontSize),
    lineHeight: text(p.lineHeight),
    fontWeight: text(p.fontWeight),
    previewText: text(p.previewText),
  };
}

const entry = createResourcesView({
  componentName: 'qmw-text-style-resources-view',
  layout: 'grid',
  props: {
    addText: { type: 'string' }, showZoomControls: flag, zoomControlMode: { type: 'string' }, defaultItemsPerRow: { type: ['number', 'string'] },
    itemsPerRowConfigKey: { type: 'string' }, itemContextMenuItems: { type: 'array' },
  },
  events: ['item-dblclick', 'item-duplicate', 'item-delete', 'add-click'],
  zoom: 'columns',
  emptyNoun: 'text styles',
  cardTemplate,
  cardRefs: { ...CARD_REFS, ...TILE_REFS },
  cardStyles,
  tileTemplate: groupTile('plus'),
  canAct: () => true,
  groupAction: (props) => ({ icon: 'plus', text: typeof props.addText === 'string' && props.addText !== '' ? props.addText : 'Add' }),
  onAct: (deps, group) => {
    if (group) emit(deps, 'add-click', { groupId: group.id });
  },
  menuEvents: { 'duplicate-item': 'item-duplicate', 'delete-item': 'item-delete' },
  menuItems: () => MENU,
  layoutOf,
  buildCard,
  methods: ['zoomIn', 'zoomOut'],
});

export const { schema, view, store, handlers, methods } = entry;
