// qmw-characters-resources-view: the characters page's list, one row per
// character (avatar, name, description and a "Sprites" button), in the same
// frame as the grids but without zoom.
import { CARD_REFS, TILE_REFS, createResourcesView, groupTile } from '../shared/resourcesView.js';
import { emit } from '../shared/emit.js';

const MENU = Object.freeze([Object.freeze({ label: 'Delete', type: 'item', value: 'delete-item' })]);
const text = (v) => (typeof v === 'string' ? v : v === undefined || v === null ? '' : String(v));
const addText = (props) => (typeof props.addText === 'string' && props.addText !== '' ? props.addText : 'Add Character');

const row = [
  {
    '$if card.avatarFileId': [{ 'div.avatar': [{ 'qmw-file-image file-id="${card.avatarFileId}" w="96" h="96" br="f"': '' }] }],
    $else: [{ 'div.avatar.noAvatar': 'No Avatar' }],
  },
  {
    'div.rowText': [
      { 'div.characterName data-testid="card-name"': '${card.name}' },
      { '$if card.description': [{ 'div.description': '${card.description}' }] },
    ],
  },
  { 'tsln-button#spritesBtn${card.n} v="se" s="sm" data-item-id="${card.itemId}" data-testid="sprites-button"': 'Sprites' },
];

const cardTemplate = [{
  '$if card.interactive': [{ 'div#card${card.n}.characterRow.${card.stateClass} data-item-id="${card.itemId}" data-testid="resource-card"': row }],
  $else: [{ 'div#inert${card.n}.characterRow.${card.stateClass} data-testid="resource-card"': row }],
}];

const entry = createResourcesView({
  componentName: 'qmw-characters-resources-view',
  layout: 'list',
  props: { addText: { type: 'string' } },
  events: ['item-dblclick', 'item-delete', 'add-click', 'sprites-button-click'],
  zoom: null,
  emptyNoun: 'characters',
  cardTemplate,
  cardRefs: {
    ...CARD_REFS,
    ...TILE_REFS,
    'spritesBtn*': { eventListeners: { click: { handler: 'handleSpritesButtonClick', stopPropagation: true }, dblclick: { handler: 'handleSpritesButtonDblClick', stopPropagation: true } } },
  },
  cardStyles: {
    '.characterRow': {
      display: 'flex', 'align-items': 'center', gap: 'var(--spacing-lg)', padding: 'var(--spacing-md)', border: '1px solid var(--border)',
      'border-radius': 'var(--border-radius-md)', cursor: 'pointer', 'user-select': 'none',
    },
    '.characterRow:hover': { 'border-color': 'var(--accent)' },
    '.characterRow.selected, .characterRow.selected:hover': { 'border-color': 'var(--primary)' },
    '.avatar': { width: '96px', height: '96px', flex: 'none', 'border-radius': '50%', overflow: 'hidden' },
    '.noAvatar': { display: 'flex', 'align-items': 'center', 'justify-content': 'center', background: 'var(--muted)', color: 'var(--muted-foreground)', 'font-size': 'var(--xs-font-size)' },
    '.rowText': { display: 'flex', 'flex-direction': 'column', gap: '4px', flex: '1 1 auto', 'min-width': '0' },
    '.characterName': { 'font-size': 'var(--lg-font-size)', color: 'var(--foreground)' },
    '.description': { 'font-size': 'var(--sm-font-size)', color: 'var(--muted-foreground)' },
  },
  tileTemplate: groupTile('plus'),
  canAct: () => true,
  groupAction: (props) => ({ icon: 'plus', text: addText(props) }),
  onAct: (deps, group) => {
    if (group) emit(deps, 'add-click', { groupId: group.id });
  },
  menuEvents: { 'delete-item': 'item-delete' },
  menuItems: () => MENU,
  menuFromProps: false,
  layoutOf: () => ({ gridTemplate: 'none', viewData: {} }),
  buildCard: (item, ctx) => {
    const interactive = item?.isInteractive !== false;
    return {
      n: ctx.n,
      itemId: interactive ? text(item?.id) : '',
      name: text(item?.name),
      description: text(item?.description),
      avatarFileId: text(item?.fileId),
      interactive,
      stateClass: interactive && item?.id === ctx.props.selectedItemId ? 'selected' : 'plain',
    };
  },
});

const { schema, view, store, methods } = entry;
const handlers = Object.freeze({ ...entry.handlers, handleSpritesButtonDblClick: () => {} });
export { schema, view, store, handlers, methods };
