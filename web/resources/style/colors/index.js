// qmw-colors: the colours page at "/project/colors". Left the resource
// categories and the folder tree, centre the swatch grid, right the detail
// panel with hex and RGB values; the add, edit, preview, folder and tag
// dialogs. A touch layout (explorer and detail in sheets) follows a touch uiConfig.
import { parseTemplate } from '../../../framework/mortise/parse.js';
import { store } from './colorsPage.store.js';
import { handlers } from './colorsPage.handlers.js';
import {
  mediaDetailBody, mediaExplorer, mediaPageTemplate, pageFrameStyles,
} from '../../views/shared/mediaPageView.js';
import { catalogPageRefs } from '../../shared/catalogPageLayout.js';

const grid = [
  'qmw-catalog-resources-view#groupview nav-title="${title}" :groups=${catalogGroups} :selectedItemId=${selectedItemId} :selectedFolderId=${selectedFolderId}',
  ':searchQuery=${searchQuery} search-placeholder="${searchPlaceholder}" ?show-tag-filter=true ?search-in-filter-popover=true :tagFilterOptions=${tagFilterOptions}',
  ':selectedTagFilterValues=${selectedTagFilterValues} tag-filter-placeholder="${tagFilterPlaceholder}" add-text="${addText}"',
  ':itemContextMenuItems=${centerItemContextMenuItems} ?show-zoom-controls=true zoom-control-mode="columns" default-items-per-row="6"',
  'items-per-row-config-key="groupColorsView.itemsPerRow" ?mobile-layout=${mobileLayout} ?show-menu-button=${mobileLayout} data-testid="colors-grid"',
].join(' ');

const detailSlots = [
  { '$if hasSelectedColor': [{ 'div#detailSwatch.detailSwatch slot="color-swatch" style="${detailSwatchStyle}" data-testid="detail-swatch"': '' }] },
  {
    '$if hasSelectedColor': [{
      'tsln-tag-select#detailTagSelect slot="color-tags" :options=${tagFilterOptions} :selectedValues=${selectedItemTagIds} :draftSelectedValues=${detailTagDraftValues} ?open=${isDetailTagSelectOpen} :addOption=${detailTagAddOption} placeholder="Select tags" w="f" data-testid="detail-tags"': '',
    }],
  },
];

const dialogs = [
  {
    'tsln-dialog#addDialog ?open=${isAddDialogOpen} s="sm"': [{
      'div slot="content" data-testid="add-color-dialog"': [{
        '$if isAddDialogOpen': [{ 'tsln-form#addForm key="add-color" :form=${addForm} :defaultValues=${addDefaultValues}': '' }],
      }],
    }],
  },
  {
    'tsln-dialog#editDialog ?open=${isEditDialogOpen} s="sm"': [{
      'div slot="content" data-testid="edit-color-dialog"': [{
        '$if isEditDialogOpen': [{ 'tsln-form#editForm key="edit-${editItemId}" :form=${editForm} :defaultValues=${editDefaultValues}': '' }],
      }],
    }],
  },
  {
    'tsln-dialog#previewDialog ?open=${isPreviewDialogOpen} s="md"': [{
      'div slot="content" data-testid="color-preview-dialog"': [{
        '$if isPreviewDialogOpen': [{ 'div.previewSwatch style="${previewSwatchStyle}" data-testid="preview-swatch"': '' }],
      }],
    }],
  },
];

const template = parseTemplate(mediaPageTemplate({
  testid: 'colors', explorer: mediaExplorer('colors'), grid, detailBody: mediaDetailBody(detailSlots), extras: dialogs,
}));

const refs = {
  ...catalogPageRefs({
    explorer: { 'dblclick-item': { handler: 'handleColorItemDoubleClick' } },
    grid: {
      'item-click': { handler: 'handleColorItemClick' },
      'item-dblclick': { handler: 'handleColorItemDoubleClick' },
      'add-click': { handler: 'handleAddColorClick' },
      'item-delete': { handler: 'handleItemDelete' },
    },
  }),
  detailSwatch: { eventListeners: { click: { handler: 'handleFormFieldClick' } } },
  addDialog: { eventListeners: { close: { handler: 'handleAddDialogClose' } } },
  addForm: { eventListeners: { 'form-action': { handler: 'handleAddFormAction' }, 'add-option-click': { handler: 'handleAddFormAddOptionClick' } } },
  editDialog: { eventListeners: { close: { handler: 'handleEditDialogClose' } } },
  editForm: { eventListeners: { 'form-action': { handler: 'handleEditFormAction' }, 'add-option-click': { handler: 'handleEditFormAddOptionClick' } } },
  previewDialog: { eventListeners: { close: { handler: 'handlePreviewDialogClose' } } },
};

const styles = {
  ...pageFrameStyles,
  '.detailSwatch': { height: '130px', width: '100%', 'border-radius': 'var(--border-radius-md)', border: '1px solid var(--border)', cursor: 'pointer', 'box-sizing': 'border-box' },
  '.previewSwatch': { height: '240px', width: '100%', 'border-radius': 'var(--border-radius-md)', border: '1px solid var(--border)', 'box-sizing': 'border-box' },
};

export const schema = Object.freeze({ componentName: 'qmw-colors' });
export const view = { template, refs, styles };
export { store, handlers };
