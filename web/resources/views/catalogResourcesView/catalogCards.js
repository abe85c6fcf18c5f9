// The cards of the catalog grid: colour swatches, layout thumbnails and
// boxes, transform previews, animations with their keyframe timelines, and
// name boxes for anything else.
import { isPlainObject as isRecord } from '../../../values/values.js';

const HEX_RE = /^#[0-9a-fA-F]{3,8}$/;
const text = (v) => (typeof v === 'string' ? v : v === undefined || v === null ? '' : String(v));

const nameBox = [{
  'div.box style="${card.boxStyle}"': [
    { 'div.name data-testid="card-name"': '${card.name}' },
    { '$if card.subtitle': [{ 'div.subtitle': '${card.subtitle}' }] },
  ],
}];

const body = [{
  '$if card.isColor': [
    { 'div.swatch style="${card.swatchStyle}" data-testid="color-swatch"': '' },
    { 'div.name data-testid="card-name"': '${card.name}' },
  ],
  '$elif card.isLayoutThumbnail': [
    {
      '$if card.previewFileId': [{ 'div.preview style="${card.mediaStyle}"': [{ 'qmw-file-image file-id="${card.previewFileId}" w="f" h="f"': '' }] }],
      $else: [{ 'div.preview.placeholder style="${card.mediaStyle}"': 'No thumbnail' }],
    },
    { 'div.name data-testid="card-name"': '${card.name}' },
    {
      '$if card.typeInfo': [{
        'div.typeInfo': [{ '$if card.typeInfoSvg': [{ 'tsln-svg svg="${card.typeInfoSvg}" wh="14"': '' }] }, { span: '${card.typeInfo}' }],
      }],
    },
  ],
  '$elif card.isTransform': [
    {
      '$if card.thumbnailFileId': [{ 'div.preview style="${card.mediaStyle}"': [{ 'qmw-file-image file-id="${card.thumbnailFileId}" w="f" h="f"': '' }] }],
      $else: [{ 'div.preview.placeholder.stacked style="${card.mediaStyle}"': [{ span: 'No preview image' }, { 'span.subtitle': 'Update to set preview' }] }],
    },
    { 'div.name data-testid="card-name"': '${card.name}' },
  ],
  '$elif card.isAnimation': [
    { 'div.heading data-testid="card-name"': '${card.name}' },
    { 'div.subtitle': 'Type: ${card.animationTypeLabel}' },
    {
      '$if card.isTransition': [
        { 'qmw-keyframe-timeline ?show-ruler=true ?show-tracks=false :timelineDuration=${card.transitionDuration} :properties=${card.emptyProperties}': '' },
        { 'div.timelineLabel': 'Out' },
        { 'qmw-keyframe-timeline side="prev" :timelineDuration=${card.transitionDuration} :properties=${card.prevProperties}': '' },
        { 'div.timelineLabel': 'In' },
        { 'qmw-keyframe-timeline side="next" :timelineDuration=${card.transitionDuration} :properties=${card.nextProperties}': '' },
      ],
      $else: [{ 'qmw-keyframe-timeline side="update" ?show-ruler=true :properties=${card.updateProperties}': '' }],
    },
  ],
  $else: nameBox,
}];

export const catalogCardTemplate = [{
  '$if card.interactive': [{ 'div#card${card.n}.card.${card.selClass}.${card.modeClass} data-item-id="${card.itemId}" data-kind="${card.kind}" data-testid="resource-card"': body }],
  $else: [{ 'div#inert${card.n}.card.${card.selClass}.${card.modeClass} data-kind="${card.kind}" data-testid="resource-card"': body }],
}];

export const catalogCardStyles = {
  '.card': {
    display: 'flex', 'flex-direction': 'column', gap: 'var(--spacing-xs)', 'box-sizing': 'border-box', 'min-width': '0', padding: 'var(--spacing-xs)',
    border: '1px solid var(--border)', 'border-radius': 'var(--border-radius-md)', 'user-select': 'none',
  },
  '.card.interactive': { cursor: 'pointer' },
  '.card.interactive:hover': { 'border-color': 'var(--accent)' },
  '.card.selected, .card.selected:hover': { 'border-color': 'var(--primary)' },
  '.swatch': { width: '100%', 'border-radius': 'var(--border-radius-sm)' },
  '.preview': { position: 'relative', overflow: 'hidden', 'border-radius': 'var(--border-radius-sm)', background: 'var(--muted)', 'max-width': '100%' },
  '.placeholder': { display: 'flex', 'align-items': 'center', 'justify-content': 'center', color: 'var(--muted-foreground)', 'font-size': 'var(--sm-font-size)' },
  '.stacked': { 'flex-direction': 'column', gap: '4px' },
  '.box': {
    display: 'flex', 'flex-direction': 'column', 'justify-content': 'center', gap: '4px', 'box-sizing': 'border-box', 'max-width': '100%',
    padding: 'var(--spacing-md)', 'border-radius': 'var(--border-radius-sm)', background: 'var(--muted)',
  },
  '.name': { 'font-size': 'var(--sm-font-size)', color: 'var(--foreground)', 'white-space': 'nowrap', overflow: 'hidden', 'text-overflow': 'ellipsis' },
  '.heading': { 'font-size': 'var(--md-font-size)', color: 'var(--foreground)' },
  '.subtitle': { 'font-size': 'var(--xs-font-size)', color: 'var(--muted-foreground)' },
  '.typeInfo': { display: 'flex', 'align-items': 'center', gap: '4px', 'font-size': 'var(--xs-font-size)', color: 'var(--muted-foreground)' },
  '.timelineLabel': { 'font-size': 'var(--xs-font-size)', color: 'var(--muted-foreground)' },
};

const KINDS = new Set(['color', 'layout', 'transform', 'animation']);

/** The view data of one catalog card. */
export function buildCatalogCard(item, ctx) {
  const { layout, props } = ctx;
  const kind = KINDS.has(item?.cardKind) ? item.cardKind : 'other';
  const interactive = item?.isInteractive !== false;
  const selected = interactive && item?.id !== undefined && item.id === props.selectedItemId;
  const full = layout.fullPreviews;
  const frame = (w, h) => (full ? 'width: 100%; aspect-ratio: 16 / 9' : `width: ${w}px; height: ${h}px`);
  const hex = text(item?.swatchHex);
  const isTransition = item?.animationType === 'transition';
  const duration = Number(item?.transitionTimelineDuration);
  return {
    n: ctx.n,
    itemId: interactive ? text(item?.id) : '',
    kind,
    name: text(item?.name),
    subtitle: text(item?.subtitle),
    interactive,
    selClass: selected ? 'selected' : 'plain',
    modeClass: interactive ? 'interactive' : 'inert',
    isColor: kind === 'color',
    swatchStyle: `background: ${HEX_RE.test(hex) ? hex : 'transparent'}; ${full ? 'aspect-ratio: 16 / 9' : 'height: 120px'}`,
    isLayoutThumbnail: kind === 'layout' && item?.cardVariant === 'thumbnail',
    previewFileId: text(item?.previewFileId),
    mediaStyle: kind === 'transform' ? (full ? frame() : 'width: 193px; height: 120px') : full ? frame() : 'width: 225px; height: 120px',
    typeInfo: text(item?.typeInfo),
    typeInfoSvg: text(item?.typeInfoSvg),
    boxStyle: full && kind === 'layout' ? frame() : 'width: 225px; height: 152px',
    isTransform: kind === 'transform',
    thumbnailFileId: text(item?.thumbnailFileId),
    isAnimation: kind === 'animation',
    animationTypeLabel: text(item?.animationTypeLabel),
    isTransition,
    transitionDuration: Number.isFinite(duration) ? duration : 0,
    emptyProperties: {},
    prevProperties: isRecord(item?.prevProperties) ? item.prevProperties : {},
    nextProperties: isRecord(item?.nextProperties) ? item.nextProperties : {},
    updateProperties: isRecord(item?.updateProperties) ? item.updateProperties : {},
    fillCell: layout.fillCells,
  };
}
