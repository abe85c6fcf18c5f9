// qmw-controls: the controls page at "/project/controls". Left the resource
// categories and the folder tree, centre the control cards, right the detail
// panel with the description, the tags and the key-down and key-up bindings,
// edited through one system-actions editor; the add and edit, folder name
// and tag dialogs. A double click opens the control in the layout editor.
import { parseTemplate } from '../../../framework/mortise/parse.js';
import { detailTagSelect, mediaDetailBody, mediaExplorer, mediaPageTemplate, pageFrameStyles } from '../../views/shared/mediaPageView.js';
import { catalogPageRefs } from '../../shared/catalogPageLayout.js';
import { store } from './controlsPage.store.js';
import { handlers } from './controlsPage.handlers.js';

const grid = [
  'qmw-catalog-resources-view#groupview nav-title="${title}" :groups=${catalogGroups} :selectedItemId=${selectedItemId} :selectedFolderId=${selectedFolderId}',
  ':searchQuery=${searchQuery} search-placeholder="${searchPlaceholder}" ?show-tag-filter=true ?search-in-filter-popover=true :tagFilterOptions=${tagFilterOptions}',
  ':selectedTagFilterValues=${selectedTagFilterValues} tag-filter-placeholder="${tagFilterPlaceholder}" add-text="${addText}"',
  ':itemContextMenuItems=${centerItemContextMenuItems} ?show-zoom-controls=true zoom-control-mode="columns" default-items-per-row="6"',
  'items-per-row-config-key="groupControlsView.itemsPerRow" ?mobile-layout=${mobileLayout} ?show-menu-button=${mobileLayout} data-testid="controls-grid"',
].join(' ');

const phase = (id, title, rows, hasRows, empty) => ({
  'div.phase': [
    {
      'div.phaseHeader': [
        { 'span.phaseTitle': title },
        { [`button#${id}AddButton.square type="button" data-phase="${id}" title="Add" data-testid="${id}-add"`]: '+' },
      ],
    },
    {
      [`$if ${hasRows}`]: [{
        [`$for row in ${rows}`]: [{
          [`div#${id}Row\${row.key}.binding data-phase="${id}" data-key="\${row.key}" data-testid="${id}-row"`]: [
            { 'div.bindingKey': '${row.label}' },
            { 'div.bindingActions': '${row.actionsText}' },
          ],
        }],
      }],
      $else: [{ 'div.empty': empty }],
    },
  ],
});

const detailSlots = [
  { '$if hasSelectedControl': [detailTagSelect('control-tags')] },
  {
    '$if showKeyboardSection': [{
      'div.keyboard slot="control-keyboard" data-testid="control-keyboard"': [
        phase('keydown', 'Keydown', 'keydownRows', 'hasKeydownRows', 'No keydown actions added yet'),
        phase('keyup', 'Keyup', 'keyupRows', 'hasKeyupRows', 'No keyup actions added yet'),
      ],
    }],
  },
];

const dialogs = [
  {
    'tsln-dialog#controlDialog ?open=${isDialogOpen} s="md"': [{
      'div slot="content" data-testid="control-dialog"': [{
        '$if isDialogOpen': [{ 'tsln-form#controlForm key="control-${dialogKey}" :form=${controlForm} :defaultValues=${dialogDefaultValues}': '' }],
      }],
    }],
  },
  { '$if isKeyboardEditorOpen': [{ 'qmw-system-actions#keyboardActions :actions=${keyboardEditorActions} action-type="system" data-testid="keyboard-actions"': '' }] },
];

const template = parseTemplate(mediaPageTemplate({
  testid: 'controls', explorer: mediaExplorer('controls'), grid, detailBody: mediaDetailBody(detailSlots), extras: dialogs,
}));

const on = (handler) => ({ handler });
const rowEvents = { eventListeners: { click: on('handleKeyboardItemClick'), contextmenu: { handler: 'handleKeyboardItemRightClick', preventDefault: true } } };
const refs = {
  ...catalogPageRefs({
    explorer: { 'dblclick-item': on('handleItemDoubleClick') },
    grid: {
      'item-click': on('handleControlItemClick'), 'item-dblclick': on('handleItemDoubleClick'), 'add-click': on('handleAddControlClick'),
      'item-delete': on('handleItemDelete'),
    },
  }),
  controlDialog: { eventListeners: { close: on('handleAddDialogClose') } },
  controlForm: { eventListeners: { 'form-action': on('handleControlFormActionClick'), 'add-option-click': on('handleControlFormAddOptionClick') } },
  keydownAddButton: { eventListeners: { click: on('handleKeyboardAddClick') } },
  keyupAddButton: { eventListeners: { click: on('handleKeyboardAddClick') } },
  'keydownRow*': rowEvents,
  'keyupRow*': rowEvents,
  keyboardActions: { eventListeners: { 'actions-change': on('handleKeyboardActionsChange'), close: on('handleKeyboardActionsClose') } },
};

const styles = {
  ...pageFrameStyles,
  '.keyboard': { display: 'flex', 'flex-direction': 'column', gap: 'var(--spacing-lg)', width: '100%' },
  '.phase': { display: 'flex', 'flex-direction': 'column', gap: 'var(--spacing-sm)' },
  '.phaseHeader': { display: 'flex', 'align-items': 'center', 'justify-content': 'space-between' },
  '.phaseTitle': { 'font-size': 'var(--sm-font-size)', 'font-weight': '600', color: 'var(--foreground)' },
  '.square': {
    width: '24px', height: '24px', display: 'flex', 'align-items': 'center', 'justify-content': 'center', cursor: 'pointer',
    border: '1px solid var(--border)', 'border-radius': 'var(--border-radius-sm)', background: 'var(--background)', color: 'var(--foreground)',
  },
  '.binding': { display: 'flex', 'flex-direction': 'column', gap: '2px', padding: 'var(--spacing-sm)', 'border-radius': 'var(--border-radius-md)', background: 'var(--muted)', cursor: 'pointer' },
  '.binding:hover': { background: 'var(--accent)' },
  '.bindingKey': { 'font-size': 'var(--sm-font-size)', color: 'var(--foreground)' },
  '.bindingActions': { 'font-size': 'var(--xs-font-size)', color: 'var(--muted-foreground)' },
  '.empty': { 'font-size': 'var(--xs-font-size)', color: 'var(--muted-foreground)' },
};

export const schema = Object.freeze({ componentName: 'qmw-controls' });
export const view = { template, refs, styles };
export { store, handlers };
