// The cards of the media grid: image, video, sound and font previews, the
// "Processing..." placeholder of a pending upload, and name-only cards.
import { readFlag } from '../shared/viewProps.js';
import { safeRatio } from '../shared/cardLayout.js';

const LAZY_AFTER = 8;
const KINDS = new Set(['image', 'video', 'sound', 'font']);
const text = (v) => (typeof v === 'string' ? v : v === undefined || v === null ? '' : String(v));

const body = [
  {
    '$if card.isProcessing': [{ 'div.preview.placeholder style="${card.previewStyle}" data-testid="card-processing"': 'Processing...' }],
    '$elif card.isImage': [{
      '$if card.showImage': [{
        'div.preview style="${card.previewStyle}"': [{ 'qmw-file-image file-id="${card.previewFileId}" ?lazy=${card.lazy} w="f" h="f" data-testid="card-image"': '' }],
      }],
    }],
    '$elif card.isVideo': [{
      '$if card.thumbnailFileId': [{ 'div.preview style="${card.previewStyle}"': [{ 'qmw-file-image file-id="${card.thumbnailFileId}" w="f" h="f"': '' }] }],
      $else: [{ 'div.preview.placeholder style="${card.previewStyle}"': 'No thumbnail' }],
    }],
    '$elif card.isSound': [{
      '$if card.waveformDataFileId': [{
        'div.preview style="${card.previewStyle}"': [{ 'qmw-waveform-visualizer key="${card.waveKey}" waveform-data-file-id="${card.waveformDataFileId}" w="${card.mediaW}" h="${card.mediaH}"': '' }],
      }],
      $else: [{ 'div.preview.placeholder style="${card.previewStyle}"': 'No waveform' }],
    }],
    '$elif card.isFont': [{
      'div.preview style="${card.previewStyle}"': [{
        'qmw-font-preview font-family="${card.fontFamily}" preview-text="${card.previewText}" file-id="${card.fontFileId}" font-size="60" width="${card.mediaW}" height="${card.mediaH}" padding="${card.fontPadding}" text-align="center" av="c" ah="c"': '',
      }],
    }],
  },
  { '$if card.showPreviewIcon': [{ 'div#cardPreview${card.n}.hoverIcon data-item-id="${card.itemId}" title="Preview" data-testid="card-preview-icon"': [{ 'tsln-svg svg="${card.hoverIcon}" wh="16"': '' }] }] },
  { 'div.name data-testid="card-name"': '${card.name}' },
];

export const mediaCardTemplate = [
  {
    '$if card.interactive': [{ 'div#card${card.n}.card.${card.selClass}.${card.modeClass}.${card.frameClass} data-item-id="${card.itemId}" data-kind="${card.kind}" data-testid="resource-card" style="${card.style}"': body }],
    $else: [{ 'div#inert${card.n}.card.${card.selClass}.${card.modeClass}.${card.frameClass} data-kind="${card.kind}" data-testid="resource-card" style="${card.style}"': body }],
  },
];

export const mediaCardRefs = {
  'cardPreview*': { eventListeners: { click: { handler: 'handleCardPreviewClick', stopPropagation: true } } },
};

export const mediaCardStyles = {
  '.card': {
    position: 'relative', display: 'flex', 'flex-direction': 'column', gap: 'var(--spacing-xs)', 'box-sizing': 'border-box', 'min-width': '0',
    padding: 'var(--spacing-xs)', border: '1px solid var(--border)', 'border-radius': 'var(--border-radius-md)', 'user-select': 'none',
  },
  '.card.interactive': { cursor: 'pointer' },
  '.card.interactive:hover': { 'border-color': 'var(--accent)' },
  '.card.inert': { cursor: 'default' },
  '.card.selected': { 'border-color': 'var(--primary)' },
  '.card.selected:hover': { 'border-color': 'var(--primary)' },
  '.card.selected.framed': { 'box-shadow': 'inset 0 0 0 1px var(--primary)' },
  '.preview': { position: 'relative', width: '100%', overflow: 'hidden', 'border-radius': 'var(--border-radius-sm)', background: 'var(--muted)' },
  '.placeholder': { display: 'flex', 'align-items': 'center', 'justify-content': 'center', color: 'var(--muted-foreground)', 'font-size': 'var(--sm-font-size)' },
  '.name': { 'font-size': 'var(--sm-font-size)', color: 'var(--foreground)', 'white-space': 'nowrap', overflow: 'hidden', 'text-overflow': 'ellipsis' },
  '.hoverIcon': {
    position: 'absolute', top: '8px', right: '8px', display: 'none', padding: '4px', 'border-radius': 'var(--border-radius-sm)',
    background: 'var(--background)', color: 'var(--foreground)', cursor: 'pointer',
  },
  '.card:hover .hoverIcon': { display: 'flex' },
};

const HOVER_ICONS = { image: 'zoomIn', video: 'play', sound: 'play' };

/** The view data of one media card. */
export function buildMediaCard(item, ctx) {
  const { layout, props } = ctx;
  const kind = KINDS.has(item?.cardKind) ? item.cardKind : 'other';
  const interactive = item?.isInteractive !== false;
  const processing = item?.isProcessing === true;
  const selected = interactive && item?.id !== undefined && item.id === props.selectedItemId;
  const full = layout.fullWidth;
  const ratio = kind === 'image' ? (layout.imageRatio ?? safeRatio(item?.previewAspectRatio) ?? '16 / 9') : '16 / 9';
  const height = kind === 'image' ? layout.imageHeight : layout.mediaHeight;
  const previewStyle = full ? `aspect-ratio: ${ratio}` : `height: ${height}px`;
  const width = kind === 'image' ? layout.imageWidth : layout.mediaWidth;
  const showImage = kind === 'image' && readFlag(props.showImageCardPreview, true) && text(item?.previewFileId) !== '';
  let lazy = false;
  if (showImage && !processing) {
    ctx.lazyShown += 1;
    lazy = readFlag(props.lazyImageCards, false) && ctx.lazyShown > LAZY_AFTER;
  }
  return {
    n: ctx.n,
    itemId: interactive ? text(item?.id) : '',
    kind,
    name: text(item?.name),
    interactive,
    // one class per substitution: substituted text never splits into several classes
    selClass: selected ? 'selected' : 'plain',
    modeClass: interactive ? 'interactive' : 'inert',
    frameClass: kind === 'other' || kind === 'font' ? 'bare' : 'framed',
    style: full ? 'width: 100%' : `width: 100%; max-width: ${width}px`,
    previewStyle,
    isProcessing: processing,
    isImage: kind === 'image',
    isVideo: kind === 'video',
    isSound: kind === 'sound',
    isFont: kind === 'font',
    showImage,
    previewFileId: text(item?.previewFileId),
    lazy,
    thumbnailFileId: text(item?.thumbnailFileId),
    waveformDataFileId: text(item?.waveformDataFileId),
    waveKey: `${text(item?.waveformDataFileId)}-${layout.mediaWidth}x${layout.mediaHeight}`,
    mediaW: String(layout.mediaWidth),
    mediaH: String(layout.mediaHeight),
    fontFamily: text(item?.fontFamily),
    fontFileId: text(item?.fontFileId),
    previewText: text(item?.previewText),
    fontPadding: full ? '8' : '0',
    showPreviewIcon: interactive && !processing && item?.canPreview === true && Object.hasOwn(HOVER_ICONS, kind),
    hoverIcon: HOVER_ICONS[kind] ?? '',
  };
}
