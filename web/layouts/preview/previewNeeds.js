// What a layout reads from preview data: a walk over the edited layout and
// every layout its fragments reach (each once) collecting condition targets
// and the kinds of data its types and element types need. The preview
// variables are the targets that name a project variable or a runtime field.
import { RUNTIME_FIELD_DEFINITIONS, runtimeTargetOf } from '../../project/model/runtimeFields.js';
import { parseVariableTarget, parseVisibilityCondition } from '../../project/model/visibility.js';
import { flattenTreeCollection } from '../../project/model/treeDisplay.js';
import { isPlainObject } from '../../project/model/plainValues.js';

export const SAVE_LOAD_PAGE_TARGET = 'runtime.saveLoadPagination';
const PREVIEW_TYPES = new Set(['boolean', 'number', 'string']);
const NVL_LAYOUTS = new Set(['dialogue-nvl', 'nvl']);
const ADV_LAYOUTS = new Set(['dialogue-adv', 'dialogue']);
const SAVE_LOAD_LAYOUTS = new Set(['save-load', 'save', 'load']);
const NVL_ELEMENTS = new Set(['container-ref-dialogue-line', 'text-ref-dialogue-line-character-name', 'text-ref-dialogue-line-content']);
const ADV_ELEMENTS = new Set(['text-ref-character-name', 'text-revealing-ref-dialogue-content']);
const CHOICE_ELEMENTS = new Set(['container-ref-choice-item', 'text-ref-choice-item-content']);
const HISTORY_ELEMENTS = new Set(['container-ref-history-line', 'text-ref-history-line-character-name', 'text-ref-history-line-content']);
const CONFIRM_ELEMENTS = new Set(['container-ref-confirm-dialog-ok', 'container-ref-confirm-dialog-cancel']);
const RUNTIME_BY_TARGET = new Map(RUNTIME_FIELD_DEFINITIONS.map((f) => [runtimeTargetOf(f.id), f]));

const itemsOf = (collection) => (isPlainObject(collection?.items) ? collection.items : {});
const ownItem = (collection, id) => (typeof id === 'string' && Object.hasOwn(itemsOf(collection), id) ? itemsOf(collection)[id] : undefined);

function needsOfLayoutType(needs, type) {
  if (NVL_LAYOUTS.has(type)) needs.dialogueMode = 'nvl';
  else if (ADV_LAYOUTS.has(type) && needs.dialogueMode !== 'nvl') needs.dialogueMode = 'dialogue';
  if (type === 'choice') needs.choice = true;
  if (type === 'history') needs.history = true;
  if (type === 'confirmDialog') needs.confirmDialog = true;
  if (SAVE_LOAD_LAYOUTS.has(type)) needs.saveLoad = true;
}

function needsOfElement(needs, type) {
  if (NVL_ELEMENTS.has(type)) needs.dialogueMode = 'nvl';
  else if (ADV_ELEMENTS.has(type) && needs.dialogueMode !== 'nvl') needs.dialogueMode = 'dialogue';
  if (CHOICE_ELEMENTS.has(type)) needs.choice = true;
  if (HISTORY_ELEMENTS.has(type)) needs.history = true;
  if (CONFIRM_ELEMENTS.has(type)) needs.confirmDialog = true;
  if (type === 'container-ref-save-load-slot') needs.saveLoad = true;
}

function targetsOfElement(element) {
  const out = [];
  const when = parseVisibilityCondition(element.$when).visibilityCondition;
  if (typeof when?.target === 'string') out.push(when.target);
  for (const override of Array.isArray(element.conditionalOverrides) ? element.conditionalOverrides : []) {
    if (typeof override?.when?.target === 'string') out.push(override.when.target);
  }
  if (element.type === 'container-ref-save-load-slot' && element.paginationMode === 'paginated' && element.paginationSize > 0) out.push(SAVE_LOAD_PAGE_TARGET);
  return out;
}

/** The preview variable a condition target names, or undefined. */
export function previewVariableOf(target, variables) {
  const runtime = RUNTIME_BY_TARGET.get(target);
  if (runtime) {
    return PREVIEW_TYPES.has(runtime.type)
      ? { id: target, name: runtime.name, type: runtime.type, source: 'runtime', description: runtime.description, defaultValue: runtime.default }
      : undefined;
  }
  const variable = ownItem(variables, parseVariableTarget(target));
  if (!variable || variable.type !== 'variable' || !PREVIEW_TYPES.has(variable.variableType)) return undefined;
  return {
    id: target, name: typeof variable.name === 'string' && variable.name !== '' ? variable.name : parseVariableTarget(target),
    type: variable.variableType, source: 'variable', description: variable.description, defaultValue: variable.value ?? variable.default,
  };
}

/**
 * @param {{ layoutState?: object, repositoryState?: object }} o
 * @returns {{ targets: string[], previewVariables: object[], slotContainer?: object,
 *   needs: { dialogueMode?: 'nvl' | 'dialogue', choice: boolean, history: boolean, confirmDialog: boolean, saveLoad: boolean, variables: boolean, runtime: boolean } }}
 */
export function collectLayoutPreviewNeeds({ layoutState, repositoryState }) {
  const needs = { dialogueMode: undefined, choice: false, history: false, confirmDialog: false, saveLoad: false, variables: false, runtime: false };
  const targets = [];
  let slotContainer;
  const visited = new Set();
  const walk = (elements) => {
    for (const element of flattenTreeCollection(elements)) {
      needsOfElement(needs, element.type);
      if (element.type === 'container-ref-save-load-slot' && !slotContainer) slotContainer = element;
      for (const target of targetsOfElement(element)) {
        if (!targets.includes(target)) targets.push(target);
        if (target.startsWith('dialogue.') && needs.dialogueMode !== 'nvl') needs.dialogueMode = 'dialogue';
      }
      if (element.type !== 'fragment-ref' || visited.has(element.fragmentLayoutId)) continue;
      const fragment = ownItem(repositoryState?.layouts, element.fragmentLayoutId);
      if (!fragment) continue;
      visited.add(element.fragmentLayoutId);
      needsOfLayoutType(needs, fragment.layoutType);
      walk(fragment.elements);
    }
  };
  if (typeof layoutState?.id === 'string') visited.add(layoutState.id);
  needsOfLayoutType(needs, layoutState?.layoutType);
  walk(layoutState?.elements);
  const previewVariables = targets.map((t) => previewVariableOf(t, repositoryState?.variables)).filter(Boolean)
    .sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
  needs.variables = previewVariables.some((v) => v.source !== 'runtime');
  needs.runtime = needs.dialogueMode === 'dialogue' || needs.dialogueMode === 'nvl' || needs.saveLoad || previewVariables.length > 0;
  return { targets, previewVariables, needs, slotContainer };
}
