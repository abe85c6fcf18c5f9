// qmw-system-actions: the one element through which a set of line actions
// is viewed and edited. It shows the summary rows, opens a dialog holding the
// chooser or one kind's editor, merges what the editor submits and reports
// each change to its owner. Every event coming from its editor or chooser is
// stopped here, so a nested host (a condition branch) never reaches the host
// around it.
//
// Services: projectService (getRepositoryState), appService (openUrl),
// optionally getLineActionDocsUrl(kind) (else the host's opener links) and
// uiConfig.
import { normalizeLineActions } from '../../project/model/lineActions.js';
import { selectActionsData } from './summary.js';
import { EDITOR_PROPS, editorFor } from './editorProps.js';
import { DOCS_BASE_URL, getLineActionDocsUrl } from '../../host/openerLinks.js';
import { parseTemplate } from '../../framework/mortise/parse.js';

const isPlain = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const normalized = (v) => normalizeLineActions(isPlain(v) ? v : {});
const HEX = /^#[0-9a-f]{3,8}$/i;

export const schema = {
  componentName: 'qmw-system-actions',
  propsSchema: {
    type: 'object',
    properties: {
      actions: { type: 'object' },
      actionType: { type: 'string' },
      presentationState: { type: 'object' },
      selectedLineId: { type: 'string' },
      selectedLine: { type: 'object' },
      currentSceneId: { type: 'string' },
      hiddenModes: { type: 'array' },
      allowedModes: { type: 'array' },
      showSelected: { type: 'boolean' },
      showEmbeddedClose: { type: ['boolean', 'string'] },
      dialogVariant: { type: 'string' },
      dialogPanelWidth: { type: 'string' },
    },
  },
  methods: {
    type: 'object',
    properties: {
      getEditingLineId: { description: 'the selectedLineId the open dialog was opened on ("" while closed)' },
    },
  },
};

/** The repository document, held by reference: the store never copies or freezes it. */
class Held {
  constructor(value) {
    this.value = value;
  }
}

const DELETE_ITEM = Object.freeze({ label: 'Delete', type: 'item', value: 'delete' });

export function createInitialState() {
  return {
    mode: 'actions',
    actions: {},
    isTouchMode: false,
    isActionsDialogOpen: false,
    dropdownMenu: { isOpen: false, position: { x: 0, y: 0 }, actionType: null, items: [{ ...DELETE_ITEM }] },
    repositoryState: new Held({}),
    editingLineId: '',
  };
}

export const setMode = ({ state }, { mode }) => { state.mode = mode; };
export const setActions = ({ state }, { actions }) => { state.actions = actions; };
export const setTouchMode = ({ state }, { on }) => { state.isTouchMode = on; };
export const setDialogOpen = ({ state }, { open, lineId }) => {
  state.isActionsDialogOpen = open;
  // what the dialog edits belongs to the line it was opened on, wherever the selection goes meanwhile
  if (!open) state.editingLineId = '';
  else if (lineId !== undefined) state.editingLineId = typeof lineId === 'string' ? lineId : '';
};
export const setRepositoryState = ({ state }, { repositoryState }) => { state.repositoryState = new Held(isPlain(repositoryState) ? repositoryState : {}); };
export const openDropdownMenu = ({ state }, { x, y, actionType }) => {
  state.dropdownMenu.isOpen = true;
  state.dropdownMenu.position = { x, y };
  state.dropdownMenu.actionType = actionType;
};
export const closeDropdownMenu = ({ state }) => { state.dropdownMenu.isOpen = false; };

const flag = (v, fallback) => {
  if (v === undefined || v === null) return fallback;
  if (v === true || v === 'true' || v === '1' || v === '') return true;
  if (v === false || v === 'false' || v === '0') return false;
  return fallback;
};

export function selectViewData({ state, props }) {
  const actionType = props.actionType === 'system' ? 'system' : 'presentation';
  const repositoryState = state.repositoryState.value;
  const summary = selectActionsData({
    actions: state.actions, presentationState: props.presentationState, repositoryState, actionType, currentSceneId: props.currentSceneId,
  });
  const rows = summary.rows.map((row, index) => ({
    ...row,
    index: String(index),
    secondLine: row.secondLine ?? '',
    chips: Array.isArray(row.chips) ? row.chips : [],
    hasChips: Array.isArray(row.chips) && row.chips.length > 0,
    swatchStyle: typeof row.swatch === 'string' && HEX.test(row.swatch) ? `background: ${row.swatch};` : '',
  }));
  const editor = state.isActionsDialogOpen
    ? editorFor(state.mode, { shown: summary.actions, actions: state.actions, repositoryState, hostProps: { ...pickProps(props), actionType: props.actionType } })
    : undefined;
  const touch = state.isTouchMode;
  return {
    rows,
    showSelected: flag(props.showSelected, false),
    showEmbeddedClose: actionType === 'system' && flag(props.showEmbeddedClose, true),
    dialogOpen: state.isActionsDialogOpen,
    dialogVariant: props.dialogVariant === 'scene-editor-left' ? 'scene-editor-left' : 'default',
    dialogWidth: touch ? '100vw' : '800',
    dialogHeight: touch ? '100vh' : '80vh',
    panelWidth: touch ? '100vw' : typeof props.dialogPanelWidth === 'string' && props.dialogPanelWidth !== '' ? props.dialogPanelWidth : '50vw',
    editor: editor ? { ...editor, key: state.mode.replace(/[^A-Za-z0-9]/g, '') } : { tag: '', props: {}, key: '' },
    menu: {
      open: state.dropdownMenu.isOpen,
      x: state.dropdownMenu.position.x,
      y: state.dropdownMenu.position.y,
      items: state.dropdownMenu.items,
    },
    selectedLineId: props.selectedLineId ?? '',
  };
}

function pickProps(props) {
  const out = {};
  for (const k of ['presentationState', 'currentSceneId', 'hiddenModes', 'allowedModes']) out[k] = props[k];
  return out;
}

export const store = Object.freeze({
  createInitialState, selectViewData, setMode, setActions, setTouchMode, setDialogOpen, setRepositoryState, openDropdownMenu, closeDropdownMenu,
});

// ------------------------------------------------------------------- view

const kebab = (s) => s.replace(/[A-Z]/g, (c) => `-${c.toLowerCase()}`);
const editorBranches = () => {
  const branch = {};
  Object.entries(EDITOR_PROPS).forEach(([tag, names], i) => {
    const bindings = names.map((n) => `:${kebab(n)}=\${editor.props.${n}}`).join(' ');
    branch[`${i === 0 ? '$if' : '$elif'} editor.tag == "${tag}"`] = [{ [`${tag}#editor\${editor.key} ${bindings}`]: '' }];
  });
  return branch;
};

export const view = {
  template: [
    {
      'div.host': [
        {
          '$if showSelected': [
            {
              'div.list': [
                {
                  '$for row in rows': [
                    {
                      'div#actionItem${row.index}.row data-mode="${row.mode}" data-testid="action-row"': [
                        { 'tsln-svg svg="${row.icon}" wh="24" c="fg"': '' },
                        {
                          'div.rowText': [
                            { 'div.rowLabel': '${row.label}' },
                            { '$if row.secondLine': [{ 'div.rowSecond': '${row.secondLine}' }] },
                            { '$if row.hasChips': [{ 'div.chips': [{ '$for chip in row.chips': [{ 'span.chip': '${chip}' }] }] }] },
                          ],
                        },
                        { '$if row.swatchStyle': [{ 'span.swatch style="${row.swatchStyle}"': '' }] },
                      ],
                    },
                  ],
                },
                { 'tsln-button#addActionButton v="gh"': '+' },
              ],
            },
          ],
        },
        { '$if showEmbeddedClose': [{ 'tsln-button#embeddedCloseButton v="pr"': 'Confirm' }] },
        {
          'qmw-system-actions-dialog-surface#dialogSurface ?open=${dialogOpen} variant="${dialogVariant}" dialog-width="${dialogWidth}" dialog-height="${dialogHeight}" panel-width="${panelWidth}"': [
            {
              'div.dialogContent': [
                { 'div#helpFloatingButton.help title="Help"': '?' },
                { 'div.editorBox': [{ '$if dialogOpen': [editorBranches()] }] },
              ],
            },
          ],
        },
        { 'tsln-dropdown-menu#rowMenu ?open=${menu.open} x="${menu.x}" y="${menu.y}" :items=${menu.items}': '' },
      ],
    },
  ],
  refs: {
    addActionButton: { eventListeners: { click: { handler: 'handleAddActionButtonClick' } } },
    'actionItem*': {
      eventListeners: {
        click: { handler: 'handleActionItemClick' },
        contextmenu: { handler: 'handleActionItemContextMenu', preventDefault: true },
      },
    },
    rowMenu: { eventListeners: { 'item-click': { handler: 'handleRowMenuItemClick' }, close: { handler: 'handleRowMenuClose' } } },
    dialogSurface: { eventListeners: { close: { handler: 'handleDialogClose', stopPropagation: true } } },
    embeddedCloseButton: { eventListeners: { click: { handler: 'handleEmbeddedCloseClick' } } },
    helpFloatingButton: { eventListeners: { click: { handler: 'handleHelpClick' } } },
    'editor*': {
      eventListeners: {
        actionClicked: { handler: 'handleActionClicked', stopPropagation: true },
        'back-to-actions': { handler: 'handleBackToActions', stopPropagation: true },
        'temporary-presentation-state-change': { handler: 'handleTemporaryPresentationStateChange', stopPropagation: true },
        submit: { handler: 'handleCommandLineSubmit', stopPropagation: true },
      },
    },
  },
  styles: {
    '.host': { display: 'flex', 'flex-direction': 'column', gap: 'var(--spacing-sm)' },
    '.list': { display: 'flex', 'flex-direction': 'column', gap: 'var(--spacing-xs)' },
    '.row': {
      display: 'flex', 'align-items': 'center', gap: 'var(--spacing-md)', 'min-height': '36px', padding: '0 var(--spacing-md)',
      'border-radius': 'var(--border-radius-md)', background: 'var(--muted)', cursor: 'pointer', color: 'var(--foreground)',
    },
    '.row:hover': { background: 'var(--accent)' },
    '.rowText': { display: 'flex', 'flex-direction': 'column', flex: '1 1 auto', 'min-width': '0', padding: 'var(--spacing-xs) 0' },
    '.rowLabel': { 'font-size': 'var(--sm-font-size)', overflow: 'hidden', 'text-overflow': 'ellipsis', 'white-space': 'nowrap' },
    '.rowSecond': { 'font-size': 'var(--xs-font-size)', color: 'var(--muted-foreground)' },
    '.chips': { display: 'flex', 'flex-wrap': 'wrap', gap: 'var(--spacing-xs)' },
    '.chip': { 'font-size': 'var(--xs-font-size)', padding: '0 var(--spacing-sm)', 'border-radius': 'var(--border-radius-sm)', background: 'var(--background)' },
    '.swatch': { width: '24px', height: '24px', 'border-radius': 'var(--border-radius-sm)', border: '1px solid var(--border)', flex: 'none' },
    '.dialogContent': { position: 'relative', display: 'flex', 'flex-direction': 'column', height: '100%', 'min-height': '0' },
    '.editorBox': { flex: '1 1 auto', 'min-height': '0', overflow: 'auto', padding: 'var(--spacing-lg)' },
    '.help': {
      position: 'absolute', top: 'var(--spacing-md)', right: 'var(--spacing-md)', width: '24px', height: '24px', 'border-radius': '50%',
      display: 'flex', 'align-items': 'center', 'justify-content': 'center', background: 'var(--muted)', color: 'var(--foreground)',
      cursor: 'pointer', 'font-size': 'var(--sm-font-size)', 'z-index': '1',
    },
  },
};
view.template = parseTemplate(view.template);

// --------------------------------------------------------------- methods

export const methods = Object.freeze({
  getEditingLineId() {
    const state = this.store.getState();
    return state.isActionsDialogOpen ? state.editingLineId : '';
  },
});

// --------------------------------------------------------------- handlers

const emit = (deps, type, detail) => deps.dispatchEvent(new CustomEvent(type, { detail }));
const stop = (payload) => payload?._event?.stopPropagation?.();
const clearPreview = (deps) => emit(deps, 'temporary-presentation-state-change', { presentationState: {} });

function readRepositoryState(deps) {
  try {
    return deps.projectService?.getRepositoryState?.() ?? {};
  } catch {
    // No project loaded yet: the summary shows ids only.
    return {};
  }
}

function openOn(deps, mode) {
  const { isActionsDialogOpen } = deps.store.getState();
  deps.store.setDialogOpen({ open: true, lineId: isActionsDialogOpen ? undefined : deps.props.selectedLineId ?? '' });
  deps.store.setMode({ mode });
  deps.render();
}

export const handlers = Object.freeze({
  handleBeforeMount(deps) {
    const ui = isPlain(deps.uiConfig) ? deps.uiConfig : {};
    deps.store.setTouchMode({ on: ui.id === 'touch' || ui.inputMode === 'touch' });
    deps.store.setActions({ actions: normalized(deps.props.actions) });
    deps.store.setRepositoryState({ repositoryState: readRepositoryState(deps) });
    deps.render();
  },

  handleAfterMount(deps) {
    deps.store.setRepositoryState({ repositoryState: readRepositoryState(deps) });
    deps.render();
  },

  handleOnUpdate(deps, { changedProp, newProps }) {
    if (changedProp === 'actions') deps.store.setActions({ actions: normalized(newProps.actions) });
    deps.render();
  },

  /** Opens the dialog on the chooser or one kind; `actions`, when given, replace the shown ones. */
  open(deps, { mode, actions } = {}) {
    deps.store.setActions({ actions: normalized(actions !== undefined ? actions : deps.props.actions) });
    openOn(deps, typeof mode === 'string' && mode !== '' ? mode : 'actions');
  },

  handleAddActionButtonClick(deps) {
    openOn(deps, 'actions');
  },

  handleActionItemClick(deps, { _event }) {
    const mode = _event.currentTarget?.dataset?.mode;
    if (mode) openOn(deps, mode);
  },

  handleActionItemContextMenu(deps, { _event }) {
    const mode = _event.currentTarget?.dataset?.mode;
    if (!mode) return;
    deps.store.openDropdownMenu({ x: _event.clientX, y: _event.clientY, actionType: mode });
    deps.render();
  },

  handleRowMenuItemClick(deps, { _event }) {
    stop({ _event });
    const actionType = deps.store.getState().dropdownMenu.actionType;
    deps.store.closeDropdownMenu();
    deps.render();
    if (_event.detail?.item?.value === 'delete' && actionType) emit(deps, 'action-delete', { actionType });
  },

  handleRowMenuClose(deps, payload) {
    stop(payload);
    deps.store.closeDropdownMenu();
    deps.render();
  },

  handleActionClicked(deps, payload) {
    stop(payload);
    const mode = payload._event.detail?.item?.mode;
    if (typeof mode !== 'string' || mode === '') return;
    deps.store.setMode({ mode });
    deps.render();
  },

  handleBackToActions(deps, payload) {
    stop(payload);
    clearPreview(deps);
    deps.store.setMode({ mode: 'actions' });
    deps.render();
  },

  handleTemporaryPresentationStateChange(deps, payload) {
    stop(payload);
    const state = payload._event.detail?.presentationState;
    emit(deps, 'temporary-presentation-state-change', { presentationState: isPlain(state) ? state : {} });
  },

  handleCommandLineSubmit(deps, payload) {
    stop(payload);
    const detail = payload._event.detail;
    if (!isPlain(detail)) return;
    const submitted = normalized(detail);
    deps.store.setActions({ actions: normalized({ ...deps.store.getState().actions, ...submitted }) });
    emit(deps, 'actions-change', submitted);
    deps.store.setDialogOpen({ open: false });
    deps.store.setMode({ mode: 'hidden' });
    deps.render();
  },

  handleDialogClose(deps, payload) {
    stop(payload);
    clearPreview(deps);
    deps.store.setDialogOpen({ open: false });
    deps.render();
    emit(deps, 'close', {});
    deps.store.setMode({ mode: 'actions' });
  },

  handleEmbeddedCloseClick(deps) {
    clearPreview(deps);
    emit(deps, 'close', {});
  },

  handleHelpClick(deps) {
    const mode = deps.store.getState().mode;
    const url = typeof deps.getLineActionDocsUrl === 'function' ? deps.getLineActionDocsUrl(mode) : getLineActionDocsUrl(mode, typeof deps.docsBaseUrl === 'string' ? deps.docsBaseUrl : DOCS_BASE_URL);
    deps.appService?.openUrl?.(url);
  },
});
