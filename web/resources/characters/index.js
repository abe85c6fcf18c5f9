// qmw-characters: the characters page at "/project/characters". Left the
// resource categories and the folder tree, centre the characters list, right
// the detail panel; the add and edit dialogs with the avatar and sprite
// groups, the avatar crop dialog, the sprite group dialog and its card menu.
import { parseTemplate } from '../../framework/mortise/parse.js';
import { store } from './charactersPage.store.js';
import { handlers } from './charactersPage.handlers.js';

const explorer = 'qmw-base-file-explorer#fileExplorer :items=${flatItems} :folderContextMenuItems=${folderContextMenuItems} :itemContextMenuItems=${itemContextMenuItems} :emptyContextMenuItems=${emptyContextMenuItems} ?allow-drag=true ?shrinkable=true ?start-collapsed=${startCollapsed} data-testid="characters-explorer"';

const list = [
  'qmw-characters-resources-view#groupview nav-title="${title}" :groups=${catalogGroups} :selectedItemId=${selectedItemId} :selectedFolderId=${selectedFolderId}',
  ':searchQuery=${searchQuery} search-placeholder="${searchPlaceholder}" ?show-tag-filter=true :tagFilterOptions=${tagFilterOptions}',
  ':selectedTagFilterValues=${selectedTagFilterValues} tag-filter-placeholder="${tagFilterPlaceholder}" add-text="${addText}" data-testid="characters-list"',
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
      'qmw-detail-view :fields=${detailFields} data-testid="detail-view"': [{
        '$if hasSelectedCharacter': [
          {
            'div.detailAvatar slot="avatar" data-testid="detail-avatar"': [{
              '$if selectedAvatarFileId': [{ 'qmw-file-image file-id="${selectedAvatarFileId}" w="128" h="128" br="f"': '' }],
              $else: [{ 'div.noAvatar': 'No Avatar' }],
            }],
          },
          {
            'tsln-tag-select#detailTagSelect slot="character-tags" :options=${tagFilterOptions} :selectedValues=${selectedItemTagIds} :draftSelectedValues=${detailTagDraftValues} ?open=${isDetailTagSelectOpen} :addOption=${detailTagAddOption} placeholder="Select tags" w="f" data-testid="detail-tags"': '',
          },
          {
            'div.groups slot="character-sprite-groups" data-testid="detail-groups"': [{
              '$if hasDetailGroups': [{
                '$for g in detailGroupCards': [{ 'div.groupCard data-testid="group-card"': [{ 'div.groupName': '${g.name}' }, { 'div.muted': '${g.summary}' }] }],
              }],
              $else: [{ 'div.muted': 'No sprite groups' }],
            }],
          },
        ],
      }],
    },
  ],
  $else: [{ 'div.noSelection data-testid="no-selection"': 'No selection' }],
}];

const avatarSlot = (id, fileIdKey) => ({
  [`div#${id}.avatarSlot slot="avatar-slot" data-testid="avatar-slot"`]: [{
    [`$if ${fileIdKey}`]: [{ [`qmw-file-image file-id="\${${fileIdKey}}" w="120" h="120" br="f"`]: '' }],
    $else: [{ 'div.uploadPlaceholder': 'Click to Upload' }],
  }],
});

const template = parseTemplate([{
  'div.page data-testid="characters-page"': [
    {
      'qmw-resizable-panel panel-type="file-explorer" w="300" min-w="200" max-w="500" resize-side="right"': [{
        'div.explorerPanel slot="content"': [
          { 'qmw-resource-types resource-category="${resourceCategory}" selected-resource-id="${selectedResourceId}"': '' },
          { [explorer]: '' },
        ],
      }],
    },
    { 'div#fileExplorerKeyboardScope.center tabindex="-1" data-testid="characters-scope"': [{ [list]: '' }] },
    {
      'qmw-resizable-panel panel-type="detail-panel" w="270" min-w="200" max-w="500" resize-side="left"': [{
        'div#fileExplorerDetailKeyboardScope.detailPanel slot="content" tabindex="-1" data-testid="characters-detail"': detailBody,
      }],
    },
    {
      'tsln-dialog#addDialog ?open=${isDialogOpen} s="md"': [{
        'div slot="content" data-testid="add-character-dialog"': [{
          '$if isDialogOpen': [{ 'tsln-form#addForm :form=${addForm} :defaultValues=${dialogDefaultValues}': [avatarSlot('addAvatarSlot', 'addAvatarFileId')] }],
        }],
      }],
    },
    {
      'tsln-dialog#editDialog ?open=${isEditDialogOpen} s="md"': [{
        'div slot="content" data-testid="edit-character-dialog"': [{
          '$if isEditDialogOpen': [{
            'tsln-form#editForm key="edit-${editItemId}" :form=${editForm} :defaultValues=${editDefaultValues}': [
              avatarSlot('editAvatarSlot', 'editAvatarFileId'),
              {
                'div.groups slot="sprite-groups-slot" data-testid="edit-groups"': [{
                  '$if editHasSpriteTags': [
                    { 'tsln-button#addGroupButton v="se" s="sm" data-testid="add-group"': 'Add Group' },
                    {
                      '$if hasEditGroups': [{
                        '$for g in editGroupCards': [{
                          'div#groupCard${g.index}.groupCard.clickable data-index="${g.index}" data-testid="edit-group-card"': [{ 'div.groupName': '${g.name}' }, { 'div.muted': '${g.summary}' }],
                        }],
                      }],
                      $else: [{ 'div.muted': 'No sprite groups yet' }],
                    },
                  ],
                  $else: [{ 'div.muted data-testid="no-sprite-tags"': '${noSpriteTagsText}' }],
                }],
              },
            ],
          }],
        }],
      }],
    },
    { 'qmw-square-image-crop-dialog#avatarCropDialog ?open=${isAvatarCropDialogOpen} :file=${avatarCropFile} data-testid="avatar-crop-dialog"': '' },
    {
      'tsln-dialog#spriteGroupDialog ?open=${isSpriteGroupDialogOpen} s="sm"': [{
        'div slot="content" data-testid="sprite-group-dialog"': [{
          '$if isSpriteGroupDialogOpen': [{ 'tsln-form#spriteGroupForm key="${spriteGroupFormKey}" :form=${spriteGroupForm} :defaultValues=${spriteGroupDialogDefaultValues}': '' }],
        }],
      }],
    },
    { 'tsln-dropdown-menu#groupMenu :items=${spriteGroupMenu.items} ?open=${spriteGroupMenu.isOpen} x="${spriteGroupMenu.x}" y="${spriteGroupMenu.y}"': '' },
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

const refs = {
  fileExplorer: {
    eventListeners: {
      'item-click': { handler: 'handleFileExplorerSelectionChanged' },
      'dblclick-item': { handler: 'handleFileExplorerDoubleClick' },
      'file-action': { handler: 'handleFileExplorerAction' },
      'target-changed': { handler: 'handleFileExplorerTargetChanged' },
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
      'add-click': { handler: 'handleAddClick' },
      'item-click': { handler: 'handleItemClick' },
      'item-dblclick': { handler: 'handleItemDoubleClick' },
      'sprites-button-click': { handler: 'handleSpritesButtonClick' },
      'item-delete': { handler: 'handleItemDelete' },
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
  addDialog: { eventListeners: { close: { handler: 'handleAddDialogClose' } } },
  addForm: { eventListeners: { 'form-action': { handler: 'handleAddFormAction' }, 'add-option-click': { handler: 'handleAddFormAddTag' } } },
  addAvatarSlot: { eventListeners: { click: { handler: 'handleAddAvatarClick' } } },
  editDialog: { eventListeners: { close: { handler: 'handleEditDialogClose' } } },
  editForm: { eventListeners: { 'form-action': { handler: 'handleEditFormAction' }, 'add-option-click': { handler: 'handleEditFormAddTag' } } },
  editAvatarSlot: { eventListeners: { click: { handler: 'handleEditAvatarClick' } } },
  addGroupButton: { eventListeners: { click: { handler: 'handleAddGroupClick' } } },
  'groupCard*': { eventListeners: { click: { handler: 'handleGroupCardClick' }, contextmenu: { handler: 'handleGroupCardContextMenu', preventDefault: true } } },
  avatarCropDialog: { eventListeners: { confirm: { handler: 'handleAvatarCropConfirm' }, close: { handler: 'handleAvatarCropClose' } } },
  spriteGroupDialog: { eventListeners: { close: { handler: 'handleSpriteGroupDialogClose' } } },
  spriteGroupForm: { eventListeners: { 'form-action': { handler: 'handleSpriteGroupFormAction' } } },
  groupMenu: { eventListeners: { 'item-click': { handler: 'handleGroupMenuItemClick' }, close: { handler: 'handleGroupMenuClose' } } },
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
  '.detailAvatar': { display: 'flex', 'justify-content': 'center', width: '100%' },
  '.noAvatar': {
    width: '128px', height: '128px', 'border-radius': '50%', display: 'flex', 'align-items': 'center', 'justify-content': 'center', background: 'var(--muted)',
    color: 'var(--muted-foreground)', 'font-size': 'var(--xs-font-size)',
  },
  '.noSelection': { padding: 'var(--spacing-lg)', color: 'var(--muted-foreground)', 'font-size': 'var(--sm-font-size)' },
  '.groups': { display: 'flex', 'flex-direction': 'column', gap: 'var(--spacing-sm)', width: '100%' },
  '.groupCard': { padding: 'var(--spacing-sm) var(--spacing-md)', border: '1px solid var(--border)', 'border-radius': 'var(--border-radius-md)' },
  '.groupCard.clickable': { cursor: 'pointer' },
  '.groupName': { color: 'var(--foreground)', 'font-size': 'var(--sm-font-size)' },
  '.muted': { color: 'var(--muted-foreground)', 'font-size': 'var(--xs-font-size)' },
  '.avatarSlot': { cursor: 'pointer', display: 'flex' },
  '.uploadPlaceholder': {
    width: '120px', height: '120px', display: 'flex', 'align-items': 'center', 'justify-content': 'center', border: '1px dashed var(--border)',
    'border-radius': '50%', color: 'var(--muted-foreground)', 'font-size': 'var(--sm-font-size)',
  },
};

export const schema = Object.freeze({ componentName: 'qmw-characters' });
export const view = { template, refs, styles };
export { store, handlers };
