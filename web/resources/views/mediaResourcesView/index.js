// qmw-media-resources-view: the card grid of the media pages (images,
// sounds, videos, fonts, sprites, spritesheets) with uploads per folder by
// button, tile or drop, zoom, search, the tag filter and progressive rendering.
import { CARD_REFS, TILE_REFS, createResourcesView, groupTile } from '../shared/resourcesView.js';
import { acceptText, readFlag } from '../shared/viewProps.js';
import { emit } from '../shared/emit.js';
import { mediaLayout } from '../shared/cardLayout.js';
import { buildMediaCard, mediaCardRefs, mediaCardStyles, mediaCardTemplate } from './mediaCards.js';

const flag = { type: ['boolean', 'string'] };
const DEFAULT_MENU = Object.freeze([Object.freeze({ label: 'Delete', type: 'item', value: 'delete-item' })]);
const uploadText = (props) => (typeof props.uploadText === 'string' && props.uploadText !== '' ? props.uploadText : 'Upload Files');
const uploadIcon = (props) => (typeof props.uploadIcon === 'string' && props.uploadIcon !== '' ? props.uploadIcon : 'upload');
const canUpload = (props) => readFlag(props.canUpload, true);
const columnsMode = (props) => props.zoomControlMode === 'columns';

const entry = createResourcesView({
  componentName: 'qmw-media-resources-view',
  layout: 'grid',
  props: {
    uploadText: { type: 'string' }, uploadIcon: { type: 'string' }, acceptedFileTypes: { type: ['array', 'string'] }, canUpload: flag,
    imageHeight: { type: ['number', 'string'] }, maxWidth: { type: ['number', 'string'] }, imageCardAspectRatio: { type: 'string' },
    fullWidthImageCards: flag, showImageCardPreview: flag, lazyImageCards: flag, progressiveRender: flag, showZoomControls: flag, zoomInPopover: flag,
    zoomControlMode: { type: 'string' }, defaultItemsPerRow: { type: ['number', 'string'] }, itemsPerRowConfigKey: { type: 'string' },
    showBackButton: flag, itemContextMenuItems: { type: 'array' },
  },
  events: ['back-click', 'item-dblclick', 'item-preview', 'item-edit', 'item-delete', 'group-collapse-change', 'upload-click', 'files-dropped', 'files-drop-rejected'],
  zoom: 'both',
  backButton: true,
  dragDrop: true,
  progressive: true,
  emitCollapse: true,
  cardTemplate: mediaCardTemplate,
  cardRefs: { ...CARD_REFS, ...TILE_REFS, ...mediaCardRefs },
  cardStyles: mediaCardStyles,
  tileTemplate: groupTile(),
  rootTileTemplate: [{ 'div#rootTile.tile.rootTile data-testid="root-tile"': [{ 'tsln-svg svg="${uploadIcon}" wh="24"': '' }, { span: '${uploadText}' }] }],
  canAct: canUpload,
  groupAction: (props) => ({ icon: uploadIcon(props), text: uploadText(props) }),
  onAct: (deps, group) => emit(deps, 'upload-click', { groupId: group?.id, accept: acceptText(deps.props.acceptedFileTypes) }),
  menuEvents: { 'edit-item': 'item-edit', 'preview-item': 'item-preview', 'delete-item': 'item-delete' },
  menuItems: () => DEFAULT_MENU,
  layoutOf: (props, state) => {
    const layout = mediaLayout(props, state, columnsMode(props));
    return { ...layout, viewData: { uploadText: uploadText(props), uploadIcon: uploadIcon(props) } };
  },
  buildCard: buildMediaCard,
  methods: ['scrollItemIntoView', 'setGroupCollapsed', 'zoomIn', 'zoomOut'],
});

export const { schema, view, store, handlers, methods } = entry;
