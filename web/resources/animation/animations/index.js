// qmw-animations: the animations page at "/project/animations". A catalog
// page with one wide card per animation (name, type and read-only keyframe
// timelines) and a detail panel that loops the selected animation live. "Add
// Animation" creates the item at once and opens the editor on it; the edit
// dialog changes name, description and tags only.
import { parseTemplate } from '../../../framework/mortise/parse.js';
import { catalogPageRefs, catalogPageStyles, catalogPageTemplate, detailHeader } from '../../shared/catalogPageLayout.js';
import { store } from './animationsPage.store.js';
import { handlers } from './animationsPage.handlers.js';

const grid = [
  'qmw-catalog-resources-view#groupview nav-title="${title}" :groups=${catalogGroups} :selectedItemId=${selectedItemId} :selectedFolderId=${selectedFolderId}',
  ':searchQuery=${searchQuery} search-placeholder="${searchPlaceholder}" ?show-tag-filter=true ?search-in-filter-popover=true :tagFilterOptions=${tagFilterOptions}',
  ':selectedTagFilterValues=${selectedTagFilterValues} tag-filter-placeholder="${tagFilterPlaceholder}" add-text="${addText}" empty-message="${emptyMessage}"',
  ':itemContextMenuItems=${centerItemContextMenuItems} fixed-items-per-row="1" ?mobile-layout=${mobileLayout} ?show-menu-button=${mobileLayout} data-testid="animations-grid"',
].join(' ');

const detailBody = [{
  '$if hasDetail': [
    detailHeader,
    {
      'qmw-detail-view :fields=${detailFields} data-testid="detail-view"': [
        {
          '$if hasSelectedAnimation': [{
            'div.previewBox slot="animation-preview" style="aspect-ratio: ${detailAspectRatio}" data-testid="detail-preview"': [
              { 'div#detailCanvas.canvasContainer style="opacity: ${detailCanvasOpacity}" data-testid="detail-canvas"': '' },
            ],
          }],
        },
        {
          '$if hasSelectedAnimation': [{
            'tsln-tag-select#detailTagSelect slot="animation-tags" :options=${tagFilterOptions} :selectedValues=${selectedItemTagIds} :draftSelectedValues=${detailTagDraftValues} ?open=${isDetailTagSelectOpen} :addOption=${detailTagAddOption} placeholder="Select tags" w="f" data-testid="detail-tags"': '',
          }],
        },
      ],
    },
  ],
  $else: [{ 'div.noSelection data-testid="no-selection"': 'No selection' }],
}];

const dialogs = [
  {
    'tsln-dialog#addDialog ?open=${isAddDialogOpen} s="md"': [{
      'div slot="content" data-testid="add-animation-dialog"': [{
        '$if isAddDialogOpen': [{ 'tsln-form#addForm key="add-animation" :form=${addForm} :defaultValues=${addDefaultValues}': '' }],
      }],
    }],
  },
  {
    'tsln-dialog#editDialog ?open=${isEditDialogOpen} s="md"': [{
      'div slot="content" data-testid="edit-animation-dialog"': [{
        '$if isEditDialogOpen': [{ 'tsln-form#editForm key="${editFormKey}" :form=${editForm} :defaultValues=${editDefaultValues}': '' }],
      }],
    }],
  },
];

const template = parseTemplate(catalogPageTemplate({ testId: 'animations', grid, detailBody, detailPanel: 'w="320" min-w="220" max-w="520"', dialogs }));

const on = (handler) => ({ handler });
const frame = catalogPageRefs({
  explorer: { 'dblclick-item': on('handleAnimationItemDoubleClick') },
  grid: {
    'item-click': on('handleAnimationItemClick'), 'item-edit': on('handleAnimationItemEdit'), 'item-dblclick': on('handleAnimationItemDoubleClick'),
    'add-click': on('handleAddAnimationClick'), 'item-delete': on('handleItemDelete'), 'item-duplicate': on('handleItemDuplicate'),
  },
});
const refs = {
  ...frame,
  fileExplorer: { eventListeners: { ...frame.fileExplorer.eventListeners, 'item-click': on('handleFileExplorerSelectionChanged'), 'file-action': on('handleFileExplorerAction') } },
  detailCanvas: {},
  addDialog: { eventListeners: { close: on('handleAddDialogClose') } },
  addForm: { eventListeners: { 'form-action': on('handleAddFormAction'), 'add-option-click': on('handleAddFormAddOptionClick') } },
  editDialog: { eventListeners: { close: on('handleEditDialogClose') } },
  editForm: { eventListeners: { 'form-action': on('handleEditFormAction'), 'add-option-click': on('handleEditFormAddOptionClick') } },
};

export const schema = Object.freeze({ componentName: 'qmw-animations' });
export const view = { template, refs, styles: { ...catalogPageStyles } };
export { store, handlers };
