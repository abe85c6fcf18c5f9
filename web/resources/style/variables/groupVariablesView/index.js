// qmw-group-variables-view: the variables of each folder as a table under
// the folder's sticky header, with the search and tag filter, and the add and
// edit dialog with its enum editor. The view checks the form and reports
// `variable-created` / `variable-updated`; the page turns them into commands
// and closes the dialog (`closeDialog`) once one went through, so a refused
// one leaves the dialog open with its values.
//
// Ids from rows and menus are looked up as own entries of the groups; names,
// descriptions, enum values and defaults are shown as text.
import { parseTemplate } from '../../../../framework/mortise/parse.js';
import { emit, eventOf, indexOfTarget, itemIdOfTarget } from '../../../views/shared/emit.js';
import { collapseActions, collapseInitialState, groupHeaderRefs, groupHeaderStyles, groupHeaderTemplate, groupHeaderViewData } from '../../../views/shared/groupHeader.js';
import { headerHandlers, headerRefs, headerStyles, headerTemplate, headerViewData } from '../../../views/shared/header.js';
import { tagFilterActions, tagFilterHandlers, tagFilterInitialState, tagFilterRefs, tagFilterStyles, tagFilterTemplate, tagFilterViewData } from '../../../views/shared/tagFilterPopover.js';
import { positionUnder, readFlag } from '../../../views/shared/viewProps.js';
import {
  addEnumValue, applyFormChange, checkVariableSubmit, defaultText, editValuesOf, formValuesFor, freshFormValues, removeEnumValue, shownVariableGroups,
  variableForm,
} from '../variableRules.js';

const flag = { type: ['boolean', 'string'] };
const ROW_MENU = Object.freeze([Object.freeze({ label: 'Edit', type: 'item', value: 'edit-item' }), Object.freeze({ label: 'Delete', type: 'item', value: 'delete-item' })]);
const ENUM_MENU = Object.freeze([Object.freeze({ label: 'Remove', type: 'item', value: 'remove' })]);
const ENUM_VALUE_FORM = Object.freeze({
  title: 'Add Value',
  fields: [{ name: 'value', type: 'input-text', label: 'Value', required: true }],
  actions: { buttons: [{ id: 'submit', variant: 'pr', label: 'Add Value', validate: true }] },
});
const groupsOf = (props) => (Array.isArray(props.flatGroups) ? props.flatGroups : []);
const childrenOf = (g) => (Array.isArray(g?.children) ? g.children : []);
const detailOf = (payload) => {
  const d = eventOf(payload)?.detail;
  return d !== null && typeof d === 'object' && !Array.isArray(d) ? d : {};
};
const warn = (deps, message) => Promise.resolve(deps.appService?.showAlert?.({ message, title: 'Warning' })).catch(() => {});

/** The group and variable of an id among the groups, own entries only. */
function findVariable(props, itemId) {
  if (typeof itemId !== 'string' || itemId === '') return undefined;
  for (const group of groupsOf(props)) for (const item of childrenOf(group)) if (item?.id === itemId) return { group, item };
  return undefined;
}

const template = parseTemplate([{
  'div#viewRoot.view data-testid="variables-view"': [
    ...headerTemplate([]),
    {
      'div.scroll data-testid="variables-scroll"': [{
        '$if hasGroups': [{
          '$for group in groups': [{
            'div.group data-group-id="${group.id}" data-testid="group"': [
              ...groupHeaderTemplate,
              {
                '$if group.isOpen': [{
                  '$if group.hasRows': [{
                    'div.table data-testid="variables-table"': [
                      { 'div.row.head': [{ 'div.cell.name': 'Name' }, { 'div.cell': 'Scope' }, { 'div.cell': 'Type' }, { 'div.cell': 'Default' }] },
                      {
                        '$for row in group.rows': [{
                          'div#row${row.n}.row.${row.selClass} data-item-id="${row.id}" data-testid="variable-row"': [
                            {
                              'div.cell.name': [
                                { 'span.varName data-testid="variable-name"': '${row.name}' },
                                { '$if row.isEnum': [{ 'span.enumTag': 'Enum' }] },
                              ],
                            },
                            { 'div.cell': '${row.scope}' },
                            { 'div.cell': '${row.variableType}' },
                            { 'div.cell data-testid="variable-default"': '${row.defaultText}' },
                          ],
                        }],
                      },
                    ],
                  }],
                  $else: [{
                    '$if readonly': [{ 'div.tile.quiet data-testid="group-tile"': 'No variables in this group' }],
                    $else: [{ 'div#grpTile${group.index}.tile data-index="${group.index}" data-testid="group-tile"': [{ 'tsln-svg svg="plus" wh="24"': '' }, { span: 'Add Variable' }] }],
                  }],
                }],
              },
            ],
          }],
        }],
        '$elif filtering': [{ 'div.emptyMessage data-testid="empty-message"': 'No variables found' }],
        $else: [{ 'div.emptyMessage data-testid="no-data"': 'No data' }],
      }],
    },
    ...tagFilterTemplate,
    { 'tsln-dropdown-menu#rowMenu :items=${rowMenu.items} ?open=${rowMenu.isOpen} x="${rowMenu.x}" y="${rowMenu.y}" data-testid="row-menu"': '' },
    {
      'tsln-dialog#variableDialog ?open=${isDialogOpen} s="md"': [{
        'div slot="content" data-testid="variable-dialog"': [{
          '$if isDialogOpen': [{
            'tsln-form#variableForm key="${formKey}" :form=${form} :defaultValues=${formDefaults}': [{
              'div.enumSlot slot="enum-values" data-testid="enum-values"': [
                {
                  '$if hasEnumValues': [{ '$for chip in enumChips': [{ 'span#enumChip${chip.index}.enumChip data-index="${chip.index}" data-testid="enum-chip"': '${chip.label}' }] }],
                  $else: [{ 'span.muted': 'No values yet' }],
                },
                { 'tsln-button#enumAddButton v="se" s="sm" data-testid="enum-add"': 'Add Value' },
              ],
            }],
          }],
        }],
      }],
    },
    {
      'tsln-popover#enumValuePopover ?open=${enumPopover.isOpen} x="${enumPopover.x}" y="${enumPopover.y}"': [{
        'div.enumPopover slot="content" data-testid="enum-value-popover"': [{
          '$if enumPopover.isOpen': [{ 'tsln-form#enumValueForm key="${enumPopover.key}" :form=${enumValueForm} :defaultValues=${enumValueDefaults}': '' }],
        }],
      }],
    },
    { 'tsln-dropdown-menu#enumValueMenu :items=${enumMenu.items} ?open=${enumMenu.isOpen} x="${enumMenu.x}" y="${enumMenu.y}" data-testid="enum-value-menu"': '' },
  ],
}]);

const refs = {
  ...headerRefs,
  ...tagFilterRefs,
  ...groupHeaderRefs,
  'row*': {
    eventListeners: {
      click: { handler: 'handleRowClick' },
      dblclick: { handler: 'handleRowDoubleClick' },
      contextmenu: { handler: 'handleRowContextMenu', preventDefault: true, stopPropagation: true },
    },
  },
  'grpTile*': { eventListeners: { click: { handler: 'handleAddVariableClick' } } },
  rowMenu: { eventListeners: { 'item-click': { handler: 'handleContextMenuClickItem' }, close: { handler: 'handleCloseContextMenu' } } },
  variableDialog: { eventListeners: { close: { handler: 'handleCloseDialog' } } },
  variableForm: {
    eventListeners: {
      'form-change': { handler: 'handleDialogFormChange' },
      'form-action': { handler: 'handleFormActionClick' },
      'add-option-click': { handler: 'handleFormAddOptionClick' },
    },
  },
  enumAddButton: { eventListeners: { click: { handler: 'handleEnumAddValueClick' } } },
  'enumChip*': { eventListeners: { contextmenu: { handler: 'handleEnumValueContextMenu', preventDefault: true, stopPropagation: true } } },
  enumValuePopover: { eventListeners: { close: { handler: 'handleEnumValuePopoverClose' } } },
  enumValueForm: { eventListeners: { 'form-action': { handler: 'handleEnumValueFormAction' } } },
  enumValueMenu: { eventListeners: { 'item-click': { handler: 'handleEnumValueMenuClick' }, close: { handler: 'handleEnumValueMenuClose' } } },
};

const styles = {
  ...headerStyles,
  ...groupHeaderStyles,
  ...tagFilterStyles,
  '.view': { position: 'relative', display: 'flex', 'flex-direction': 'column', width: '100%', height: '100%', 'min-height': '0', 'box-sizing': 'border-box' },
  '.scroll': { flex: '1 1 auto', 'min-height': '0', 'overflow-y': 'auto', position: 'relative' },
  '.table': { display: 'flex', 'flex-direction': 'column', padding: '0 var(--spacing-md) var(--spacing-md)' },
  '.row': {
    display: 'grid', 'grid-template-columns': '2fr 1fr 1fr 1fr', 'align-items': 'center', height: '36px', 'font-size': 'var(--sm-font-size)',
    'border-bottom': '1px solid var(--border)', cursor: 'pointer', 'user-select': 'none',
  },
  '.row.head': { color: 'var(--muted-foreground)', cursor: 'default' },
  '.row.plain:hover': { background: 'var(--muted)' },
  '.row.selected': { background: 'var(--accent)' },
  '.cell': { padding: '0 var(--spacing-sm)', overflow: 'hidden', 'text-overflow': 'ellipsis', 'white-space': 'nowrap' },
  '.cell.name': { display: 'flex', 'align-items': 'center', gap: 'var(--spacing-sm)' },
  '.varName': { overflow: 'hidden', 'text-overflow': 'ellipsis' },
  '.enumTag': { 'font-size': 'var(--xs-font-size)', padding: '1px 6px', 'border-radius': 'var(--border-radius-sm)', background: 'var(--muted)', color: 'var(--muted-foreground)' },
  '.tile': {
    display: 'flex', 'flex-direction': 'column', 'align-items': 'center', 'justify-content': 'center', gap: 'var(--spacing-sm)', height: '150px',
    margin: 'var(--spacing-sm) var(--spacing-md)', border: '1px dashed var(--border)', 'border-radius': 'var(--border-radius-md)', cursor: 'pointer',
    color: 'var(--muted-foreground)', 'font-size': 'var(--sm-font-size)',
  },
  '.tile.quiet': { cursor: 'default' },
  '.emptyMessage': { padding: 'var(--spacing-xl) var(--spacing-md)', color: 'var(--muted-foreground)', 'font-size': 'var(--sm-font-size)', 'text-align': 'center' },
  '.enumSlot': { display: 'flex', 'flex-wrap': 'wrap', 'align-items': 'center', gap: 'var(--spacing-sm)' },
  '.enumChip': { padding: '2px 10px', 'border-radius': 'var(--border-radius-md)', background: 'var(--muted)', 'font-size': 'var(--sm-font-size)', cursor: 'context-menu' },
  '.muted': { color: 'var(--muted-foreground)', 'font-size': 'var(--sm-font-size)' },
  '.enumPopover': { width: '260px', 'box-sizing': 'border-box' },
};

const closedMenu = () => ({ isOpen: false, x: 0, y: 0, targetItemId: undefined, items: ROW_MENU });

// ------------------------------------------------------------------ store

export const store = Object.freeze({
  createInitialState: () => ({
    ...collapseInitialState(),
    ...tagFilterInitialState(),
    searchQuery: '',
    isDialogOpen: false,
    targetGroupId: undefined,
    dialogMode: 'add',
    editingItemId: undefined,
    dropdownMenu: closedMenu(),
    enumValuePopover: { isOpen: false, x: 0, y: 0, key: 0 },
    enumValueMenu: { isOpen: false, x: 0, y: 0, items: ENUM_MENU, targetIndex: -1 },
    enumValueDefaultValues: { value: '' },
    defaultValues: freshFormValues(),
  }),
  ...collapseActions,
  ...tagFilterActions,
  setSearchQuery({ state }, { value }) {
    state.searchQuery = typeof value === 'string' ? value : '';
  },
  openDialog({ state }, { mode, groupId, itemId, values }) {
    state.isDialogOpen = true;
    state.dialogMode = mode === 'edit' ? 'edit' : 'add';
    state.targetGroupId = groupId;
    state.editingItemId = mode === 'edit' ? itemId : undefined;
    state.defaultValues = values ?? freshFormValues();
  },
  closeDialog({ state }) {
    state.isDialogOpen = false;
    state.editingItemId = undefined;
    state.targetGroupId = undefined;
    state.dialogMode = 'add';
    state.defaultValues = freshFormValues();
    state.enumValuePopover = { ...state.enumValuePopover, isOpen: false };
    state.enumValueMenu = { ...state.enumValueMenu, isOpen: false, targetIndex: -1 };
  },
  setFormValues({ state }, { values }) {
    state.defaultValues = values;
  },
  openRowMenu({ state }, { x, y, itemId }) {
    state.dropdownMenu = { isOpen: true, x: Math.round(x ?? 0), y: Math.round(y ?? 0), targetItemId: itemId, items: ROW_MENU };
  },
  closeRowMenu({ state }) {
    state.dropdownMenu = closedMenu();
  },
  openEnumPopover({ state }, { x, y }) {
    state.enumValuePopover = { isOpen: true, x: Math.round(x ?? 0), y: Math.round(y ?? 0), key: state.enumValuePopover.key + 1 };
  },
  closeEnumPopover({ state }) {
    state.enumValuePopover = { ...state.enumValuePopover, isOpen: false };
  },
  openEnumMenu({ state }, { x, y, index }) {
    state.enumValueMenu = { isOpen: true, x: Math.round(x ?? 0), y: Math.round(y ?? 0), items: ENUM_MENU, targetIndex: index };
  },
  closeEnumMenu({ state }) {
    state.enumValueMenu = { ...state.enumValueMenu, isOpen: false, targetIndex: -1 };
  },
  selectViewData({ state, props }) {
    const readonly = readFlag(props.readonly, false);
    const withSearch = { ...props, searchQuery: state.searchQuery, searchPlaceholder: 'Search variables...' };
    const active = Array.isArray(props.selectedTagFilterValues) ? props.selectedTagFilterValues : [];
    const shown = shownVariableGroups(groupsOf(props), state.searchQuery, active);
    const values = state.defaultValues;
    const enumValues = Array.isArray(values.enumValues) ? values.enumValues : [];
    const groups = shown.map((group, gi) => {
      const collapsed = state.collapsedIds.includes(group.id);
      return {
        ...groupHeaderViewData({ group, index: gi, collapsed, selectedFolderId: props.selectedFolderId, action: readonly ? undefined : { icon: 'plus', text: 'Add' } }),
        isOpen: !collapsed,
        hasRows: group.children.length > 0,
        rows: group.children.map((item, ri) => ({
          n: `${gi}x${ri}`,
          id: typeof item.id === 'string' ? item.id : '',
          name: String(item.name ?? ''),
          isEnum: item.variableType === 'string' && item.isEnum === true,
          scope: String(item.scope ?? ''),
          variableType: String(item.variableType ?? ''),
          defaultText: defaultText(item.default),
          selClass: item.id === props.selectedItemId ? 'selected' : 'plain',
        })),
      };
    });
    const menu = state.dropdownMenu;
    return {
      header: headerViewData(withSearch),
      tagFilter: tagFilterViewData(withSearch, state),
      hasGroups: groups.length > 0,
      groups,
      filtering: state.searchQuery.trim() !== '' || active.length > 0,
      readonly,
      rowMenu: { isOpen: menu.isOpen, x: String(menu.x), y: String(menu.y), items: readonly ? [] : menu.items },
      isDialogOpen: state.isDialogOpen,
      form: variableForm({ mode: state.dialogMode, values, tagOptions: Array.isArray(props.tagFilterOptions) ? props.tagFilterOptions : [] }),
      formDefaults: formValuesFor(values),
      formKey: [state.dialogMode, state.editingItemId ?? '', values.variableType, String(values.isEnum === true), enumValues.length, ...enumValues, String(values.default)].join('|'),
      hasEnumValues: enumValues.length > 0,
      enumChips: enumValues.map((v, i) => ({ index: String(i), label: String(v) })),
      enumPopover: { isOpen: state.enumValuePopover.isOpen, x: String(state.enumValuePopover.x), y: String(state.enumValuePopover.y), key: `enum-${state.enumValuePopover.key}` },
      enumValueForm: ENUM_VALUE_FORM,
      enumValueDefaults: state.enumValueDefaultValues,
      enumMenu: { isOpen: state.enumValueMenu.isOpen, x: String(state.enumValueMenu.x), y: String(state.enumValueMenu.y), items: state.enumValueMenu.items },
    };
  },
});

// --------------------------------------------------------------- handlers

function openAddDialog(deps, groupId) {
  if (readFlag(deps.props.readonly, false) || typeof groupId !== 'string') return;
  deps.store.openDialog({ mode: 'add', groupId, values: freshFormValues() });
  deps.render();
}

function openEditDialog(deps, itemId) {
  if (readFlag(deps.props.readonly, false)) return false;
  const found = findVariable(deps.props, itemId);
  if (!found) return false;
  emit(deps, 'variable-item-click', { itemId });
  deps.store.openDialog({ mode: 'edit', groupId: found.group.id, itemId, values: editValuesOf(found.item) });
  deps.render();
  return true;
}

/** The form values with the values the form now holds merged over them. */
function currentValues(deps) {
  const state = deps.store.getState();
  const inForm = deps.refs?.variableForm?.getValues?.();
  return inForm && typeof inForm === 'object' ? applyFormChange(state.defaultValues, inForm, state.dialogMode) : state.defaultValues;
}

/** The shown group a listener's `data-index` names. */
const shownGroup = (deps, payload) => {
  const group = shownVariableGroups(groupsOf(deps.props), deps.store.getState().searchQuery, deps.props.selectedTagFilterValues)[indexOfTarget(payload)];
  return typeof group?.id === 'string' ? group : undefined;
};

const atPointer = (payload) => {
  const e = eventOf(payload);
  return { x: e?.clientX ?? 0, y: e?.clientY ?? 0 };
};

export const handlers = Object.freeze({
  ...headerHandlers,
  ...tagFilterHandlers,
  // the shared group header reads `groups`; this view's groups are the shown ones
  handleGroupHeaderClick(deps, payload) {
    const group = shownGroup(deps, payload);
    if (!group) return;
    deps.store.setCollapsed({ groupId: group.id, collapsed: !deps.store.getState().collapsedIds.includes(group.id) });
    deps.render();
  },
  handleGroupActionClick(deps, payload) {
    const group = shownGroup(deps, payload);
    if (group) openAddDialog(deps, group.id);
  },
  handleSearchInput(deps, payload) {
    const value = eventOf(payload)?.detail?.value;
    deps.store.setSearchQuery({ value });
    deps.render();
  },
  handleTagFilterClear(deps) {
    tagFilterHandlers.handleTagFilterClear(deps);
    if (readFlag(deps.props.searchInFilterPopover, false) && deps.store.getState().searchQuery !== '') {
      deps.store.setSearchQuery({ value: '' });
      deps.render();
    }
  },
  handleMenuClick: (deps) => emit(deps, 'menu-click'),
  handleAddVariableClick(deps, payload) {
    const group = shownGroup(deps, payload);
    if (group) openAddDialog(deps, group.id);
  },
  handleRowClick(deps, payload) {
    const itemId = itemIdOfTarget(payload);
    if (findVariable(deps.props, itemId)) emit(deps, 'variable-item-click', { itemId });
  },
  handleRowDoubleClick(deps, payload) {
    openEditDialog(deps, itemIdOfTarget(payload));
  },
  handleRowContextMenu(deps, payload) {
    const itemId = itemIdOfTarget(payload);
    if (readFlag(deps.props.readonly, false) || !findVariable(deps.props, itemId)) return;
    deps.store.openRowMenu({ ...atPointer(payload), itemId });
    deps.render();
  },
  handleCloseContextMenu(deps) {
    deps.store.closeRowMenu();
    deps.render();
  },
  handleContextMenuClickItem(deps, payload) {
    const value = detailOf(payload).item?.value;
    const itemId = deps.store.getState().dropdownMenu.targetItemId;
    deps.store.closeRowMenu();
    deps.render();
    if (!findVariable(deps.props, itemId)) return;
    if (value === 'edit-item') openEditDialog(deps, itemId);
    if (value === 'delete-item') emit(deps, 'variable-delete', { itemId });
  },
  handleDialogFormChange(deps, payload) {
    const { values } = detailOf(payload);
    const state = deps.store.getState();
    deps.store.setFormValues({ values: applyFormChange(state.defaultValues, values, state.dialogMode) });
    deps.render();
  },
  handleFormActionClick(deps, payload) {
    const { actionId, values } = detailOf(payload);
    if (actionId !== 'submit' || readFlag(deps.props.readonly, false)) return undefined;
    const state = deps.store.getState();
    const result = checkVariableSubmit({
      stored: state.defaultValues, submitted: values, mode: state.dialogMode, editingItemId: state.editingItemId, targetGroupId: state.targetGroupId,
      variables: deps.props.allVariables,
    });
    if (result.warning) return warn(deps, result.warning);
    emit(deps, state.dialogMode === 'edit' ? 'variable-updated' : 'variable-created', result.detail);
    return result.detail;
  },
  handleFormAddOptionClick(deps, payload) {
    const detail = detailOf(payload);
    emit(deps, 'form-add-option-click', { ...detail, fieldName: typeof detail.fieldName === 'string' ? detail.fieldName : 'tagIds' });
  },
  handleCloseDialog(deps) {
    deps.store.closeDialog();
    deps.render();
  },
  handleEnumAddValueClick(deps, payload) {
    deps.store.setFormValues({ values: currentValues(deps) });
    deps.store.openEnumPopover(positionUnder(eventOf(payload)?.currentTarget?.getBoundingClientRect?.()));
    deps.render();
  },
  handleEnumValuePopoverClose(deps) {
    deps.store.closeEnumPopover();
    deps.render();
  },
  handleEnumValueFormAction(deps, payload) {
    const { actionId, values } = detailOf(payload);
    if (actionId !== 'submit') return undefined;
    const result = addEnumValue(deps.store.getState().defaultValues, values?.value);
    if (result.warning) return warn(deps, result.warning);
    deps.store.setFormValues({ values: result.values });
    deps.store.closeEnumPopover();
    deps.render();
    return result.values;
  },
  handleEnumValueContextMenu(deps, payload) {
    deps.store.openEnumMenu({ ...atPointer(payload), index: indexOfTarget(payload) });
    deps.render();
  },
  handleEnumValueMenuClose(deps) {
    deps.store.closeEnumMenu();
    deps.render();
  },
  handleEnumValueMenuClick(deps, payload) {
    const value = detailOf(payload).item?.value;
    const index = deps.store.getState().enumValueMenu.targetIndex;
    deps.store.closeEnumMenu();
    if (value === 'remove') deps.store.setFormValues({ values: removeEnumValue(currentValues(deps), index) });
    deps.render();
  },
  handleOpenEditDialog(deps, payload) {
    return openEditDialog(deps, detailOf(payload).itemId);
  },
  handleAppendTagIdToForm(deps, payload) {
    const { tagId } = detailOf(payload);
    if (typeof tagId !== 'string' || tagId === '') return;
    const values = currentValues(deps);
    const tagIds = Array.isArray(values.tagIds) ? values.tagIds : [];
    deps.store.setFormValues({ values: { ...values, tagIds: tagIds.includes(tagId) ? tagIds : [...tagIds, tagId] } });
    deps.render();
    deps.refs?.variableForm?.setValues?.({ values: { tagIds: deps.store.getState().defaultValues.tagIds } });
  },
  handleCloseDialogMethod(deps) {
    deps.store.closeDialog();
    deps.render();
  },
});

const forward = (name) => function method(payload) {
  return this.transformedHandlers[name]({ _event: { detail: payload } });
};
export const methods = Object.freeze({
  openEditDialog: forward('handleOpenEditDialog'),
  appendTagIdToForm: forward('handleAppendTagIdToForm'),
  closeDialog: forward('handleCloseDialogMethod'),
});

const events = ['variable-item-click', 'variable-created', 'variable-updated', 'variable-delete', 'tag-filter-change', 'form-add-option-click', 'menu-click'];
export const schema = Object.freeze({
  componentName: 'qmw-group-variables-view',
  propsSchema: {
    type: 'object',
    properties: {
      flatGroups: { type: 'array' }, allVariables: { type: 'object' }, navTitle: { type: 'string' }, selectedItemId: { type: 'string' }, selectedFolderId: { type: 'string' },
      tagFilterOptions: { type: 'array' }, selectedTagFilterValues: { type: 'array' }, tagFilterPlaceholder: { type: 'string' }, showTagFilter: flag,
      showSearch: flag, searchInFilterPopover: flag, showMenuButton: flag, mobileLayout: flag, readonly: flag,
    },
  },
  events: Object.fromEntries(events.map((e) => [e, { type: 'object' }])),
  methods: { type: 'object', properties: { openEditDialog: { description: 'openEditDialog' }, appendTagIdToForm: { description: 'appendTagIdToForm' }, closeDialog: { description: 'closeDialog' } } },
});
export const view = { template, refs, styles };
