// qmw-layouts: the layouts page at "/project/layouts". Left the resource
// categories and the folder tree, centre the thumbnail cards of the layouts,
// right the detail panel with the "Open Layout Editor" button; the add, edit,
// folder name and tag dialogs.
import { parseTemplate } from '../../framework/mortise/parse.js';
import { mediaDetailBody, mediaExplorer, mediaPageTemplate, pageFrameStyles, detailTagSelect } from '../../resources/views/shared/mediaPageView.js';
import { catalogPageRefs } from '../../resources/shared/catalogPageLayout.js';
import { store } from './layoutsPage.store.js';
import { handlers } from './layoutsPage.handlers.js';

const grid = [
  'qmw-catalog-resources-view#groupview nav-title="${title}" :groups=${catalogGroups} :selectedItemId=${selectedItemId} :selectedFolderId=${selectedFolderId}',
  ':searchQuery=${searchQuery} search-placeholder="${searchPlaceholder}" ?show-tag-filter=true ?search-in-filter-popover=true :tagFilterOptions=${tagFilterOptions}',
  ':selectedTagFilterValues=${selectedTagFilterValues} tag-filter-placeholder="${tagFilterPlaceholder}" add-text="${addText}"',
  ':itemContextMenuItems=${centerItemContextMenuItems} ?show-zoom-controls=true zoom-control-mode="columns" default-items-per-row="6"',
  'items-per-row-config-key="groupLayoutsView.itemsPerRow" ?mobile-layout=${mobileLayout} ?show-menu-button=${mobileLayout} data-testid="layouts-grid"',
].join(' ');

const detailSlots = [
  {
    '$if hasSelectedLayout': [{
      'div.detailActions slot="actions"': [{ 'tsln-button#openLayoutEditorButton v="pr" w="f" data-testid="open-layout-editor"': 'Open Layout Editor' }],
    }],
  },
  { '$if hasSelectedLayout': [detailTagSelect('layout-tags')] },
];

const dialogs = [
  {
    'tsln-dialog#addLayoutDialog ?open=${isAddDialogOpen} s="md"': [{
      'div slot="content" data-testid="add-layout-dialog"': [{
        '$if isAddDialogOpen': [{ 'tsln-form#addLayoutForm key="add-layout" :form=${layoutForm} :defaultValues=${layoutFormDefaults}': '' }],
      }],
    }],
  },
  {
    'tsln-dialog#editDialog ?open=${isEditDialogOpen} s="md"': [{
      'div slot="content" data-testid="edit-layout-dialog"': [{
        '$if isEditDialogOpen': [{ 'tsln-form#editForm key="edit-${editItemId}" :form=${editForm} :defaultValues=${editDefaultValues}': '' }],
      }],
    }],
  },
];

const template = parseTemplate(mediaPageTemplate({
  testid: 'layouts', explorer: mediaExplorer('layouts'), grid, detailBody: mediaDetailBody(detailSlots), extras: dialogs,
}));

const on = (handler) => ({ handler });
const refs = {
  ...catalogPageRefs({
    explorer: { 'dblclick-item': on('handleFileExplorerDoubleClick') },
    grid: {
      'item-click': on('handleLayoutItemClick'), 'item-dblclick': on('handleLayoutItemDoubleClick'), 'add-click': on('handleAddLayoutClick'),
      'item-delete': on('handleItemDelete'), 'item-duplicate': on('handleItemDuplicate'),
    },
  }),
  openLayoutEditorButton: { eventListeners: { click: on('handleOpenLayoutEditorClick') } },
  addLayoutDialog: { eventListeners: { close: on('handleAddDialogClose') } },
  addLayoutForm: { eventListeners: { 'form-action': on('handleLayoutFormActionClick'), 'add-option-click': on('handleAddFormAddOptionClick') } },
  editDialog: { eventListeners: { close: on('handleEditDialogClose') } },
  editForm: { eventListeners: { 'form-action': on('handleEditFormActionClick'), 'add-option-click': on('handleEditFormAddOptionClick') } },
};

const styles = {
  ...pageFrameStyles,
  '.detailActions': { display: 'flex', width: '100%' },
};

export const schema = Object.freeze({ componentName: 'qmw-layouts' });
export const view = { template, refs, styles };
export { store, handlers };
