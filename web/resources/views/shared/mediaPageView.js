// The view parts resource pages share: the page outline (explorer panel,
// keyboard scope with the grid, detail panel, touch sheets, folder and tag
// dialogs, their refs and styles) and the media grid, edit dialog and full
// image preview of the media pages. A page gives its own grid, detail body,
// dialogs and refs.

/** The explorer element of a media page, with the page's own attributes. */
export const mediaExplorer = (testid, ownAttributes = '') => `qmw-base-file-explorer#fileExplorer :items=\${flatItems} :folderContextMenuItems=\${folderContextMenuItems} :itemContextMenuItems=\${itemContextMenuItems} :emptyContextMenuItems=\${emptyContextMenuItems} ?allow-drag=true ?shrinkable=true ${ownAttributes ? `${ownAttributes} ` : ''}data-testid="${testid}-explorer"`;

/** The grid element with the attributes every media page sets, followed by the page's own. */
export function mediaGrid(testid, ownAttributes) {
  return [
    'qmw-media-resources-view#groupview nav-title="${title}" :groups=${mediaGroups} :selectedItemId=${selectedItemId} :selectedFolderId=${selectedFolderId}',
    ':searchQuery=${searchQuery} search-placeholder="${searchPlaceholder}" ?show-tag-filter=true ?search-in-filter-popover=true :tagFilterOptions=${tagFilterOptions}',
    ':selectedTagFilterValues=${selectedTagFilterValues} tag-filter-placeholder="${tagFilterPlaceholder}" upload-text="${uploadText}" :acceptedFileTypes=${acceptedFileTypes}',
    ':itemContextMenuItems=${centerItemContextMenuItems} ?show-zoom-controls=true zoom-control-mode="columns" default-items-per-row="6"',
    ownAttributes,
    `?mobile-layout=\${mobileLayout} ?show-menu-button=\${mobileLayout} data-testid="${testid}-grid"`,
  ].join(' ');
}

/** The detail header (name and edit icon) every detail body starts with. */
export const detailHeader = Object.freeze({
  'div#detailHeader.detailHeader data-testid="detail-header"': [
    { 'span.detailName data-testid="detail-name"': '${selectedDetailName}' },
    { 'tsln-svg svg="edit" wh="16"': '' },
  ],
});

/** The detail panel's body: header and fields with the page's slots, or "No selection". */
export const mediaDetailBody = (slots) => [{
  '$if hasDetail': [
    detailHeader,
    { 'qmw-detail-view :fields=${detailFields} data-testid="detail-view"': slots },
  ],
  $else: [{ 'div.noSelection data-testid="no-selection"': 'No selection' }],
}];

/** The tag select of the detail panel, in the page's slot. */
export const detailTagSelect = (slot) => ({
  [`tsln-tag-select#detailTagSelect slot="${slot}" :options=\${tagFilterOptions} :selectedValues=\${selectedItemTagIds} :draftSelectedValues=\${detailTagDraftValues} ?open=\${isDetailTagSelectOpen} :addOption=\${detailTagAddOption} placeholder="Select tags" w="f" data-testid="detail-tags"`]: '',
});

/**
 * The page: panels, the touch sheets and the dialogs every media page has,
 * then the page's own `extras` (its edit dialog, previews, bars).
 */
export function mediaPageTemplate({ testid, pageTestid = `${testid}-page`, explorer, grid, detailBody, extras = [] }) {
  return [{
    [`div.page data-testid="${pageTestid}"`]: [
      {
        '$if showExplorerPanel': [{
          'qmw-resizable-panel panel-type="file-explorer" w="300" min-w="200" max-w="500" resize-side="right"': [{
            'div.explorerPanel slot="content"': [
              { 'qmw-resource-types resource-category="${resourceCategory}" selected-resource-id="${selectedResourceId}"': '' },
              { [explorer]: '' },
            ],
          }],
        }],
      },
      { [`div#fileExplorerKeyboardScope.center tabindex="-1" data-testid="${testid}-scope"`]: [{ [grid]: '' }] },
      {
        '$if showDetailPanel': [{
          'qmw-resizable-panel panel-type="detail-panel" w="270" min-w="200" max-w="500" resize-side="left"': [{
            [`div#fileExplorerDetailKeyboardScope.detailPanel slot="content" tabindex="-1" data-testid="${testid}-detail"`]: detailBody,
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
                { '$if showMobileFileExplorer': [{ [explorer]: '' }] },
              ],
            }],
          },
          {
            'qmw-mobile-sheet#mobileDetailSheet ?open=${showMobileDetailSheet} height="60vh"': [{
              'div#fileExplorerDetailKeyboardScope.sheetContent slot="content" tabindex="-1" data-testid="mobile-detail"': detailBody,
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
      ...extras,
    ],
  }];
}

/** The edit dialog with the page's file slot (`slotBody` shows the preview or the placeholder). */
export const mediaEditDialog = ({ testid, slot, slotBody, slotId = 'editSlot', slotTestid = 'edit-slot' }) => ({
  'tsln-dialog#editDialog ?open=${isEditDialogOpen} s="md"': [{
    [`div slot="content" data-testid="${testid}"`]: [{
      '$if isEditDialogOpen': [{
        'tsln-form#editForm key="edit-${editItemId}" :form=${editForm} :defaultValues=${editDefaultValues}': [{
          [`div#${slotId}.${slotId} slot="${slot}" data-testid="${slotTestid}"`]: slotBody,
        }],
      }],
    }],
  }],
});

const scope = { eventListeners: { click: { handler: 'handleFileExplorerKeyboardScopeClick' }, keydown: { handler: 'handleFileExplorerKeyboardScopeKeyDown' } } };

/** Refs of the page outline every resource page has (the page adds its explorer's and grid's). */
export const pageFrameRefs = Object.freeze({
  fileExplorerKeyboardScope: scope,
  fileExplorerDetailKeyboardScope: scope,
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
});

/** Refs of a media page: the outline's, the explorer's, the grid's and the edit dialog's; `grid` adds or overrides grid events. */
export function mediaPageRefs({ explorer = {}, grid = {} } = {}) {
  return {
    ...pageFrameRefs,
    fileExplorer: {
      eventListeners: {
        'item-click': { handler: 'handleFileExplorerSelectionChanged' },
        'dblclick-item': { handler: 'handleFileExplorerDoubleClick' },
        'file-action': { handler: 'handleFileExplorerAction' },
        'target-changed': { handler: 'handleFileExplorerTargetChanged' },
        ...explorer,
      },
    },
    groupview: {
      eventListeners: {
        'item-click': { handler: 'handleItemClick' },
        'item-dblclick': { handler: 'handleItemDoubleClick' },
        'item-edit': { handler: 'handleItemEdit' },
        'item-delete': { handler: 'handleItemDelete' },
        'upload-click': { handler: 'handleUploadClick' },
        'files-dropped': { handler: 'handleFilesDropped' },
        'search-input': { handler: 'handleSearchInput' },
        'tag-filter-change': { handler: 'handleTagFilterChange' },
        'menu-click': { handler: 'handleMobileFileExplorerOpen' },
        ...grid,
      },
    },
    editDialog: { eventListeners: { close: { handler: 'handleEditDialogClose' } } },
    editForm: { eventListeners: { 'form-action': { handler: 'handleEditFormAction' }, 'add-option-click': { handler: 'handleEditFormAddTag' } } },
    editSlot: { eventListeners: { click: { handler: 'handleEditSlotClick' } } },
  };
}

/** The full image preview over the page, with previous and next edges. */
export const fullImagePreview = {
  '$if fullImagePreviewVisible': [{
    'div#fullImagePreview.previewOverlay tabindex="-1" data-testid="full-image-preview"': [
      { 'div#previewFrame.previewFrame data-testid="preview-frame"': [{ 'qmw-file-image file-id="${fullImagePreviewFileId}" w="f" h="f" data-testid="preview-image"': '' }] },
      { '$if hasPreviousImage': [{ 'div#previewPrevious.edge.previous title="Previous image" aria-label="Previous image" data-testid="preview-previous"': '' }] },
      { '$if hasNextImage': [{ 'div#previewNext.edge.next title="Next image" aria-label="Next image" data-testid="preview-next"': '' }] },
    ],
  }],
};

export const fullImagePreviewRefs = Object.freeze({
  fullImagePreview: { eventListeners: { keydown: { handler: 'handleFullImagePreviewKeyDown' }, click: { handler: 'handleFullImagePreviewClick' } } },
  previewFrame: { eventListeners: { click: { handler: 'handlePreviewFrameClick', stopPropagation: true } } },
  previewPrevious: { eventListeners: { click: { handler: 'handlePreviewPrevious', stopPropagation: true } } },
  previewNext: { eventListeners: { click: { handler: 'handlePreviewNext', stopPropagation: true } } },
});

export const fullImagePreviewStyles = Object.freeze({
  '.previewOverlay': {
    position: 'fixed', inset: '0', 'z-index': '3000', display: 'flex', 'align-items': 'center', 'justify-content': 'center',
    background: 'rgba(0, 0, 0, 0.9)', outline: 'none',
  },
  '.previewFrame': { width: '92vw', height: '92vh', display: 'flex', 'align-items': 'center', 'justify-content': 'center' },
  '.edge': { position: 'absolute', top: '0', bottom: '0', width: 'max(28%, 72px)', opacity: '0', transition: 'opacity 140ms', cursor: 'pointer' },
  '.edge:hover': { opacity: '1' },
  '.edge.previous': { left: '0', background: 'linear-gradient(to right, rgba(0, 0, 0, 0.62), transparent)' },
  '.edge.next': { right: '0', background: 'linear-gradient(to left, rgba(0, 0, 0, 0.62), transparent)' },
});

const placeholder = (height, width) => ({
  ...(width ? { width: `${width}px` } : { width: '100%' }), height: `${height}px`, 'box-sizing': 'border-box', display: 'flex', 'align-items': 'center',
  'justify-content': 'center', border: '1px dashed var(--border)', 'border-radius': 'var(--border-radius-md)', color: 'var(--muted-foreground)',
  'font-size': 'var(--sm-font-size)',
});

/** A "Click to Upload" box style of the given height (and width; else the full width). */
export const uploadPlaceholderStyle = placeholder;

/** Styles of the page outline every resource page has. */
export const pageFrameStyles = Object.freeze({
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
});

export const mediaPageStyles = Object.freeze({
  ...pageFrameStyles,
  '.editSlot': { cursor: 'pointer', display: 'flex' },
  '.detailPreview': { cursor: 'pointer' },
});
