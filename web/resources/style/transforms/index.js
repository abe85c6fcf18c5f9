// qmw-transforms: the transforms page at "/project/transforms". A catalog
// page whose cards show each transform's stored thumbnail; the add and edit
// dialog has the form on the left and a live renderer preview on the right
// with a background and a target image slot; a double click shows the
// stored preview image only.
import { parseTemplate } from '../../../framework/mortise/parse.js';
import { catalogPageRefs, catalogPageStyles, catalogPageTemplate, detailHeader } from '../../shared/catalogPageLayout.js';
import { store } from './transformsPage.store.js';
import { handlers } from './transformsPage.handlers.js';

const grid = [
  'qmw-catalog-resources-view#groupview nav-title="${title}" :groups=${catalogGroups} :selectedItemId=${selectedItemId} :selectedFolderId=${selectedFolderId}',
  ':searchQuery=${searchQuery} search-placeholder="${searchPlaceholder}" ?show-tag-filter=true :tagFilterOptions=${tagFilterOptions}',
  ':selectedTagFilterValues=${selectedTagFilterValues} tag-filter-placeholder="${tagFilterPlaceholder}" add-text="${addText}" empty-message="${emptyMessage}"',
  ':itemContextMenuItems=${centerItemContextMenuItems} ?mobile-layout=${mobileLayout} ?show-menu-button=${mobileLayout} data-testid="transforms-grid"',
].join(' ');

const detailBody = [{
  '$if hasDetail': [
    detailHeader,
    {
      'qmw-detail-view :fields=${detailFields} data-testid="detail-view"': [
        {
          '$if hasSelectedTransform': [{
            'div.detailThumb slot="transform-thumbnail" data-testid="detail-thumbnail"': [{
              '$if hasSelectedThumbnail': [{ 'qmw-file-image file-id="${selectedThumbnailFileId}" w="f" h="f"': '' }],
              $else: [{ 'div.placeholderBox': [{ span: 'No preview image' }, { span: 'Update to set preview' }] }],
            }],
          }],
        },
        {
          '$if hasSelectedTransform': [{
            'tsln-tag-select#detailTagSelect slot="transform-tags" :options=${tagFilterOptions} :selectedValues=${selectedItemTagIds} :draftSelectedValues=${detailTagDraftValues} ?open=${isDetailTagSelectOpen} :addOption=${detailTagAddOption} placeholder="Select tags" w="f" data-testid="detail-tags"': '',
          }],
        },
      ],
    },
  ],
  $else: [{ 'div.noSelection data-testid="no-selection"': 'No selection' }],
}];

const slot = (name, label, view) => ({
  'div.slot': [
    { 'div.slotLabel': label },
    {
      [`$if ${view}.has`]: [{
        [`div#${name}Slot.imageCard data-slot="${name}" data-testid="preview-${name === 'background' ? 'background' : 'target'}"`]: [
          { [`qmw-file-image file-id="\${${view}.fileId}" w="150" h="84"`]: '' },
          { [`div.cardName`]: `\${${view}.name}` },
        ],
      }],
      $else: [{ [`div#${name}SlotEmpty.selectImage data-slot="${name}" data-testid="preview-${name === 'background' ? 'background' : 'target'}"`]: 'Select image' }],
    },
  ],
});

const dialog = {
  'tsln-dialog#transformDialog ?open=${isDialogOpen} s="lg"': [{
    'div slot="content" data-testid="transform-dialog"': [
      {
        '$if isFormMode': [{
          'div.twoColumns': [
            {
              'div.formColumn': [{
                'tsln-form#transformForm key="${dialogFormKey}" :form=${transformForm} :defaultValues=${dialogDefaultValues}': '',
              }],
            },
            {
              'div.previewColumn': [
                { 'div.slotLabel': 'Preview' },
                { 'div.previewBox style="aspect-ratio: ${previewAspectRatio}"': [{ 'div#canvas.canvasContainer data-testid="transform-canvas"': '' }] },
                { 'div.slots': [slot('background', 'BG Image', 'bgSlot'), slot('target', 'Target Image', 'targetSlot')] },
              ],
            },
          ],
        }],
      },
      {
        '$if isPreviewMode': [{
          'div.previewOnly data-testid="transform-preview-image"': [{
            '$if hasDialogPreviewFile': [{ 'div.stored': [{ 'qmw-file-image file-id="${dialogPreviewFileId}" w="f" h="f"': '' }] }],
            $else: [{ 'div.placeholderBox': [{ span: 'No preview image' }, { span: 'Update to set preview' }] }],
          }],
        }],
      },
    ],
  }],
};

const picker = {
  'qmw-image-picker-dialog#imagePicker ?open=${isImagePickerOpen} :images=${imagesData} selected-image-id="${imagePickerSelectedId}" ?dblclick-preview=true': '',
};

const template = parseTemplate(catalogPageTemplate({ testId: 'transforms', grid, detailBody, dialogs: [dialog, picker] }));

const slotEvents = { eventListeners: { click: { handler: 'handleTransformPreviewImageClick' }, contextmenu: { handler: 'handleTransformPreviewImageContextMenu' } } };
const refs = {
  ...catalogPageRefs({
    explorer: { 'dblclick-item': { handler: 'handleTransformItemDoubleClick' } },
    grid: {
      'item-click': { handler: 'handleTransformItemClick' }, 'item-edit': { handler: 'handleTransformItemEdit' }, 'item-dblclick': { handler: 'handleTransformItemDoubleClick' },
      'add-click': { handler: 'handleAddTransformClick' }, 'item-delete': { handler: 'handleItemDelete' }, 'item-duplicate': { handler: 'handleItemDuplicate' },
    },
  }),
  canvas: {},
  transformDialog: { eventListeners: { close: { handler: 'handleTransformDialogClose' } } },
  transformForm: {
    eventListeners: {
      'form-action': { handler: 'handleTransformFormActionClick' }, 'form-change': { handler: 'handleTransformFormChange' },
      'add-option-click': { handler: 'handleTransformFormAddOptionClick' },
    },
  },
  backgroundSlot: slotEvents,
  backgroundSlotEmpty: slotEvents,
  targetSlot: slotEvents,
  targetSlotEmpty: slotEvents,
  imagePicker: {
    eventListeners: {
      'image-change': { handler: 'handleTransformPreviewImageSelected' }, submit: { handler: 'handleTransformPreviewImageSelectorSubmit' },
      cancel: { handler: 'handleTransformPreviewImageSelectorCancel' },
    },
  },
};

const styles = {
  ...catalogPageStyles,
  '.detailThumb': { width: '100%', 'aspect-ratio': '16 / 9', display: 'flex' },
  '.slots': { display: 'flex', gap: 'var(--spacing-md)', 'flex-wrap': 'wrap' },
  '.slot': { display: 'flex', 'flex-direction': 'column', gap: '4px' },
  '.previewOnly': { width: '100%' },
  '.stored': { width: '100%', 'aspect-ratio': '16 / 9', display: 'flex' },
};

export const schema = Object.freeze({ componentName: 'qmw-transforms' });
export const view = { template, refs, styles };
export { store, handlers };
