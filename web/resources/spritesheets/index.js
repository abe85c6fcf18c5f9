// qmw-spritesheets: the spritesheets page at "/project/spritesheets". Left the
// resource categories and the folder tree, centre the media grid, right the
// detail panel with the clip preview; the two-column import dialog (or its
// preview mode), the clip rate dialog, and the folder and tag dialogs.
import { parseTemplate } from '../../framework/mortise/parse.js';
import { store } from './spritesheetsPage.store.js';
import { handlers } from './spritesheetsPage.handlers.js';

const explorer = 'qmw-base-file-explorer#fileExplorer :items=${flatItems} :folderContextMenuItems=${folderContextMenuItems} :itemContextMenuItems=${itemContextMenuItems} :emptyContextMenuItems=${emptyContextMenuItems} ?allow-drag=true ?shrinkable=true ?start-collapsed=${startCollapsed} data-testid="spritesheets-explorer"';

const grid = [
  'qmw-media-resources-view#groupview nav-title="${title}" :groups=${mediaGroups} :selectedItemId=${selectedItemId} :selectedFolderId=${selectedFolderId}',
  ':searchQuery=${searchQuery} search-placeholder="${searchPlaceholder}" ?show-tag-filter=true ?search-in-filter-popover=true :tagFilterOptions=${tagFilterOptions}',
  ':selectedTagFilterValues=${selectedTagFilterValues} tag-filter-placeholder="${tagFilterPlaceholder}" upload-text="${uploadText}" upload-icon="plus" :acceptedFileTypes=${acceptedFileTypes}',
  ':itemContextMenuItems=${centerItemContextMenuItems} ?show-zoom-controls=true zoom-control-mode="columns" default-items-per-row="6"',
  'items-per-row-config-key="groupSpritesheetsView.itemsPerRow" ?progressive-render=true ?lazy-image-cards=true image-card-aspect-ratio="16 / 9"',
  'image-height="${imageHeight}" max-width="${maxWidth}" data-testid="spritesheets-grid"',
].join(' ');

const clipList = (list, id) => [{
  [`div.clips data-testid="${id}"`]: [{
    [`$for clip in ${list}`]: [{
      [`button#${id}\${clip.index}.clip.\${clip.stateClass} type="button" data-clip-name="\${clip.name}" data-testid="clip-button"`]: [
        { 'div.clipHead': [{ 'span.clipName': '${clip.name}' }, { 'span.clipLoop': '${clip.loopText}' }] },
        { 'div.clipLine data-testid="clip-line"': '${clip.line}' },
      ],
    }],
  }],
}];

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
        {
          '$if hasSelectedSpritesheet': [
            {
              'div.detailPreview slot="spritesheet-preview"': [{
                'qmw-spritesheet-preview key="${detailPreviewKey}" file-id="${detailFileId}" :atlas=${detailAtlas} :animation=${detailAnimation} ?paused=${detailPaused} empty-label="No preview available" h="220" data-testid="detail-preview"': '',
              }],
            },
            {
              'tsln-tag-select#detailTagSelect slot="spritesheet-tags" :options=${tagFilterOptions} :selectedValues=${selectedItemTagIds} :draftSelectedValues=${detailTagDraftValues} ?open=${isDetailTagSelectOpen} :addOption=${detailTagAddOption} placeholder="Select tags" w="f" data-testid="detail-tags"': '',
            },
            {
              'div.detailClips slot="spritesheet-animations"': [
                { 'div.heading': 'Animations' },
                { '$if hasDetailClips': clipList('detailClipButtons', 'detailClip'), $else: [{ 'div.muted': 'No animations found' }] },
              ],
            },
          ],
        },
      ],
    },
  ],
  $else: [{ 'div.noSelection data-testid="no-selection"': 'No selection' }],
}];

const dialogPreview = (h, label) => ({
  [`qmw-spritesheet-preview key="\${dialogPreviewKey}" src="\${dialogPreviewSrc}" file-id="\${dialogPreviewFileId}" :atlas=\${dialogPreviewAtlas} :animation=\${dialogPreviewAnimation} empty-label="${label}" h="${h}" data-testid="dialog-preview"`]: '',
});

const dialog = {
  'tsln-dialog#spritesheetDialog ?open=${isDialogOpen} s="lg"': [{
    'div.sheetDialog slot="content" data-testid="spritesheet-dialog"': [{
      '$if isDialogOpen': [{
        '$if isPreviewMode': [
          dialogPreview('320', 'No preview available'),
          { 'div.heading': 'Clips' },
          { '$if hasDialogClips': clipList('dialogClipButtons', 'dialogClip'), $else: [{ 'div.muted': 'No animations found' }] },
        ],
        $else: [
          {
            'div.columns': [
              {
                'div.left': [
                  { 'div.title data-testid="dialog-title"': '${dialogTitle}' },
                  { 'div.muted': 'Set the name and description, then select the PNG image and spritesheet JSON here.' },
                  {
                    'tsln-form#spritesheetForm key="${dialogFormKey}" :form=${dialogForm} :defaultValues=${dialogDefaultValues}': [
                      {
                        'div#imageSlot.imageSlot slot="image-slot" data-testid="image-slot"': [{
                          '$if hasImageSlotSrc': [{ 'img.slotImage src="${dialogPreviewSrc}" alt=""': '' }],
                          '$elif hasImageSlotFile': [{ 'qmw-file-image file-id="${imageSlotFileId}" w="120" h="120"': '' }],
                          $else: [{ 'div.uploadPlaceholder': 'Click to upload' }],
                        }],
                      },
                      {
                        'div.jsonSlot slot="json-slot"': [
                          { 'tsln-input value="${jsonFieldText}" placeholder="${jsonPlaceholder}" ?disabled=true w="f" data-testid="json-field"': '' },
                          { 'tsln-button#jsonUpload v="se" s="sm" data-testid="json-upload"': 'Upload' },
                        ],
                      },
                    ],
                  },
                ],
              },
              {
                'div.right': [
                  dialogPreview('260', ''),
                  { 'div.heading': 'Clips' },
                  { '$if hasDialogClips': clipList('dialogClipButtons', 'dialogClip'), $else: [{ 'div.muted': 'Select valid spritesheet JSON to detect clips' }] },
                ],
              },
            ],
          },
        ],
      }],
    }],
  }],
};

const template = parseTemplate([{
  'div.page data-testid="spritesheets-page"': [
    {
      'qmw-resizable-panel panel-type="file-explorer" w="300" min-w="200" max-w="500" resize-side="right"': [{
        'div.explorerPanel slot="content"': [
          { 'qmw-resource-types resource-category="${resourceCategory}" selected-resource-id="${selectedResourceId}"': '' },
          { [explorer]: '' },
        ],
      }],
    },
    { 'div#fileExplorerKeyboardScope.center tabindex="-1" data-testid="spritesheets-scope"': [{ [grid]: '' }] },
    {
      'qmw-resizable-panel panel-type="detail-panel" w="300" min-w="220" max-w="520" resize-side="left"': [{
        'div#fileExplorerDetailKeyboardScope.detailPanel slot="content" tabindex="-1" data-testid="spritesheets-detail"': detailBody,
      }],
    },
    dialog,
    {
      'tsln-dialog#clipFpsDialog ?open=${isClipFpsDialogOpen} s="sm"': [{
        'div slot="content" data-testid="clip-fps-dialog"': [{
          '$if isClipFpsDialogOpen': [{ 'tsln-form#clipFpsForm key="${clipFpsFormKey}" :form=${clipFpsForm} :defaultValues=${clipFpsDefaultValues}': '' }],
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
  ],
}]);

const clipRefs = (id, click, dblclick) => ({ [`${id}*`]: { eventListeners: { click: { handler: click }, ...(dblclick ? { dblclick: { handler: dblclick } } : {}) } } });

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
      'item-edit': { handler: 'handleItemEdit' },
      'item-delete': { handler: 'handleItemDelete' },
      'group-collapse-change': { handler: 'handleGroupCollapseChange' },
      'upload-click': { handler: 'handleUploadClick' },
      'files-dropped': { handler: 'handleFilesDropped' },
      'files-drop-rejected': { handler: 'handleFilesDropRejected' },
      'search-input': { handler: 'handleSearchInput' },
      'tag-filter-change': { handler: 'handleTagFilterChange' },
    },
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
  ...clipRefs('detailClip', 'handleDetailClipClick'),
  ...clipRefs('dialogClip', 'handleDialogClipClick', 'handleDialogClipDoubleClick'),
  spritesheetDialog: { eventListeners: { close: { handler: 'handleDialogClose' } } },
  spritesheetForm: {
    eventListeners: {
      'form-action': { handler: 'handleFormAction' },
      'form-change': { handler: 'handleFormChange' },
      'add-option-click': { handler: 'handleFormAddTag' },
    },
  },
  imageSlot: { eventListeners: { click: { handler: 'handleImageSlotClick' } } },
  jsonUpload: { eventListeners: { click: { handler: 'handleJsonUploadClick' } } },
  clipFpsDialog: { eventListeners: { close: { handler: 'handleClipFpsDialogClose' } } },
  clipFpsForm: { eventListeners: { 'form-action': { handler: 'handleClipFpsFormAction' } } },
  folderNameDialog: { eventListeners: { close: { handler: 'handleFolderNameDialogClose' } } },
  folderNameForm: { eventListeners: { 'form-action': { handler: 'handleFolderNameFormAction' } } },
  createTagDialog: { eventListeners: { close: { handler: 'handleCreateTagDialogClose' } } },
  createTagForm: { eventListeners: { 'form-action': { handler: 'handleCreateTagFormAction' } } },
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
  '.detailPreview, .detailClips': { width: '100%' },
  '.noSelection': { padding: 'var(--spacing-lg)', color: 'var(--muted-foreground)', 'font-size': 'var(--sm-font-size)' },
  '.sheetDialog': { width: 'max(min(960px, calc(100vw - 64px)), 100%)', 'max-width': 'calc(100vw - 64px)' },
  '.columns': { display: 'flex', gap: 'var(--spacing-lg)', 'align-items': 'flex-start' },
  '.left, .right': { flex: '1 1 0', 'min-width': '0', display: 'flex', 'flex-direction': 'column', gap: 'var(--spacing-md)' },
  '.title': { 'font-size': 'var(--lg-font-size)', color: 'var(--foreground)' },
  '.heading': { 'font-size': 'var(--sm-font-size)', color: 'var(--foreground)', margin: 'var(--spacing-md) 0 var(--spacing-sm)' },
  '.muted': { 'font-size': 'var(--sm-font-size)', color: 'var(--muted-foreground)' },
  '.imageSlot': { cursor: 'pointer', display: 'flex' },
  '.slotImage': { width: '120px', height: '120px', 'object-fit': 'contain', border: '1px solid var(--border)', 'border-radius': 'var(--border-radius-md)' },
  '.uploadPlaceholder': {
    width: '120px', height: '120px', display: 'flex', 'align-items': 'center', 'justify-content': 'center', border: '1px dashed var(--border)',
    'border-radius': 'var(--border-radius-md)', color: 'var(--muted-foreground)', 'font-size': 'var(--sm-font-size)',
  },
  '.jsonSlot': { display: 'flex', gap: 'var(--spacing-sm)', 'align-items': 'center', width: '100%' },
  '.clips': { display: 'flex', 'flex-direction': 'column', gap: 'var(--spacing-sm)' },
  '.clip': {
    display: 'flex', 'flex-direction': 'column', gap: '2px', padding: 'var(--spacing-sm) var(--spacing-md)', border: '1px solid var(--border)',
    'border-radius': 'var(--border-radius-md)', background: 'transparent', color: 'var(--foreground)', cursor: 'pointer', 'text-align': 'left', font: 'inherit',
  },
  '.clip.selected': { 'border-color': 'var(--accent)', background: 'var(--muted)' },
  '.clipHead': { display: 'flex', 'justify-content': 'space-between', gap: 'var(--spacing-sm)' },
  '.clipLoop, .clipLine': { 'font-size': 'var(--xs-font-size)', color: 'var(--muted-foreground)' },
};

export const schema = Object.freeze({ componentName: 'qmw-spritesheets' });
export const view = { template, refs, styles };
export { store, handlers };
