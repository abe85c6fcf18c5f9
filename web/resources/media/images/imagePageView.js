// The view of an image media page (the images page, a character's sprites):
// explorer, media grid, detail panel with the picture and its tags, the edit
// dialog, folder and tag dialogs, the full image preview and the touch sheets.
// The pages differ only in their test ids, tag slot, column key, back button
// and a few grid events.
import { parseTemplate } from '../../../framework/mortise/parse.js';

/**
 * @param {{ ids: { page: string, explorer: string, grid: string, scope: string, detail: string, editDialog: string },
 *   tagSlot: string, itemsPerRowKey: string, backButton?: boolean, gridEvents?: Record<string, { handler: string }> }} o
 * @returns {{ template: any, refs: object, styles: object }}
 */
export function imagePageView({ ids, tagSlot, itemsPerRowKey, backButton = false, gridEvents = {} }) {
  const explorer = 'qmw-base-file-explorer#fileExplorer :items=${flatItems} :folderContextMenuItems=${folderContextMenuItems} :itemContextMenuItems=${itemContextMenuItems} :emptyContextMenuItems=${emptyContextMenuItems} ?allow-drag=true ?shrinkable=true ?start-collapsed=${startCollapsed} data-testid="' + ids.explorer + '"';

  const grid = [
    'qmw-media-resources-view#groupview nav-title="${title}" :groups=${mediaGroups} :selectedItemId=${selectedItemId} :selectedFolderId=${selectedFolderId}',
    ':searchQuery=${searchQuery} search-placeholder="${searchPlaceholder}" ?show-tag-filter=true ?search-in-filter-popover=true :tagFilterOptions=${tagFilterOptions}',
    ':selectedTagFilterValues=${selectedTagFilterValues} tag-filter-placeholder="${tagFilterPlaceholder}" upload-text="${uploadText}" :acceptedFileTypes=${acceptedFileTypes}' + (backButton ? ' ?show-back-button=true' : ''),
    ':itemContextMenuItems=${centerItemContextMenuItems} ?show-zoom-controls=true zoom-control-mode="columns" default-items-per-row="6"',
    'items-per-row-config-key="' + itemsPerRowKey + '" ?progressive-render=true ?lazy-image-cards=true image-card-aspect-ratio="16 / 9"',
    'image-height="${imageHeight}" max-width="${maxWidth}" ?mobile-layout=${mobileLayout} ?show-menu-button=${mobileLayout} data-testid="' + ids.grid + '"',
  ].join(' ');

  const detailBody = [{
    '$if hasDetail': [
      {
        'div#detailHeader.detailHeader data-testid="detail-header"': [
          { 'span.detailName data-testid="detail-name"': '${selectedDetailName}' },
          { 'tsln-svg svg="edit" wh="16"': '' },
        ],
      },
      {
        'qmw-detail-view :fields=${detailFields} data-testid="detail-view"': [
          { '$if hasSelectedImage': [{ 'div#detailImage.detailImage slot="image-file-id" data-testid="detail-image"': [{ 'qmw-file-image file-id="${selectedPreviewFileId}" w="f" h="160"': '' }] }] },
          {
            '$if hasSelectedImage': [{
              ['tsln-tag-select#detailTagSelect slot="' + tagSlot + '" :options=${tagFilterOptions} :selectedValues=${selectedItemTagIds} :draftSelectedValues=${detailTagDraftValues} ?open=${isDetailTagSelectOpen} :addOption=${detailTagAddOption} placeholder="Select tags" w="f" data-testid="detail-tags"']: '',
            }],
          },
        ],
      },
    ],
    $else: [{ 'div.noSelection data-testid="no-selection"': 'No selection' }],
  }];

  const template = parseTemplate([{
    ['div.page data-testid="' + ids.page + '"']: [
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
      { ['div#fileExplorerKeyboardScope.center tabindex="-1" data-testid="' + ids.scope + '"']: [{ [grid]: '' }] },
      {
        '$if showDetailPanel': [{
          'qmw-resizable-panel panel-type="detail-panel" w="270" min-w="200" max-w="500" resize-side="left"': [{
            ['div#fileExplorerDetailKeyboardScope.detailPanel slot="content" tabindex="-1" data-testid="' + ids.detail + '"']: detailBody,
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
        'tsln-dialog#editDialog ?open=${isEditDialogOpen} s="md"': [{
          ['div slot="content" data-testid="' + ids.editDialog + '"']: [{
            '$if isEditDialogOpen': [{
              'tsln-form#editForm key="edit-${editItemId}" :form=${editForm} :defaultValues=${editDefaultValues}': [{
                'div#editImageSlot.editImageSlot slot="image-slot" data-testid="edit-image-slot"': [{
                  '$if hasEditPreview': [{ 'qmw-file-image file-id="${editPreviewFileId}" h="120"': '' }],
                  $else: [{ 'div.uploadPlaceholder': 'Click to Upload' }],
                }],
              }],
            }],
          }],
        }],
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
      {
        '$if fullImagePreviewVisible': [{
          'div#fullImagePreview.previewOverlay tabindex="-1" data-testid="full-image-preview"': [
            { 'div#previewFrame.previewFrame data-testid="preview-frame"': [{ 'qmw-file-image file-id="${fullImagePreviewFileId}" w="f" h="f" data-testid="preview-image"': '' }] },
            { '$if hasPreviousImage': [{ 'div#previewPrevious.edge.previous title="Previous image" aria-label="Previous image" data-testid="preview-previous"': '' }] },
            { '$if hasNextImage': [{ 'div#previewNext.edge.next title="Next image" aria-label="Next image" data-testid="preview-next"': '' }] },
          ],
        }],
      },
    ],
  }]);

  const refs = {
    fileExplorer: {
      eventListeners: {
        'item-click': { handler: 'handleFileExplorerSelectionChanged' },
        'dblclick-item': { handler: 'handleFileExplorerDoubleClick' },
        'file-action': { handler: 'handleFileExplorerAction' },
        'target-changed': { handler: 'handleFileExplorerTargetChanged' },
        'folder-collapse-change': { handler: 'handleFolderCollapseChange' },
      },
    },
    fileExplorerKeyboardScope: {
      eventListeners: { click: { handler: 'handleFileExplorerKeyboardScopeClick' }, keydown: { handler: 'handleFileExplorerKeyboardScopeKeyDown' } },
    },
    fileExplorerDetailKeyboardScope: {
      eventListeners: { click: { handler: 'handleFileExplorerKeyboardScopeClick' }, keydown: { handler: 'handleFileExplorerKeyboardScopeKeyDown' } },
    },
    groupview: {
      eventListeners: {
        'item-click': { handler: 'handleItemClick' },
        'item-dblclick': { handler: 'handleItemDoubleClick' },
        'item-preview': { handler: 'handleItemPreview' },
        'item-edit': { handler: 'handleItemEdit' },
        'item-delete': { handler: 'handleItemDelete' },
        'group-collapse-change': { handler: 'handleGroupCollapseChange' },
        'upload-click': { handler: 'handleUploadClick' },
        'files-dropped': { handler: 'handleFilesDropped' },
        ...gridEvents,
        'search-input': { handler: 'handleSearchInput' },
        'tag-filter-change': { handler: 'handleTagFilterChange' },
        'menu-click': { handler: 'handleMobileFileExplorerOpen' },
      },
    },
    detailHeader: { eventListeners: { click: { handler: 'handleDetailHeaderClick' } } },
    detailImage: { eventListeners: { click: { handler: 'handleDetailImageClick' } } },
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
    editDialog: { eventListeners: { close: { handler: 'handleEditDialogClose' } } },
    editForm: { eventListeners: { 'form-action': { handler: 'handleEditFormAction' }, 'add-option-click': { handler: 'handleEditFormAddTag' } } },
    editImageSlot: { eventListeners: { click: { handler: 'handleEditImageSlotClick' } } },
    folderNameDialog: { eventListeners: { close: { handler: 'handleFolderNameDialogClose' } } },
    folderNameForm: { eventListeners: { 'form-action': { handler: 'handleFolderNameFormAction' } } },
    createTagDialog: { eventListeners: { close: { handler: 'handleCreateTagDialogClose' } } },
    createTagForm: { eventListeners: { 'form-action': { handler: 'handleCreateTagFormAction' } } },
    fullImagePreview: { eventListeners: { keydown: { handler: 'handleFullImagePreviewKeyDown' }, click: { handler: 'handleFullImagePreviewClick' } } },
    previewFrame: { eventListeners: { click: { handler: 'handlePreviewFrameClick', stopPropagation: true } } },
    previewPrevious: { eventListeners: { click: { handler: 'handlePreviewPrevious', stopPropagation: true } } },
    previewNext: { eventListeners: { click: { handler: 'handlePreviewNext', stopPropagation: true } } },
  };

  const styles = {
    '.page': { display: 'flex', 'flex-direction': 'row', width: '100%', height: '100%', 'min-height': '0', flex: '1' },
    '.explorerPanel': { display: 'flex', 'flex-direction': 'column', height: '100%', overflow: 'auto' },
    '.center': { position: 'relative', display: 'flex', 'flex-direction': 'column', flex: '1', 'min-width': '0', height: '100%', outline: 'none' },
    '.detailPanel': { display: 'flex', 'flex-direction': 'column', height: '100%', overflow: 'auto', outline: 'none' },
    '.detailHeader': {
      display: 'flex', 'align-items': 'center', 'justify-content': 'space-between', gap: '8px', height: '48px', padding: '0 12px', flex: 'none', cursor: 'pointer',
    },
    '.detailName': { overflow: 'hidden', 'text-overflow': 'ellipsis', 'white-space': 'nowrap' },
    '.detailImage': { cursor: 'pointer' },
    '.noSelection': { padding: 'var(--spacing-lg)', color: 'var(--muted-foreground)', 'font-size': 'var(--sm-font-size)' },
    '.editImageSlot': { cursor: 'pointer', display: 'flex' },
    '.uploadPlaceholder': {
      width: '120px', height: '120px', display: 'flex', 'align-items': 'center', 'justify-content': 'center', border: '1px dashed var(--border)',
      'border-radius': 'var(--border-radius-md)', color: 'var(--muted-foreground)', 'font-size': 'var(--sm-font-size)',
    },
    '.sheetContent': { display: 'flex', 'flex-direction': 'column', height: '100%', overflow: 'auto', outline: 'none' },
    '.sheetHeader': { display: 'flex', 'align-items': 'center', 'justify-content': 'space-between', height: '48px', padding: '0 12px' },
    '.iconButton': { display: 'flex', border: 'none', background: 'transparent', color: 'var(--foreground)', cursor: 'pointer' },
    '.previewOverlay': {
      position: 'fixed', inset: '0', 'z-index': '3000', display: 'flex', 'align-items': 'center', 'justify-content': 'center',
      background: 'rgba(0, 0, 0, 0.9)', outline: 'none',
    },
    '.previewFrame': { width: '92vw', height: '92vh', display: 'flex', 'align-items': 'center', 'justify-content': 'center' },
    '.edge': { position: 'absolute', top: '0', bottom: '0', width: 'max(28%, 72px)', opacity: '0', transition: 'opacity 140ms', cursor: 'pointer' },
    '.edge:hover': { opacity: '1' },
    '.edge.previous': { left: '0', background: 'linear-gradient(to right, rgba(0, 0, 0, 0.62), transparent)' },
    '.edge.next': { right: '0', background: 'linear-gradient(to left, rgba(0, 0, 0, 0.62), transparent)' },
  };

  return { template, refs, styles };
}
