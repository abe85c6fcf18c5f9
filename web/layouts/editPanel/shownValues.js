// What the layout edit panel shows for one element: its values completed for
// display (nothing of this is stored until the author changes a field), the
// layout flags taken from the element type's capabilities, and the list of
// its interaction actions.
import { getElementTypeDefinition } from '../../project/model/elementCatalogue.js';
import { RUNTIME_ACTION_LABELS } from '../../scene-actions/runtimeActions.js';
import { isPlainObject } from '../../values/values.js';
import { shownOverrides } from '../conditions/conditions.js';
import { firstTextStyleId } from './options.js';

const positive = (v) => typeof v === 'number' && Number.isFinite(v) && v > 0;
const RUNTIME_VALUE = /^\$\{runtime\.([A-Za-z0-9]+)\}$/;
const REVEALING_TYPES = new Set(['text-revealing', 'text-revealing-ref-dialogue-content']);

export const INTERACTIONS = Object.freeze([
  ['click', 'Click'], ['rightClick', 'Right Click'], ['scrollUp', 'Scroll Up'], ['scrollDown', 'Scroll Down'], ['change', 'Change'],
].map(([key, label]) => Object.freeze({ key, label })));

const ACTION_LABELS = Object.freeze({
  nextLine: 'Next Line', sectionTransition: 'Section Transition', resetStoryAtSection: 'Reset Story At Section', toggleAutoMode: 'Toggle Auto Mode',
  toggleSkipMode: 'Toggle Skip Mode', startSkipMode: 'Start Skip Mode', stopSkipMode: 'Stop Skip Mode', toggleDialogueUI: 'Toggle Dialogue Box Visibility',
  pushOverlay: 'Push Overlay', popOverlay: 'Pop Overlay', rollbackByOffset: 'Rollback', updateVariable: 'Update Variable',
  showConfirmDialog: 'Show Confirm Dialog', hideConfirmDialog: 'Hide Confirm Dialog', saveSlot: 'Save Slot', loadSlot: 'Load Slot',
  ...RUNTIME_ACTION_LABELS,
});
const SETTINGS_ICON = new Set([
  'nextLine', 'resetStoryAtSection', 'rollbackByOffset', 'toggleSkipMode', 'startSkipMode', 'stopSkipMode', 'toggleDialogueUI', 'showConfirmDialog',
  'hideConfirmDialog', 'saveSlot', 'loadSlot', 'setDialogueTextSpeed', 'setSaveLoadPagination', 'incrementSaveLoadPagination',
  'decrementSaveLoadPagination', 'setMenuPage', 'setMenuEntryPoint',
]);

export const actionLabel = (key) => (Object.hasOwn(ACTION_LABELS, key) ? ACTION_LABELS[key] : key);

/** The actions of one interaction of an element ({} when none). */
export function interactionActions(element, interaction) {
  const actions = element?.[interaction]?.payload?.actions;
  return isPlainObject(actions) ? actions : {};
}

/** Every interaction action of the element, in interaction order; "conditional" is left out. */
export function actionEntries(element) {
  const out = [];
  for (const { key: interactionType, label } of INTERACTIONS) {
    for (const id of Object.keys(interactionActions(element, interactionType))) {
      if (id === 'conditional') continue;
      out.push({ id, interactionType, label: `${label}: ${actionLabel(id)}`, svg: SETTINGS_ICON.has(id) ? 'settings' : `action-${id}` });
    }
  }
  return out;
}

/** The direction the panel shows: "absolute" unless horizontal or vertical. */
const shownDirection = (element) => (element?.direction === 'horizontal' || element?.direction === 'vertical' ? element.direction : 'absolute');

/**
 * The element's values completed for display.
 * @param {object} element
 * @param {{textStyles?: object}} [collections]
 */
export function shownValues(element, { textStyles } = {}) {
  const e = isPlainObject(element) ? element : {};
  const { capabilities } = getElementTypeDefinition(e.type);
  const runtime = typeof e.initialValue === 'string' ? RUNTIME_VALUE.exec(e.initialValue) : null;
  const manual = typeof e.sliderManualInitialValue === 'number' ? e.sliderManualInitialValue : Number.isFinite(e.initialValue) ? e.initialValue : 0;
  return {
    ...e,
    opacity: e.opacity ?? 1,
    anchor: { x: e.anchorX, y: e.anchorY },
    aspectRatioMode: positive(e.aspectRatioLock) ? 'fixed' : 'free',
    revealEffect: REVEALING_TYPES.has(e.type) ? (e.revealEffect ?? 'typewriter') : e.revealEffect,
    ...(capabilities.supportsDirection ? { direction: shownDirection(e) } : {}),
    gapX: e.gapX ?? 0,
    gapY: e.gapY ?? 0,
    scroll: e.scroll ?? false,
    fragmentLayoutId: e.fragmentLayoutId ?? '',
    particleId: e.particleId ?? '',
    paginationMode: e.paginationMode ?? 'continuous',
    paginationSize: e.paginationSize ?? 3,
    sliderRuntimeValueId: runtime ? runtime[1] : '',
    sliderManualInitialValue: manual,
    textStyleId: e.textStyleId ?? (firstTextStyleId(textStyles) || ''),
    hoverTextStyleId: e.hoverTextStyleId ?? '',
    clickTextStyleId: e.clickTextStyleId ?? '',
    hoverSoundId: e.hoverSoundId ?? '',
    clickSoundId: e.clickSoundId ?? '',
    conditionalOverrides: shownOverrides(e, capabilities),
    actions: actionEntries(e),
  };
}

/** The layout flags of the sections for an element and its shown values. */
export function layoutFlags(element, shown) {
  const { capabilities, isText } = getElementTypeDefinition(element?.type);
  const directed = capabilities.supportsDirection && (shown.direction === 'horizontal' || shown.direction === 'vertical');
  const supportsWidthMode = isText || directed;
  let widthMode = 'fixed';
  if (isText) widthMode = element?.width === undefined ? 'auto' : 'fixed';
  else if (supportsWidthMode) widthMode = positive(element?.width) ? 'fixed' : 'auto';
  const heightMode = directed && !positive(element?.height) ? 'auto' : 'fixed';
  return {
    directed,
    showLayoutSizeSection: capabilities.supportsSize || directed,
    supportsWidthMode,
    widthMode,
    supportsHeightMode: directed,
    heightMode,
    showWidthField: !supportsWidthMode || widthMode === 'fixed',
    showHeightField: capabilities.supportsHeight && (!directed || heightMode === 'fixed'),
    showAspectRatioMode: capabilities.supportsHeight && !directed,
    showsGapField: directed,
  };
}
