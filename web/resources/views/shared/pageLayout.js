// The anatomy of a catalog resource page as template parts: the explorer
// panel (resource types over the folder tree), the centre keyboard scope
// holding the page's grid, the detail panel (header, detail view with the
// page's slots, or "No selection"), the touch sheets, the folder name and
// create-tag dialogs, and the page's own dialogs after them. Pages give
// their grid line, detail slots and dialogs; refs and styles come along.

const explorer = (testId) => `qmw-base-file-explorer#fileExplorer :items=\${flatItems} :folderContextMenuItems=\${folderContextMenuItems} :itemContextMenuItems=\${itemContextMenuItems} :emptyContextMenuItems=\${emptyContextMenuItems} ?allow-drag=true ?shrinkable=true data-testid="${testId}-explorer"`;

const detailBody = (detailSlots) => [{
  '$if hasDetail': [
    {
      'div#detailHeader.detailHeader data-testid="detail-header"': [
        { 'span.detailName data-testid="detail-name"': '${selectedDetailName}' },
        { 'tsln-svg svg="edit" wh="16"': '' },
      ],
    },
    { 'qmw-detail-view :fields=${detailFields} data-testid="detail-view"': detailSlots },
  ],
  $else: [{ 'div.noSelection data-testid="no-selection"': 'No selection' }],
}];

/**
 * The page's template (before parsing).
 * @param {{ testId: string, grid: string, detailSlots: object[], dialogs: object[] }} parts
 */
export function catalogPageTemplate({ testId, grid, detailSlots = [], dialogs = [] }) {
  return [{
    [`div.page data-testid="${testId}-page"`]: [
      {
        '$if showExplorerPanel': [{
          'qmw-resizable-panel panel-type="file-explorer" w="300" min-w="200" max-w="500" resize-side="right"': [{
            'div.explorerPanel slot="content"': [
              { 'qmw-resource-types resource-category="${resourceCategory}" selected-resource-id="${selectedResourceId}"': '' },
              { [explorer(testId)]: '' },
            ],
          }],
        }],
      },
      { [`div#fileExplorerKeyboardScope.center tabindex="-1" data-testid="${testId}-scope"`]: [{ [grid]: '' }] },
      {
        '$if showDetailPanel': [{
          'qmw-resizable-panel panel-type="detail-panel" w="270" min-w="200" max-w="500" resize-side="left"': [{
            [`div#fileExplorerDetailKeyboardScope.detailPanel slot="content" tabindex="-1" data-testid="${testId}-detail"`]: detailBody(detailSlots),
          }],
        }],
      },
      {
        '$if showMobileTopTabs': [
          {
            'qmw-mobile-sheet#mobileFileExplorerSheet ?open=${showMobileFileExplorer} height="100vh"': [{
              'div.sheetContent slot="content" data-testid="mobile-files"': [
                {
                  'div.sheetHeader': [
                    { span: 'Files' },
                    { 'button#mobileFileExplorerClose.iconButton type="button" title="Close" data-testid="mobile-files-close"': [{ 'tsln-svg svg="x" wh="16"': '' }] },
                  ],
                },
                { '$if showMobileFileExplorer': [{ [explorer(testId)]: '' }] },
              ],
            }],
          },
          {
            'qmw-mobile-sheet#mobileDetailSheet ?open=${showMobileDetailSheet} height="60vh"': [{
              'div#fileExplorerDetailKeyboardScope.sheetContent slot="content" tabindex="-1" data-testid="mobile-detail"': detailBody(detailSlots),
            }],
          },
        ],
      },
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
      ...dialogs,
    ],
  }];
}

/** The refs every catalog page shares (the page adds the explorer's and the grid's). */
export const catalogPageRefs = {
  fileExplorerKeyboardScope: {
    eventListeners: { click: { handler: 'handleFileExplorerKeyboardScopeClick' }, keydown: { handler: 'handleFileExplorerKeyboardScopeKeyDown' } },
  },
  fileExplorerDetailKeyboardScope: {
    eventListeners: { click: { handler: 'handleFileExplorerKeyboardScopeClick' }, keydown: { handler: 'handleFileExplorerKeyboardScopeKeyDown' } },
  },
  detailHeader: { eventListeners: { click: { handler: 'handleDetailHeaderClick' } } },
  detailTagSelect: {
    eventListeners: {
      'value-change': { handler: 'handleDetailTagValueChange' },
      'draft-value-change': { handler: 'handleDetailTagDraftValueChange' },
      'open-change': { handler: 'handleDetailTagOpenChange' },
      'add-option-click': { handler: 'handleDetailTagAddOptionClick' },
    },
  },
  mobileFileExplorerSheet: { eventListeners: { close: { handler: 'handleMobileFileExplorerClose' } } },
  mobileFileExplorerClose: { eventListeners: { click: { handler: 'handleMobileFileExplorerClose' } } },
  mobileDetailSheet: { eventListeners: { close: { handler: 'handleMobileDetailSheetClose' } } },
  folderNameDialog: { eventListeners: { close: { handler: 'handleFolderNameDialogClose' } } },
  folderNameForm: { eventListeners: { 'form-action': { handler: 'handleFolderNameFormAction' } } },
  createTagDialog: { eventListeners: { close: { handler: 'handleCreateTagDialogClose' } } },
  createTagForm: { eventListeners: { 'form-action': { handler: 'handleCreateTagFormAction' } } },
};

export const catalogPageStyles = {
  '.page': { display: 'flex', 'flex-direction': 'row', width: '100%', height: '100%', 'min-height': '0', flex: '1' },
  '.explorerPanel': { display: 'flex', 'flex-direction': 'column', height: '100%', overflow: 'auto' },
  '.center': { position: 'relative', display: 'flex', 'flex-direction': 'column', flex: '1', 'min-width': '0', height: '100%', outline: 'none' },
  '.detailPanel': { display: 'flex', 'flex-direction': 'column', height: '100%', overflow: 'auto', outline: 'none' },
  '.detailHeader': {
    display: 'flex', 'align-items': 'center', 'justify-content': 'space-between', gap: '8px', height: '48px', padding: '0 12px', flex: 'none', cursor: 'pointer',
  },
  '.detailName': { overflow: 'hidden', 'text-overflow': 'ellipsis', 'white-space': 'nowrap' },
  '.noSelection': { padding: 'var(--spacing-lg)', color: 'var(--muted-foreground)', 'font-size': 'var(--sm-font-size)' },
  '.sheetContent': { display: 'flex', 'flex-direction': 'column', height: '100%', overflow: 'auto', outline: 'none' },
  '.sheetHeader': { display: 'flex', 'align-items': 'center', 'justify-content': 'space-between', height: '48px', padding: '0 12px' },
  '.iconButton': { display: 'flex', border: 'none', background: 'transparent', color: 'var(--foreground)', cursor: 'pointer' },
};
