// The frame of a catalog page with a live preview (transforms, particles):
// explorer panel, the catalog grid in its keyboard scope, the detail panel,
// the touch sheets and the folder name and create-tag dialogs. A page hands
// in its grid attributes, detail body and own dialogs; refs and styles of the
// frame come with it.

const explorerTag = (testId) => 'qmw-base-file-explorer#fileExplorer :items=${flatItems} :folderContextMenuItems=${folderContextMenuItems} '
  + ':itemContextMenuItems=${itemContextMenuItems} :emptyContextMenuItems=${emptyContextMenuItems} ?allow-drag=true ?shrinkable=true '
  + `data-testid="${testId}-explorer"`;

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
              { [explorerTag(testId)]: '' },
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
                { '$if showMobileFileExplorer': [{ [explorerTag(testId)]: '' }] },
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

/** The detail header (name and edit icon) every detail body starts with. */
export const detailHeader = {
  'div#detailHeader.detailHeader data-testid="detail-header"': [
    { 'span.detailName data-testid="detail-name"': '${selectedDetailName}' },
    { 'tsln-svg svg="edit" wh="16"': '' },
  ],
};

/** The frame's refs; `grid` and `explorer` add the page's own events. */
export function catalogPageRefs({ grid = {}, explorer = {} } = {}) {
  const scope = { eventListeners: { click: on('handleFileExplorerKeyboardScopeClick'), keydown: on('handleFileExplorerKeyboardScopeKeyDown') } };
  return {
    fileExplorer: {
      eventListeners: {
        'file-action': on('handleFileExplorerAction'), 'target-changed': on('handleFileExplorerTargetChanged'), 'item-click': on('handleFileExplorerSelectionChanged'),
        ...explorer,
      },
    },
    fileExplorerKeyboardScope: scope,
    fileExplorerDetailKeyboardScope: scope,
    groupview: {
      eventListeners: {
        'item-click': on('handleItemClick'), 'search-input': on('handleSearchInput'), 'tag-filter-change': on('handleTagFilterChange'),
        'tag-filter-add-option-click': on('handleTagFilterAddOptionClick'), 'menu-click': on('handleMobileFileExplorerOpen'), ...grid,
      },
    },
    detailHeader: { eventListeners: { click: on('handleDetailHeaderClick') } },
    detailTagSelect: {
      eventListeners: {
        'value-change': on('handleDetailTagValueChange'), 'draft-value-change': on('handleDetailTagDraftValueChange'),
        'open-change': on('handleDetailTagOpenChange'), 'add-option-click': on('handleDetailTagAddOptionClick'),
      },
    },
    mobileFileExplorerSheet: { eventListeners: { close: on('handleMobileFileExplorerClose') } },
    mobileFileExplorerClose: { eventListeners: { click: on('handleMobileFileExplorerClose') } },
    mobileDetailSheet: { eventListeners: { close: on('handleMobileDetailSheetClose') } },
    folderNameDialog: { eventListeners: { close: on('handleFolderNameDialogClose') } },
    folderNameForm: { eventListeners: { 'form-action': on('handleFolderNameFormAction') } },
    createTagDialog: { eventListeners: { close: on('handleCreateTagDialogClose') } },
    createTagForm: { eventListeners: { 'form-action': on('handleCreateTagFormAction') } },
  };
}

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
