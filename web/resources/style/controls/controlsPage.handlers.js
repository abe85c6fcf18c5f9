// The controls page's handlers: the catalog page handlers of the machinery
// (with the controls tree's explorer actions) and the page's own: the add
// and edit dialog, the keyboard bindings of the selected control edited
// through one system-actions editor, opening a control's elements in the
// layout editor, and deleting a control from its card.
import {
  passesUsageCheck,
  appendTagIdToFormValues, createCatalogPageHandlers, createControlExplorerActionHandlers, isFailure, isPlainObject, runWithErrorAlert,
} from '../../pageKit/index.js';
import { generateId } from '../../../project/model/ids.js';
import { KEYBOARD_KEY_LABELS } from '../../../project/model/keyboardBindings.js';
import { LAYOUT_EDITOR_ROUTE, buildLayoutEditorPayload } from '../../../layouts/layouts/layoutRules.js';
import {
  CONTROL_TAG_SCOPE_KEY, MESSAGES, bindingActions, controlFormData, createControlTemplate, editorModeFor, freeKeys, mergeSubmitted, rewritePhaseMap,
} from './controlRules.js';

const detailOf = (payload) => (isPlainObject(payload?._event?.detail) ? payload._event.detail : isPlainObject(payload?.detail) ? payload.detail : {});
const hasId = (id) => typeof id === 'string' && id !== '';
const alert = (deps, message, title) => Promise.resolve(deps.appService?.showAlert?.({ message, ...(title ? { title } : {}) })).catch(() => {});
const phaseOf = (payload) => (payload?._event?.currentTarget?.dataset?.phase === 'keyup' ? 'keyup' : 'keydown');
// only keys of the list are bindable: `data-key` is looked up as an own property
const keyOf = (payload) => {
  const key = payload?._event?.currentTarget?.dataset?.key;
  return typeof key === 'string' && Object.hasOwn(KEYBOARD_KEY_LABELS, key) ? key : undefined;
};

const core = createCatalogPageHandlers({
  resourceType: 'controls',
  createExplorerHandlers: (o) => createControlExplorerActionHandlers(o),
  tagging: {
    scopeKey: CONTROL_TAG_SCOPE_KEY,
    updateItemTagIds: (deps, controlId, tagIds) => deps.projectService.updateControlItem({ controlId, data: { tagIds } }),
    updateItemTagFallbackMessage: MESSAGES.updateTags,
    appendCreatedTagByMode: (deps, _itemId, mode, tagId) => {
      if (mode === 'control-form') appendTagIdToFormValues(deps.refs?.controlForm, tagId);
    },
  },
});

const selectedControl = (deps) => {
  const { selectedItemId } = deps.store.getState();
  return hasId(selectedItemId) ? deps.store.selectItemById({ itemId: selectedItemId }) : undefined;
};

// ------------------------------------------------------------ dialog

function openDialog(deps, options) {
  deps.store.openDialog(options);
  deps.render();
  const form = deps.refs?.controlForm;
  form?.reset?.();
  form?.setValues?.({ values: { ...deps.store.getState().dialogDefaultValues } });
}

function handleAddControlClick(deps, payload) {
  openDialog(deps, { groupId: detailOf(payload).groupId });
}

function handleDetailHeaderClick(deps) {
  const item = selectedControl(deps);
  const { selectedFolderId } = deps.store.getState();
  if (item) {
    openDialog(deps, { editItemId: item.id, defaultValues: { name: item.name ?? '', description: item.description ?? '', tagIds: Array.isArray(item.tagIds) ? [...item.tagIds] : [] } });
  } else if (hasId(selectedFolderId)) core.openFolderNameDialogWithValues(deps, { folderId: selectedFolderId });
}

async function handleControlFormActionClick(deps, payload) {
  const { actionId, values } = detailOf(payload);
  if (actionId !== 'submit') return undefined;
  const built = controlFormData(values);
  if (built.warning) return alert(deps, built.warning, 'Warning');
  const { editItemId, targetGroupId } = deps.store.getState();
  let outcome;
  let selectedItemId;
  if (hasId(editItemId)) {
    outcome = await runWithErrorAlert(deps.appService, () => deps.projectService.updateControlItem({ controlId: editItemId, data: { name: built.name, ...built.data } }), MESSAGES.update);
    selectedItemId = editItemId;
  } else {
    const controlId = generateId();
    outcome = await runWithErrorAlert(deps.appService, async () => {
      const elements = createControlTemplate(deps.projectService.getRepositoryState()?.project?.resolution);
      return deps.projectService.createControlItem({ controlId, name: built.name, data: built.data, elements, parentId: targetGroupId ?? null, position: 'last' });
    }, MESSAGES.create);
  }
  if (!outcome.ok) return outcome;
  deps.store.closeDialog({});
  deps.render();
  await core.refreshData(deps, selectedItemId ? { selectedItemId } : {});
  return outcome;
}

// ------------------------------------------------------------ keyboard bindings

function openEditor(deps, mode) {
  const editor = deps.refs?.keyboardActions;
  editor?.transformedHandlers?.open?.({ mode, actions: deps.store.getState().keyboardEditorActions });
}

async function handleKeyboardAddClick(deps, payload) {
  const control = selectedControl(deps);
  if (!control) return;
  const phase = phaseOf(payload);
  const items = freeKeys(control, phase);
  if (items.length === 0) {
    await alert(deps, MESSAGES.keysTaken, 'Warning');
    return;
  }
  const event = payload?._event;
  const answer = await deps.appService?.showDropdownMenu?.({ items, x: event?.clientX ?? 0, y: event?.clientY ?? 0, place: 'bs' });
  const key = answer?.item?.key;
  if (!items.some((i) => i.key === key)) return;
  deps.store.setKeyboardEditor({ phase, key, actions: {} });
  deps.render();
  openEditor(deps, 'actions');
}

function handleKeyboardItemClick(deps, payload) {
  const control = selectedControl(deps);
  const key = keyOf(payload);
  if (!control || !key) return;
  const phase = phaseOf(payload);
  const actions = bindingActions(control, phase, key);
  deps.store.setKeyboardEditor({ phase, key, actions });
  deps.render();
  openEditor(deps, editorModeFor(actions));
}

async function writePhase(deps, control, phase, key, actions) {
  const { field, map } = rewritePhaseMap(control, phase, key, actions);
  return runWithErrorAlert(deps.appService, () => deps.projectService.updateControlItem({ controlId: control.id, data: { [field]: map } }), MESSAGES.updateKeyboard);
}

async function handleKeyboardItemRightClick(deps, payload) {
  const event = payload?._event;
  event?.preventDefault?.();
  const control = selectedControl(deps);
  const key = keyOf(payload);
  if (!control || !key) return;
  const phase = phaseOf(payload);
  const answer = await deps.appService?.showDropdownMenu?.({
    items: [{ label: 'Delete', type: 'item', key: 'delete', value: 'delete' }], x: event?.clientX ?? 0, y: event?.clientY ?? 0, place: 'bs',
  });
  if (answer?.item?.key !== 'delete') return;
  const outcome = await writePhase(deps, control, phase, key, undefined);
  if (outcome.ok) await core.refreshData(deps, { selectedItemId: control.id });
}

async function handleKeyboardActionsChange(deps, payload) {
  const submitted = detailOf(payload);
  const { keyboardEditorKey: key, keyboardEditorPhase: phase } = deps.store.getState();
  const control = selectedControl(deps);
  deps.store.clearKeyboardEditor({});
  deps.render();
  if (!control || !hasId(key)) return;
  const outcome = await writePhase(deps, control, phase, key, mergeSubmitted(bindingActions(control, phase, key), submitted));
  if (outcome.ok) await core.refreshData(deps, { selectedItemId: control.id });
}

function handleKeyboardActionsClose(deps) {
  deps.store.clearKeyboardEditor({});
  deps.render();
}

// ------------------------------------------------------------ cards

function openInLayoutEditor(deps, itemId) {
  if (!hasId(itemId) || !deps.store.selectItemById({ itemId })) return;
  deps.appService?.navigate?.(LAYOUT_EDITOR_ROUTE, buildLayoutEditorPayload(deps.appService?.getPayload?.() ?? {}, { ownerId: itemId, resourceType: 'controls' }));
}

function handleItemDoubleClick(deps, payload) {
  const { itemId, isFolder } = detailOf(payload);
  if (isFolder) return;
  openInLayoutEditor(deps, itemId);
}

async function handleItemDelete(deps, payload) {
  const { itemId } = detailOf(payload);
  if (!deps.store.selectItemById({ itemId })) return;
  if (!(await passesUsageCheck({ projectService: deps.projectService, showAlert: (message) => alert(deps, message), itemId, logTag: 'controls' }))) return;
  const result = await deps.projectService.deleteControlItem({ controlIds: [itemId] });
  if (isFailure(result)) {
    await alert(deps, MESSAGES.deleteFailed);
    return;
  }
  await core.refreshData(deps, { deletedItemId: itemId });
}

export const handlers = Object.freeze({
  ...core,
  handleControlItemClick: core.handleItemClick,
  handleItemDoubleClick,
  handleAddControlClick,
  handleDetailHeaderClick,
  handleControlFormActionClick,
  handleAddDialogClose: (deps) => {
    deps.store.closeDialog({});
    deps.render();
  },
  handleControlFormAddOptionClick: (deps) => core.openCreateTagDialogForMode(deps, 'control-form', deps.store.getState().editItemId),
  handleKeyboardAddClick,
  handleKeyboardItemClick,
  handleKeyboardItemRightClick,
  handleKeyboardActionsChange,
  handleKeyboardActionsClose,
  handleItemDelete,
});
