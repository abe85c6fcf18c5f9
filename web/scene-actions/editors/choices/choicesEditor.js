// qmw-command-line-choices: a choice layout and the player's options, each
// with the action its click runs. Previews the choice while it is edited.
import { EDITOR_STYLES, ROW_MENU_REFS, ROW_MENU_VIEW, crumbItems, currentFormValues, emitBack, emitPreview, emitSubmit, loadRepositoryState, rowMenuHandlers, rowMenuStore, warn } from '../kit.js';
import { EMPTY_CHOICE_FORM, buildChoiceItem, choiceFormError, choiceFormOf, choicePreview, deleteChoiceItem, saveChoiceItem } from './choiceItems.js';
import { findScene, sceneItems, sectionOptions } from '../navigation/payloads.js';
import { transitionAnimationOptions } from '../../shared/animationOptions.js';
import { resolveLayoutId } from '../navigation/payloads.js';
import { parseTemplate } from '../../../framework/mortise/parse.js';
import { escapeTemplateValue } from '../../../framework/mortise/index.js';

const isPlain = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const hasText = (v) => typeof v === 'string' && v.length > 0;

export const schema = {
  componentName: 'qmw-command-line-choices',
  propsSchema: { type: 'object', properties: { layouts: { type: 'array' }, choice: { type: 'object' } } },
};

const layoutList = (props) => (Array.isArray(props.layouts) ? props.layouts.filter((l) => isPlain(l) && hasText(l.id)) : []);

export const store = Object.freeze({
  createInitialState: () => ({
      mode: 'list',
      items: [],
      selectedResourceId: '',
      editingIndex: -1,
      editForm: { ...EMPTY_CHOICE_FORM },
      scenes: {},
      animations: {},
      menu: rowMenuStore.initial(),
  }),
  fromProps: ({ state, props }) => {
    const stored = isPlain(props.choice) ? props.choice : {};
    state.items = Array.isArray(stored.items) ? stored.items : [];
    state.selectedResourceId = resolveLayoutId(stored.resourceId, layoutList(props));
  },
  setCollections: ({ state }, { scenes, animations }) => { state.scenes = scenes; state.animations = animations; },
  setLayout: ({ state }, { resourceId }) => { state.selectedResourceId = resourceId; },
  setItems: ({ state }, { items }) => { state.items = items; },
  startEdit: ({ state }, { index, form }) => { state.mode = 'editChoice'; state.editingIndex = index; state.editForm = form; },
  setForm: ({ state }, { form }) => { state.editForm = form; },
  toList: ({ state }) => { state.mode = 'list'; },
  openRowMenu: rowMenuStore.openRowMenu,
  closeRowMenu: rowMenuStore.closeRowMenu,
  selectViewData({ state, props }) {
    const layouts = layoutList(props);
    const editing = state.mode === 'editChoice';
    const f = state.editForm;
    const moving = f.actionType === 'sectionTransition';
    return {
      editing,
      crumbs: editing
        ? crumbItems([{ id: 'list', label: 'Choices' }, state.editingIndex >= 0 ? 'Edit Choice' : 'Add New Choice'])
        : crumbItems(['Choices']),
      layoutForm: { fields: [
        { name: 'resourceId', type: 'select', label: 'Choices Layout', clearable: false, options: escapeTemplateValue(layouts.map((l) => ({ value: l.id, label: hasText(l.name) ? l.name : l.id }))) },
        { name: 'choices', type: 'slot', slot: 'choices' },
      ] },
      layoutValues: { resourceId: state.selectedResourceId },
      rows: state.items.map((item, index) => ({ index: String(index), content: isPlain(item) && item.content !== undefined && item.content !== null ? String(item.content) : '' })),
      editFormDefinition: {
        title: 'Edit Choice',
        fields: [
          { name: 'content', type: 'input-text', label: 'Choice Content', required: true, placeholder: 'Enter choice content' },
          { name: 'actionType', type: 'segmented-control', label: 'Action', required: true, options: [{ label: 'Continue', value: 'nextLine' }, { label: 'Move to Section', value: 'sectionTransition' }] },
          ...(moving ? [
            { name: 'sceneId', type: 'select', label: 'Scene', options: escapeTemplateValue(sceneItems(state.scenes).map((s) => ({ value: s.id, label: hasText(s.name) ? s.name : s.id }))) },
            { name: 'sectionId', type: 'select', label: 'Section', options: escapeTemplateValue(sectionOptions(findScene(state.scenes, f.sceneId))) },
            { name: 'transitionAnimationId', type: 'select', label: 'Screen', clearable: true, placeholder: 'Animation',
              options: escapeTemplateValue(transitionAnimationOptions(state.animations, f.transitionAnimationId)) },
          ] : []),
        ],
      },
      editValues: f,
      editKey: `${state.editingIndex}-${f.actionType}-${f.sceneId}`.replace(/[^A-Za-z0-9]/g, ''),
      menu: state.menu,
    };
  },
});

export const view = {
  template: [
    {
      'div.editor': [
        { 'tsln-breadcrumb#crumbs :items=${crumbs}': '' },
        {
          '$if editing': [
            { 'tsln-form#editForm${editKey} :form=${editFormDefinition} :default-values=${editValues}': '' },
            {
              'div.buttons': [
                { 'tsln-button#cancelEdit v="se"': 'Cancel' },
                { 'tsln-button#saveChoice v="pr"': 'Save Choice' },
              ],
            },
          ],
          $else: [
            {
              'tsln-form#layoutForm :form=${layoutForm} :default-values=${layoutValues}': [
                {
                  'div.rows slot="choices"': [
                    { '$for r in rows': [{ 'div#choiceRow${r.index}.row data-index="${r.index}" data-testid="choice-row"': '${r.content}' }] },
                    { 'div#addChoice.add': '+ Add Choice' },
                  ],
                },
              ],
            },
            { 'div.buttons': [{ 'tsln-button#submitButton v="pr"': 'Submit' }] },
          ],
        },
        ROW_MENU_VIEW,
      ],
    },
  ],
  refs: {
    crumbs: { eventListeners: { 'item-click': { handler: 'handleCrumbClick' } } },
    layoutForm: { eventListeners: { 'form-change': { handler: 'handleLayoutChange' } } },
    'choiceRow*': { eventListeners: { click: { handler: 'handleRowClick' }, contextmenu: { handler: 'handleRowContextMenu' } } },
    addChoice: { eventListeners: { click: { handler: 'handleAddChoice' } } },
    submitButton: { eventListeners: { click: { handler: 'handleSubmit' } } },
    'editForm*': { eventListeners: { 'form-change': { handler: 'handleEditChange' }, 'form-input': { handler: 'handleEditChange' } } },
    cancelEdit: { eventListeners: { click: { handler: 'handleCancelEdit' } } },
    saveChoice: { eventListeners: { click: { handler: 'handleSaveChoice' } } },
    ...ROW_MENU_REFS,
  },
  styles: EDITOR_STYLES,
};
view.template = parseTemplate(view.template);

function preview(deps) {
  const s = deps.store.getState();
  emitPreview(deps, choicePreview({
    resourceId: s.selectedResourceId, items: s.items, editing: s.mode === 'editChoice', editingIndex: s.editingIndex, form: s.editForm,
  }));
}

const toList = (deps) => {
  deps.store.toList();
  deps.render();
  preview(deps);
};

export const handlers = Object.freeze({
  handleBeforeMount(deps) {
    deps.store.fromProps();
  },
  handleAfterMount(deps) {
    loadRepositoryState(deps).then((R) => {
      deps.store.setCollections({ scenes: R.scenes ?? {}, animations: R.animations ?? {} });
      deps.render();
    });
  },
  handleCrumbClick(deps, { _event }) {
    _event.stopPropagation();
    if (_event.detail?.id === 'actions') emitBack(deps);
    else if (_event.detail?.id === 'list') toList(deps);
  },
  handleLayoutChange(deps, { _event }) {
    _event.stopPropagation();
    if (_event.detail?.name !== 'resourceId') return;
    deps.store.setLayout({ resourceId: hasText(_event.detail.value) ? _event.detail.value : '' });
    deps.render();
    preview(deps);
  },
  handleRowClick(deps, { _event }) {
    const index = Number(_event.currentTarget?.dataset?.index);
    const item = deps.store.getState().items[index];
    if (item === undefined) return;
    deps.store.startEdit({ index, form: choiceFormOf(item) });
    deps.render();
    preview(deps);
  },
  handleAddChoice(deps) {
    deps.store.startEdit({ index: -1, form: { ...EMPTY_CHOICE_FORM } });
    deps.render();
    preview(deps);
  },
  handleEditChange(deps, { _event }) {
    _event.stopPropagation();
    const { name, value } = _event.detail ?? {};
    if (!Object.hasOwn(EMPTY_CHOICE_FORM, name)) return;
    const form = { ...deps.store.getState().editForm, [name]: value ?? '' };
    if (name === 'sceneId') form.sectionId = '';
    deps.store.setForm({ form });
    // Typing keeps the form as it is; choices that change the fields rebuild it.
    if (_event.type === 'form-change') deps.render();
    preview(deps);
  },
  handleCancelEdit(deps) {
    toList(deps);
  },
  handleSaveChoice(deps) {
    const typed = currentFormValues(deps, 'editForm');
    const state = deps.store.getState();
    const form = { ...state.editForm, ...(typed ?? {}) };
    deps.store.setForm({ form });
    const error = choiceFormError(form);
    if (error) {
      warn(deps, error);
      return;
    }
    deps.store.setItems({ items: saveChoiceItem(state.items, state.editingIndex, buildChoiceItem(form)) });
    toList(deps);
  },
  handleSubmit(deps) {
    const { selectedResourceId, items } = deps.store.getState();
    if (!hasText(selectedResourceId)) {
      warn(deps, 'Please select a choice layout');
      return;
    }
    emitSubmit(deps, { choice: { items, resourceId: selectedResourceId } });
  },
  ...rowMenuHandlers((deps, index) => {
    deps.store.setItems({ items: deleteChoiceItem(deps.store.getState().items, index) });
  }),
});
