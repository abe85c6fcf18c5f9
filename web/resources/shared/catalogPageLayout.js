// The frame of a catalog page with a live preview (transforms, particles):
// explorer panel, the catalog grid in its keyboard scope, the detail panel,
// the touch sheets and the folder name and create-tag dialogs. A page hands
// in its grid attributes, detail body and own dialogs; refs and styles of the
// frame come with it. The outline's parts, refs and styles are the media
// page view's; this frame keeps its own order (page dialogs first), its
// sheets without test ids and a sizeable detail panel.

import { mediaExplorer, pageFrameRefs, pageFrameStyles } from '../views/shared/mediaPageView.js';

export { detailHeader } from '../views/shared/mediaPageView.js';

/**
 * @param {{ testId: string, grid: string, detailBody: object[], detailPanel?: string, dialogs?: object[] }} o
 *   `grid` the catalog view's tag and attributes; `detailPanel` the resizable panel's size attributes
 */
export function catalogPageTemplate({ testId, grid, detailBody, detailPanel = 'w="270" min-w="200" max-w="500"', dialogs = [] }) {
  return [{
    [`div.page data-testid="${testId}-page"`]: [
      {
        '$if showExplorerPanel': [{
          'qmw-resizable-panel panel-type="file-explorer" w="300" min-w="200" max-w="500" resize-side="right"': [{
            'div.explorerPanel slot="content"': [
              { 'qmw-resource-types resource-category="${resourceCategory}" selected-resource-id="${selectedResourceId}"': '' },
              { [mediaExplorer(testId)]: '' },
            ],
          }],
        }],
      },
      { [`div#fileExplorerKeyboardScope.center tabindex="-1" data-testid="${testId}-scope"`]: [{ [grid]: '' }] },
      {
        '$if showDetailPanel': [{
          [`qmw-resizable-panel panel-type="detail-panel" ${detailPanel} resize-side="left"`]: [{
            [`div#fileExplorerDetailKeyboardScope.detailPanel slot="content" tabindex="-1" data-testid="${testId}-detail"`]: detailBody,
          }],
        }],
      },
      {
        '$if showMobileTopTabs': [
          {
            'qmw-mobile-sheet#mobileFileExplorerSheet ?open=${showMobileFileExplorer} height="100vh"': [{
              'div.sheetContent slot="content"': [
                {
                  'div.sheetHeader': [
                    { span: 'Files' },
                    { 'button#mobileFileExplorerClose.iconButton type="button" title="Close"': [{ 'tsln-svg svg="x" wh="16"': '' }] },
                  ],
                },
                { '$if showMobileFileExplorer': [{ [mediaExplorer(testId)]: '' }] },
              ],
            }],
          },
          {
            'qmw-mobile-sheet#mobileDetailSheet ?open=${showMobileDetailSheet} height="60vh"': [{
              'div#fileExplorerDetailKeyboardScope.sheetContent slot="content" tabindex="-1"': detailBody,
            }],
          },
        ],
      },
      ...dialogs,
      {
        'tsln-dialog#folderNameDialog ?open=${isFolderNameDialogOpen} s="sm"': [{
          'div slot="content" data-testid="folder-name-dialog"': [{
            '$if isFolderNameDialogOpen': [{ 'tsln-form#folderNameForm key="folder-${folderNameDialogItemId}" :form=${folderNameForm} :defaultValues=${folderNameDialogDefaultValues}': '' }],
          }],
        }],
      },
      {
        'tsln-dialog#createTagDialog ?open=${isCreateTagDialogOpen} s="sm"': [{
          'div slot="content" data-testid="create-tag-dialog"': [{
            '$if isCreateTagDialogOpen': [{ 'tsln-form#createTagForm :form=${createTagForm} :defaultValues=${createTagDefaultValues}': '' }],
          }],
        }],
      },
    ],
  }];
}

const on = (handler) => ({ handler });

/** The frame's refs; `grid` and `explorer` add the page's own events. */
export function catalogPageRefs({ grid = {}, explorer = {} } = {}) {
  return {
    ...pageFrameRefs,
    fileExplorer: {
      eventListeners: {
        'file-action': on('handleFileExplorerAction'), 'target-changed': on('handleFileExplorerTargetChanged'), 'item-click': on('handleFileExplorerSelectionChanged'),
        ...explorer,
      },
    },
    groupview: {
      eventListeners: {
        'item-click': on('handleItemClick'), 'search-input': on('handleSearchInput'), 'tag-filter-change': on('handleTagFilterChange'),
        'tag-filter-add-option-click': on('handleTagFilterAddOptionClick'), 'menu-click': on('handleMobileFileExplorerOpen'), ...grid,
      },
    },
  };
}

export const catalogPageStyles = {
  ...pageFrameStyles,
  '.twoColumns': { display: 'flex', gap: 'var(--spacing-lg)', 'align-items': 'flex-start', 'flex-wrap': 'wrap' },
  '.formColumn': { flex: '1 1 320px', 'min-width': '0' },
  '.previewColumn': { flex: '1 1 420px', 'min-width': '0', display: 'flex', 'flex-direction': 'column', gap: 'var(--spacing-md)' },
  '.previewBox': { position: 'relative', width: '100%', background: 'black', overflow: 'hidden', 'border-radius': 'var(--border-radius-sm)' },
  '.canvasContainer': { position: 'absolute', inset: '0' },
  '.placeholderBox': {
    display: 'flex', 'flex-direction': 'column', 'align-items': 'center', 'justify-content': 'center', gap: '4px', width: '100%',
    'aspect-ratio': '16 / 9', background: 'var(--muted)', color: 'var(--muted-foreground)', 'font-size': 'var(--sm-font-size)', 'border-radius': 'var(--border-radius-sm)',
  },
  '.slotLabel': { 'font-size': 'var(--sm-font-size)', color: 'var(--muted-foreground)' },
  '.imageCard': {
    width: '160px', display: 'flex', 'flex-direction': 'column', gap: '4px', cursor: 'pointer', border: '1px solid var(--border)', padding: '4px',
    'border-radius': 'var(--border-radius-md)', 'box-sizing': 'border-box',
  },
  '.selectImage': {
    width: '160px', height: '90px', display: 'flex', 'align-items': 'center', 'justify-content': 'center', cursor: 'pointer', border: '1px dashed var(--border)',
    'border-radius': 'var(--border-radius-md)', color: 'var(--muted-foreground)', 'font-size': 'var(--sm-font-size)', 'box-sizing': 'border-box',
  },
  '.cardName': { 'font-size': 'var(--xs-font-size)', color: 'var(--foreground)', overflow: 'hidden', 'text-overflow': 'ellipsis', 'white-space': 'nowrap' },
};
