// qmw-particles: the particles page at "/project/particles". A catalog page
// whose cards show each effect's stored thumbnail and whose detail panel
// runs the selected effect live; new effects start from a preset and a
// texture (setup step), then every emitter field is edited in five tabs with
// a live preview over an optional background image.
import { parseTemplate } from '../../../framework/mortise/parse.js';
import { catalogPageRefs, catalogPageStyles, catalogPageTemplate, detailHeader } from '../../shared/catalogPageLayout.js';
import { store } from './particlesPage.store.js';
import { handlers } from './particlesPage.handlers.js';

const grid = [
  'qmw-catalog-resources-view#groupview nav-title="${title}" :groups=${catalogGroups} :selectedItemId=${selectedItemId} :selectedFolderId=${selectedFolderId}',
  ':searchQuery=${searchQuery} search-placeholder="${searchPlaceholder}" ?show-tag-filter=true :tagFilterOptions=${tagFilterOptions}',
  ':selectedTagFilterValues=${selectedTagFilterValues} tag-filter-placeholder="${tagFilterPlaceholder}" add-text="${addText}" empty-message="${emptyMessage}"',
  ':itemContextMenuItems=${centerItemContextMenuItems} ?show-zoom-controls=true zoom-control-mode="columns" default-items-per-row="6"',
  'items-per-row-config-key="groupParticlesView.itemsPerRow" ?mobile-layout=${mobileLayout} ?show-menu-button=${mobileLayout} data-testid="particles-grid"',
].join(' ');

const detailBody = [{
  '$if hasDetail': [
    detailHeader,
    {
      'qmw-detail-view :fields=${detailFields} data-testid="detail-view"': [
        {
          '$if hasSelectedParticle': [{
            'div.previewBox slot="particle-preview" style="aspect-ratio: ${detailAspectRatio}" data-testid="detail-preview"': [{ 'div#detailCanvas.canvasContainer': '' }],
          }],
        },
        {
          '$if hasSelectedParticle': [{
            'tsln-tag-select#detailTagSelect slot="particle-tags" :options=${tagFilterOptions} :selectedValues=${selectedItemTagIds} :draftSelectedValues=${detailTagDraftValues} ?open=${isDetailTagSelectOpen} :addOption=${detailTagAddOption} placeholder="Select tags" w="f" data-testid="detail-tags"': '',
          }],
        },
        {
          '$if hasTextureImage': [{
            'div.texture slot="particle-texture" data-testid="detail-texture"': [
              { 'qmw-file-image file-id="${textureImageFileId}" h="120"': '' },
              { 'div.cardName': '${textureImageName}' },
            ],
          }],
        },
      ],
    },
  ],
  $else: [{ 'div.noSelection data-testid="no-selection"': 'No selection' }],
}];

const dialog = {
  'tsln-dialog#particleDialog ?open=${isDialogOpen} s="lg"': [{
    'div.particleDialog slot="content" data-testid="particle-dialog"': [{
      '$if isDialogOpen': [{
        'div.twoColumns': [
          {
            '$if isFormMode': [{
              'div.formColumn': [
                { '$if isEditorStep': [{ 'tsln-tabs#formTabs :items=${formTabs} selected-tab="${dialogFormTab}" data-testid="particle-tabs"': '' }] },
                { 'tsln-form#particleForm key="${particleFormKey}" :form=${particleForm} :defaultValues=${dialogDefaultValues}': '' },
              ],
            }],
          },
          {
            'div.previewColumn': [
              { 'div.previewBox style="aspect-ratio: ${dialogPreviewAspectRatio}"': [{ 'div#dialogCanvas.canvasContainer data-testid="particle-canvas"': '' }] },
              {
                '$if isFormMode': [
                  { 'div.slotLabel': 'Background Image' },
                  {
                    '$if hasBackgroundImage': [{
                      'div#backgroundCard.imageCard data-testid="preview-background"': [
                        { 'qmw-file-image file-id="${backgroundImageFileId}" w="150" h="84"': '' },
                        { 'div.cardName': '${backgroundImageName}' },
                      ],
                    }],
                    $else: [{ 'div#backgroundEmpty.selectImage data-testid="preview-background"': 'Select image' }],
                  },
                ],
              },
            ],
          },
        ],
      }],
    }],
  }],
};

const picker = {
  'qmw-image-picker-dialog#imagePicker ?open=${isImagePickerOpen} :images=${imagesData} selected-image-id="${imagePickerSelectedId}"': '',
};

const template = parseTemplate(catalogPageTemplate({
  testId: 'particles', grid, detailBody, detailPanel: 'w="300" min-w="220" max-w="520"', dialogs: [dialog, picker],
}));

const background = {
  eventListeners: { click: { handler: 'handleDialogPreviewBackgroundImageClick' }, contextmenu: { handler: 'handleDialogPreviewBackgroundImageContextMenu' } },
};
const refs = {
  ...catalogPageRefs({
    explorer: { 'dblclick-item': { handler: 'handleParticleItemDoubleClick' } },
    grid: {
      'item-click': { handler: 'handleParticleItemClick' }, 'item-dblclick': { handler: 'handleParticleItemDoubleClick' },
      'add-click': { handler: 'handleAddParticleClick' }, 'item-delete': { handler: 'handleItemDelete' },
    },
  }),
  dialogCanvas: {},
  detailCanvas: {},
  particleDialog: { eventListeners: { close: { handler: 'handleParticleDialogClose' } } },
  particleForm: {
    eventListeners: {
      'form-action': { handler: 'handleParticleFormActionClick' }, 'form-change': { handler: 'handleParticleFormChange' },
      'add-option-click': { handler: 'handleParticleFormAddOptionClick' },
    },
  },
  formTabs: { eventListeners: { 'item-click': { handler: 'handleParticleFormTabClick' } } },
  backgroundCard: background,
  backgroundEmpty: background,
  imagePicker: {
    eventListeners: {
      submit: { handler: 'handleConfirmPreviewImageSelection' }, 'image-dblclick': { handler: 'handleConfirmPreviewImageSelection' },
      cancel: { handler: 'handleCancelPreviewImageSelection' },
    },
  },
};

const styles = {
  ...catalogPageStyles,
  '.particleDialog': { 'min-height': '70vh', 'box-sizing': 'border-box' },
  '.texture': { display: 'flex', 'flex-direction': 'column', gap: '4px' },
};

export const schema = Object.freeze({ componentName: 'qmw-particles' });
export const view = { template, refs, styles };
export { store, handlers };
