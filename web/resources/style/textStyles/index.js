// qmw-text-styles: the text styles page at "/project/text-styles". Left the
// resource categories and the folder tree, centre the grid of live font
// previews, right the detail panel; the two-column style dialog with its
// preview, "Add New Color" and "Add New Font", the folder and tag dialogs.
import { parseTemplate } from '../../../framework/mortise/parse.js';
import {
  mediaDetailBody, mediaExplorer, mediaPageTemplate, pageFrameStyles,
} from '../../views/shared/mediaPageView.js';
import { catalogPageRefs } from '../../shared/catalogPageLayout.js';
import { store } from './textStylesPage.store.js';
import { handlers } from './textStylesPage.handlers.js';

const grid = [
  'qmw-text-style-resources-view#groupview nav-title="Text Styles" :groups=${textStyleGroups} :selectedItemId=${selectedItemId} :selectedFolderId=${selectedFolderId}',
  ':searchQuery=${searchQuery} search-placeholder="${searchPlaceholder}" ?show-tag-filter=true ?search-in-filter-popover=true :tagFilterOptions=${tagFilterOptions}',
  ':selectedTagFilterValues=${selectedTagFilterValues} tag-filter-placeholder="${tagFilterPlaceholder}" add-text="Add" :itemContextMenuItems=${centerItemContextMenuItems}',
  '?show-zoom-controls=true zoom-control-mode="columns" default-items-per-row="4" items-per-row-config-key="groupTextStylesView.itemsPerRow"',
  '?mobile-layout=${mobileLayout} ?show-menu-button=${mobileLayout} data-testid="text-styles-grid"',
].join(' ');

const preview = (p, extra) => [
  `qmw-font-preview font-family="\${${p}.fontFamily}" file-id="\${${p}.fileId}" color="\${${p}.color}" stroke-color="\${${p}.strokeColor}"`,
  `stroke-width="\${${p}.strokeWidth}" font-size="\${${p}.fontSize}" line-height="\${${p}.lineHeight}" font-weight="\${${p}.fontWeight}"`,
  `preview-text="\${${p}.previewText}" ${extra}`,
].join(' ');

const detailSlots = [
  { '$if hasSelectedStyle': [{ 'div#detailPreview.detailPreview slot="text-style-preview" data-testid="detail-preview"': [{ [preview('detailPreview', 'width="f" padding="8"')]: '' }] }] },
  {
    '$if hasSelectedStyle': [{
      'tsln-tag-select#detailTagSelect slot="text-style-tags" :options=${tagFilterOptions} :selectedValues=${selectedItemTagIds} :draftSelectedValues=${detailTagDraftValues} ?open=${isDetailTagSelectOpen} :addOption=${detailTagAddOption} placeholder="Select tags" w="f" data-testid="detail-tags"': '',
    }],
  },
];

const dialogs = [
  {
    'tsln-dialog#styleDialog ?open=${isDialogOpen} w="800"': [{
      'div.styleDialog slot="content" data-testid="text-style-dialog"': [{
        '$if isDialogOpen': [
          { 'div.dialogTitle': '${styleDialogTitle}' },
          {
            'div.columns': [
              { 'div.formColumn': [{ 'tsln-form#styleForm key="${styleFormKey}" :form=${styleForm} :defaultValues=${currentFormValues}': '' }] },
              {
                'div.previewColumn': [
                  { 'div.previewHeading': 'Preview' },
                  { 'div.livePreview': [{ [preview('livePreview', 'width="f" height="200" padding="8" ?show-border=true data-testid="live-preview"')]: '' }] },
                  { 'div.previewLabel': 'Preview Text' },
                  { 'tsln-input#previewTextInput w="f" value="${previewTextValue}" data-testid="preview-text-input"': '' },
                ],
              },
            ],
          },
        ],
      }],
    }],
  },
  {
    'tsln-dialog#addColorDialog ?open=${isAddColorDialogOpen} s="sm"': [{
      'div slot="content" data-testid="add-new-color-dialog"': [{
        '$if isAddColorDialogOpen': [{ 'tsln-form#addColorForm key="add-new-color" :form=${addColorForm} :defaultValues=${newColorData}': '' }],
      }],
    }],
  },
  {
    'tsln-dialog#addFontDialog ?open=${isAddFontDialogOpen} s="sm"': [{
      'div slot="content" data-testid="add-new-font-dialog"': [{
        '$if isAddFontDialogOpen': [{
          'tsln-form#addFontForm key="add-new-font" :form=${addFontForm} :defaultValues=${newFontData}': [{
            'div.fontSlot slot="font-file"': [
              { 'qmw-drag-drop#fontDropZone upload-text="${dragDropText}" :acceptedFileTypes=${fontAccept} data-testid="font-drop-zone"': '' },
              { '$if hasSelectedFont': [{ 'div.fontSelected data-testid="font-selected"': 'Font selected: ${selectedFontFileName}' }] },
            ],
          }],
        }],
      }],
    }],
  },
];

const template = parseTemplate(mediaPageTemplate({
  testid: 'text-styles', explorer: mediaExplorer('text-styles'), grid, detailBody: mediaDetailBody(detailSlots), extras: dialogs,
}));

const refs = {
  ...catalogPageRefs({
    explorer: { 'dblclick-item': { handler: 'handleTextStyleItemDoubleClick' } },
    grid: {
      'item-click': { handler: 'handleTextStyleItemClick' },
      'item-dblclick': { handler: 'handleTextStyleItemDoubleClick' },
      'item-duplicate': { handler: 'handleItemDuplicate' },
      'item-delete': { handler: 'handleItemDelete' },
      'add-click': { handler: 'handleAddTextStyleClick' },
    },
  }),
  detailPreview: { eventListeners: { click: { handler: 'handleFormExtraEvent' } } },
  styleDialog: { eventListeners: { close: { handler: 'handleCloseDialog' } } },
  styleForm: {
    eventListeners: {
      'form-action': { handler: 'handleFormActionClick' },
      'form-change': { handler: 'handleDialogFormChange' },
      'add-option-click': { handler: 'handleTextStyleFormAddOptionClick' },
    },
  },
  previewTextInput: { eventListeners: { 'value-input': { handler: 'handlePreviewTextInput' }, 'value-change': { handler: 'handlePreviewTextInput' } } },
  addColorDialog: { eventListeners: { close: { handler: 'handleAddColorDialogClose' } } },
  addColorForm: { eventListeners: { 'form-action': { handler: 'handleAddColorFormAction' } } },
  addFontDialog: { eventListeners: { close: { handler: 'handleAddFontDialogClose' } } },
  addFontForm: { eventListeners: { 'form-action': { handler: 'handleAddFontFormAction' } } },
  fontDropZone: { eventListeners: { 'file-selected': { handler: 'handleFontFileSelected' } } },
};

const styles = {
  ...pageFrameStyles,
  '.detailPreview': { width: '100%', 'aspect-ratio': '16 / 9', cursor: 'pointer', overflow: 'hidden', 'border-radius': 'var(--border-radius-md)' },
  '.styleDialog': { display: 'flex', 'flex-direction': 'column', gap: 'var(--spacing-md)' },
  '.dialogTitle': { 'font-size': 'var(--lg-font-size)', padding: '0 var(--spacing-md)' },
  '.columns': { display: 'grid', 'grid-template-columns': 'minmax(0, 1fr) minmax(0, 1fr)', gap: 'var(--spacing-lg)' },
  '.previewColumn': { display: 'flex', 'flex-direction': 'column', gap: 'var(--spacing-sm)', padding: 'var(--spacing-md) 0' },
  '.previewHeading, .previewLabel': { 'font-size': 'var(--sm-font-size)', color: 'var(--muted-foreground)' },
  '.fontSlot': { display: 'flex', 'flex-direction': 'column', gap: 'var(--spacing-sm)' },
  '.fontSelected': { 'font-size': 'var(--sm-font-size)' },
};

export const schema = Object.freeze({ componentName: 'qmw-text-styles' });
export const view = { template, refs, styles };
export { store, handlers };
