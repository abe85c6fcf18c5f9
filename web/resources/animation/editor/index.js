// qmw-animation-editor: the animation editor at "/project/animation-editor".
// It edits one animation item (an update animation or a transition) on
// keyframe timelines with a live preview, a mask panel and the preview
// images; every edit is written back by the autosave queue.
import { parseTemplate } from '../../../framework/mortise/parse.js';
import { store } from './animationEditor.store.js';
import { handlers } from './animationEditor.handlers.js';

const timeline = (id, side, extra) => ({
  [`qmw-keyframe-timeline#${id} side="${side}" ${extra} data-testid="${id}"`]: '',
});

const imageCard = (view, { id = '', attrs = '', testId, emptyHeight = '90' }) => ({
  [`$if ${view}.has`]: [{
    [`div${id}.imageCard ${attrs} data-testid="${testId}"`]: [
      {
        [`$if ${view}.hasFile`]: [{ [`qmw-file-image file-id="\${${view}.fileId}" w="150" h="84"`]: '' }],
        $else: [{ 'div.noPreview': 'No preview' }],
      },
      { 'div.cardName': `\${${view}.name}` },
    ],
  }],
  $else: [{ [`div${id}.selectImage ${attrs} style="height: ${emptyHeight}px" data-testid="${testId}"`]: 'Select image' }],
});

const maskPanel = {
  'div.panel data-testid="mask-panel"': [
    {
      'div.panelHeader': [
        { span: 'Mask' },
        {
          'div.panelButtons': [
            { '$if mask.showAdd': [{ 'tsln-button#addMaskButton v="se" s="sm" data-testid="add-mask"': 'Add Mask' }] },
            { '$if mask.showEdit': [{ 'tsln-button#editMaskButton v="se" s="sm" data-testid="edit-mask"': 'Edit' }] },
            { '$if mask.showRemove': [{ 'tsln-button#removeMaskButton v="se" s="sm" data-testid="remove-mask"': 'Remove' }] },
          ],
        },
      ],
    },
    {
      '$if mask.hasUnsupported': [{
        'div.unsupported data-testid="mask-unsupported"': [
          { div: '${mask.unsupported} masks are hidden for now' },
          { div: 'This existing mask will be preserved when you save. Remove it if you want to add a new single-image mask.' },
        ],
      }],
      '$elif mask.hasEditable': [{
        'div.rows data-testid="mask-rows"': [
          { '$for row in mask.rows': [{ 'div.detailRow': [{ 'span.label': '${row.label}' }, { 'span.value': '${row.value}' }] }] },
          {
            'div.detailRow': [
              { 'span.label': 'Image' },
              {
                '$if mask.image.has': [{
                  'div.imageCard data-testid="mask-image"': [
                    { '$if mask.image.hasFile': [{ 'qmw-file-image file-id="${mask.image.fileId}" w="150" h="84"': '' }], $else: [{ 'div.noPreview': 'No preview' }] },
                    { 'div.cardName': '${mask.image.name}' },
                  ],
                }],
                $else: [{ 'span.value': 'No image selected' }],
              },
            ],
          },
          { '$for row in mask.progressRows': [{ 'div.detailRow': [{ 'span.label': '${row.label}' }, { 'span.value': '${row.value}' }] }] },
        ],
      }],
      $else: [{ 'div.emptyMask data-testid="no-mask"': 'No mask available.' }],
    },
  ],
};

const previewPanel = {
  'div.panel data-testid="preview-panel"': [
    { 'div.panelHeader': [{ span: 'Preview' }, { 'tsln-button#savePreviewButton v="se" s="sm" data-testid="save-preview"': 'Save' }] },
    {
      'div.slots': [{
        '$for slot in slots': [{
          'div.slot': [
            { 'div.slotLabel': '${slot.label}' },
            imageCard('slot.image', { id: '#slot${slot.field}', attrs: 'data-target="${slot.target}"', testId: '${slot.target}' }),
          ],
        }],
      }],
    },
  ],
};

const template = parseTemplate([{
  'div.page data-testid="animation-editor-page"': [
    {
      'qmw-resizable-panel panel-type="file-explorer" w="300" min-w="200" max-w="500" resize-side="right"': [{
        'div.explorerPanel slot="content"': [{ 'qmw-resource-types resource-category="animatedAssets" selected-resource-id="animations"': '' }],
      }],
    },
    {
      'div.centre': [
        {
          'div.bar': [
            { 'tsln-button#backButton v="gh" s="sm" title="Back" data-testid="back-button"': [{ 'tsln-svg svg="chevronLeft" wh="16"': '' }] },
            { 'span.name data-testid="animation-name"': '${name}' },
            { 'tsln-button#playButton v="se" s="sm" data-testid="play-button"': 'Play' },
          ],
        },
        {
          'div.scroll': [
            { 'div.previewBox style="aspect-ratio: ${aspectRatio}"': [{ 'div#canvas.canvasContainer data-testid="animation-canvas"': '' }] },
            {
              'div.section': [
                {
                  'div.sectionHeader': [
                    { span: 'Tween Properties' },
                    { '$if canAdd': [{ 'tsln-button#addPropertiesButton v="se" s="sm" data-testid="add-property"': 'Add' }] },
                  ],
                },
                {
                  '$if isUpdate': [timeline('updateTimeline', 'update',
                    ':properties=${tweens.update} ?show-ruler=true ?interactive-ruler=true ?indicator-visible=${playheadVisible} :indicatorTimeMs=${playheadTimeMs} ?editable=true')],
                  $else: [
                    timeline('rulerTimeline', 'update',
                      ':properties=${noProperties} :timelineDuration=${transitionDuration} ?show-ruler=true ?show-tracks=false ?interactive-ruler=true ?indicator-visible=${playheadVisible} :indicatorTimeMs=${playheadTimeMs}'),
                    { 'div.sideLabel': 'Out' },
                    timeline('prevTimeline', 'prev', ':properties=${tweens.prev} :timelineDuration=${transitionDuration} ?indicator-visible=${playheadVisible} :indicatorTimeMs=${playheadTimeMs} ?editable=true'),
                    { 'div.sideLabel': 'In' },
                    timeline('nextTimeline', 'next', ':properties=${tweens.next} :timelineDuration=${transitionDuration} ?indicator-visible=${playheadVisible} :indicatorTimeMs=${playheadTimeMs} ?editable=true'),
                  ],
                },
              ],
            },
          ],
        },
      ],
    },
    { 'div.right': [maskPanel, { 'div.rule': '' }, previewPanel] },
    {
      'tsln-popover#popover ?open=${popover.open} x="${popover.x}" y="${popover.y}" place="bs" content-w="320"': [{
        'div.popover data-tsln-popover-content slot="content" data-testid="animation-popover"': [{
          '$if popover.open': [{ 'tsln-form#popoverForm key="${popover.key}" :form=${popover.form} :defaultValues=${popover.values}': '' }],
        }],
      }],
    },
    {
      'tsln-dialog#maskDialog ?open=${mask.dialogOpen} s="sm"': [{
        'div slot="content" data-testid="mask-dialog"': [
          { 'div.dialogTitle': '${mask.dialogTitle}' },
          {
            '$if mask.dialogOpen': [{
              'tsln-form#maskForm key="${mask.dialogKey}" :form=${mask.dialogForm} :defaultValues=${mask.dialogValues}': [{
                'div slot="mask-image"': [imageCard('mask.dialogImage', { id: '#maskImageCard', testId: 'mask-dialog-image', emptyHeight: '96' })],
              }],
            }],
          },
        ],
      }],
    },
    {
      'qmw-image-picker-dialog#imagePicker ?open=${selectorOpen} :images=${imagesData} selected-image-id="${selectorImageId}" ?dblclick-preview=true': '',
    },
  ],
}]);

const on = (handler) => ({ handler });
const timelineEvents = {
  eventListeners: {
    'add-keyframe': on('handleAddKeyframeInDialog'), 'keyframe-click': on('handleKeyframeClick'), 'keyframe-right-click': on('handleKeyframeRightClick'),
    'property-name-click': on('handlePropertyNameClick'), 'initial-value-click': on('handleInitialValueClick'),
  },
};
const rulerEvents = { 'ruler-time-hover': on('handleRulerTimeHover'), 'ruler-time-leave': on('handleRulerTimeLeave') };

const refs = {
  canvas: {},
  backButton: { eventListeners: { click: on('handleBackClick') } },
  playButton: { eventListeners: { click: on('handleReplayAnimation') } },
  addPropertiesButton: { eventListeners: { click: on('handleAddPropertiesClick') } },
  updateTimeline: { eventListeners: { ...timelineEvents.eventListeners, ...rulerEvents, 'auto-track-click': on('handleAutoTrackClick') } },
  rulerTimeline: { eventListeners: rulerEvents },
  prevTimeline: timelineEvents,
  nextTimeline: timelineEvents,
  popover: { eventListeners: { close: on('handleClosePopover') } },
  popoverForm: { eventListeners: { 'form-action': on('handlePopoverFormAction'), 'form-change': on('handlePopoverFormChange') } },
  addMaskButton: { eventListeners: { click: on('handleOpenAddMaskClick') } },
  editMaskButton: { eventListeners: { click: on('handleEditMaskClick') } },
  removeMaskButton: { eventListeners: { click: on('handleDisableMaskClick') } },
  maskDialog: { eventListeners: { close: on('handleClosePopover') } },
  maskForm: { eventListeners: { 'form-action': on('handleMaskFormAction'), 'form-change': on('handleMaskFormChange') } },
  maskImageCard: { eventListeners: { click: on('handleSingleMaskImageClick'), contextmenu: on('handleSingleMaskImageRightClick') } },
  'slot*': { eventListeners: { click: on('handlePreviewImageClick') } },
  savePreviewButton: { eventListeners: { click: on('handleSavePreviewClick') } },
  imagePicker: { eventListeners: { submit: on('handleConfirmMaskImageSelection'), cancel: on('handleCancelMaskImageSelection') } },
};

const styles = {
  ':host': { display: 'block', width: '100%', height: '100%' },
  '.page': { display: 'flex', width: '100%', height: '100%', overflow: 'hidden', background: 'var(--background)', color: 'var(--foreground)' },
  '.explorerPanel': { display: 'flex', 'flex-direction': 'column', height: '100%' },
  '.centre': { flex: '2 1 0', display: 'flex', 'flex-direction': 'column', 'min-width': '0' },
  '.bar': { height: '48px', flex: 'none', display: 'flex', 'align-items': 'center', gap: 'var(--spacing-md)', padding: '0 var(--spacing-md)', 'border-bottom': '1px solid var(--border)' },
  '.name': { flex: '1 1 auto', overflow: 'hidden', 'text-overflow': 'ellipsis', 'white-space': 'nowrap' },
  '.scroll': { flex: '1 1 auto', 'overflow-y': 'auto', padding: 'var(--spacing-md)', display: 'flex', 'flex-direction': 'column', gap: 'var(--spacing-lg)' },
  '.previewBox': { position: 'relative', width: '100%', background: 'black', overflow: 'hidden', 'border-radius': 'var(--border-radius-sm)', flex: 'none' },
  '.canvasContainer': { position: 'absolute', inset: '0' },
  '.section': { display: 'flex', 'flex-direction': 'column', gap: 'var(--spacing-sm)' },
  '.sectionHeader, .panelHeader': { display: 'flex', 'align-items': 'center', 'justify-content': 'space-between', gap: 'var(--spacing-sm)' },
  '.panelButtons': { display: 'flex', gap: '4px' },
  '.sideLabel': { 'font-size': 'var(--sm-font-size)', color: 'var(--muted-foreground)' },
  '.right': { flex: '1 1 0', 'min-width': '0', 'overflow-y': 'auto', padding: 'var(--spacing-md)', display: 'flex', 'flex-direction': 'column', gap: 'var(--spacing-md)', 'border-left': '1px solid var(--border)' },
  '.rule': { height: '1px', background: 'var(--border)' },
  '.panel': { display: 'flex', 'flex-direction': 'column', gap: 'var(--spacing-sm)' },
  '.emptyMask': { width: '300px', 'max-width': '100%', height: '160px', display: 'flex', 'align-items': 'center', 'justify-content': 'center', color: 'var(--muted-foreground)', border: '1px dashed var(--border)', 'border-radius': 'var(--border-radius-md)' },
  '.unsupported': { display: 'flex', 'flex-direction': 'column', gap: '4px', 'font-size': 'var(--sm-font-size)', color: 'var(--muted-foreground)' },
  '.rows': { display: 'flex', 'flex-direction': 'column', gap: '4px' },
  '.detailRow': { display: 'flex', gap: 'var(--spacing-sm)', 'align-items': 'flex-start', 'font-size': 'var(--sm-font-size)' },
  '.label': { width: '150px', flex: 'none', color: 'var(--muted-foreground)' },
  '.slots': { display: 'flex', 'flex-wrap': 'wrap', gap: 'var(--spacing-md)' },
  '.slot': { display: 'flex', 'flex-direction': 'column', gap: '4px' },
  '.slotLabel': { 'font-size': 'var(--sm-font-size)', color: 'var(--muted-foreground)' },
  '.imageCard': { width: '160px', display: 'flex', 'flex-direction': 'column', gap: '4px', cursor: 'pointer', border: '1px solid var(--border)', padding: '4px', 'border-radius': 'var(--border-radius-md)', 'box-sizing': 'border-box' },
  '.selectImage': { width: '160px', display: 'flex', 'align-items': 'center', 'justify-content': 'center', cursor: 'pointer', border: '1px dashed var(--border)', 'border-radius': 'var(--border-radius-md)', color: 'var(--muted-foreground)', 'font-size': 'var(--sm-font-size)', 'box-sizing': 'border-box' },
  '.noPreview': { height: '84px', display: 'flex', 'align-items': 'center', 'justify-content': 'center', color: 'var(--muted-foreground)', 'font-size': 'var(--xs-font-size)' },
  '.cardName': { 'font-size': 'var(--xs-font-size)', overflow: 'hidden', 'text-overflow': 'ellipsis', 'white-space': 'nowrap' },
  '.popover': { padding: 'var(--spacing-md)' },
  '.dialogTitle': { 'font-size': 'var(--lg-font-size)', 'margin-bottom': 'var(--spacing-md)' },
};

export const schema = Object.freeze({ componentName: 'qmw-animation-editor' });
export const view = { template, refs, styles };
export { store, handlers };
