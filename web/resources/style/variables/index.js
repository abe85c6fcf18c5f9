// qmw-variables: the variables page at "/project/variables". Left the
// resource categories and the folder tree, centre the variables of each
// folder as a table (the group view owns the add and edit dialog), right the
// detail panel; the folder and tag dialogs.
import { parseTemplate } from '../../../framework/mortise/parse.js';
import {
  mediaDetailBody, mediaExplorer, mediaPageTemplate, pageFrameRefs, pageFrameStyles,
} from '../../views/shared/mediaPageView.js';
import { store } from './variablesPage.store.js';
import { handlers } from './variablesPage.handlers.js';

const grid = [
  'qmw-group-variables-view#groupview nav-title="Variables" :flatGroups=${flatGroups} :allVariables=${allVariables} :selectedItemId=${selectedItemId}',
  ':selectedFolderId=${selectedFolderId} :tagFilterOptions=${tagFilterOptions} :selectedTagFilterValues=${selectedTagFilterValues}',
  'tag-filter-placeholder="${tagFilterPlaceholder}" ?show-tag-filter=true ?search-in-filter-popover=true ?show-search=${showExplorerPanel}',
  '?mobile-layout=${mobileLayout} ?show-menu-button=${mobileLayout} data-testid="variables-grid"',
].join(' ');

const detailSlots = [{
  '$if hasSelectedVariable': [{
    'tsln-tag-select#detailTagSelect slot="variable-tags" :options=${tagFilterOptions} :selectedValues=${selectedItemTagIds} :draftSelectedValues=${detailTagDraftValues} ?open=${isDetailTagSelectOpen} :addOption=${detailTagAddOption} placeholder="Select tags" w="f" data-testid="detail-tags"': '',
  }],
}];

const template = parseTemplate(mediaPageTemplate({
  testid: 'variables', explorer: mediaExplorer('variables'), grid, detailBody: mediaDetailBody(detailSlots),
}));

const refs = {
  ...pageFrameRefs,
  fileExplorer: {
    eventListeners: {
      'item-click': { handler: 'handleFileExplorerSelectionChanged' },
      'dblclick-item': { handler: 'handleFileExplorerDoubleClick' },
      'file-action': { handler: 'handleFileExplorerAction' },
      'target-changed': { handler: 'handleFileExplorerTargetChanged' },
    },
  },
  groupview: {
    eventListeners: {
      'variable-item-click': { handler: 'handleVariableItemClick' },
      'variable-created': { handler: 'handleVariableCreated' },
      'variable-updated': { handler: 'handleVariableUpdated' },
      'variable-delete': { handler: 'handleVariableDelete' },
      'tag-filter-change': { handler: 'handleTagFilterChange' },
      'form-add-option-click': { handler: 'handleVariableFormAddOptionClick' },
      'menu-click': { handler: 'handleMobileFileExplorerOpen' },
    },
  },
};

export const schema = Object.freeze({ componentName: 'qmw-variables' });
export const view = { template, refs, styles: pageFrameStyles };
export { store, handlers };
