// Which editor element the host's dialog shows for a mode, and the
// properties it is given: the value the summary shows, plus the lists each
// editor needs from the repository.
import { getActionEditorElement, RUNTIME_ACTION_EDITOR } from '../catalogue.js';
import { isRuntimeAction } from '../runtimeActions.js';

const isPlain = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const itemList = (collection) => {
  const items = isPlain(collection) && isPlain(collection.items) ? collection.items : {};
  return Object.keys(items).map((k) => items[k]).filter(isPlain);
};
const layoutsOf = (R, types) => itemList(R.layouts)
  .filter((l) => l.type === 'layout' && types.includes(l.layoutType))
  .map((l) => ({ id: l.id, name: l.name, layoutType: l.layoutType }));

// Lists derived from one repository document are built once, so the editor
// gets the same arrays on every render of the host and keeps what was entered.
const derived = new WeakMap();
function listsOf(R) {
  if (derived.has(R)) return derived.get(R);
  const lists = {
    dialogueLayouts: layoutsOf(R, ['dialogue-adv', 'dialogue-nvl']),
    choiceLayouts: layoutsOf(R, ['choice']),
    confirmLayouts: layoutsOf(R, ['confirmDialog']),
    characters: itemList(R.characters).filter((c) => typeof c.id === 'string'),
    characterTree: isPlain(R.characters) && Array.isArray(R.characters.tree) ? R.characters.tree : [],
    controls: itemList(R.controls).filter((c) => c.type === 'control').map((c) => ({ id: c.id, name: c.name, type: c.type })),
  };
  derived.set(R, lists);
  return lists;
}

/** Props of the chooser ("actions" mode). */
export const CHOOSER_ELEMENT = 'qmw-command-line-actions';

/** Every editor element with the names of the properties it takes, in the order the view binds them. */
export const EDITOR_PROPS = Object.freeze({
  'qmw-command-line-actions': ['actionsType', 'hiddenModes', 'allowedModes'],
  'qmw-command-line-dialogue-box': ['layouts', 'characters', 'characterTree', 'transforms', 'animations', 'dialogue'],
  'qmw-command-line-choices': ['layouts', 'choice'],
  'qmw-command-line-background': ['background'],
  'qmw-command-line-screen': ['screen'],
  'qmw-command-line-bgm': ['bgm'],
  'qmw-command-line-sound-effects': ['sfx'],
  'qmw-command-line-characters': ['character', 'presentationState'],
  'qmw-command-line-visual': ['visual', 'presentationState'],
  'qmw-command-line-section-transition': ['sectionTransition', 'currentSceneId'],
  'qmw-command-line-reset-story-at-section': ['resetStoryAtSection', 'currentSceneId'],
  'qmw-command-line-control': ['controls', 'control'],
  'qmw-command-line-show-confirm-dialog': ['layouts', 'showConfirmDialog'],
  'qmw-command-line-conditional': ['conditional', 'hiddenModes'],
  [RUNTIME_ACTION_EDITOR]: ['mode', 'action'],
  'qmw-command-line-set-next-line-config': ['setNextLineConfig'],
  'qmw-command-line-update-variable': ['updateVariable'],
  'qmw-command-line-next-line': ['nextLine'],
  'qmw-command-line-rollback-by-offset': ['rollbackByOffset'],
  'qmw-command-line-toggle-auto-mode': ['toggleAutoMode'],
  'qmw-command-line-toggle-skip-mode': ['toggleSkipMode'],
  'qmw-command-line-start-skip-mode': ['startSkipMode'],
  'qmw-command-line-stop-skip-mode': ['stopSkipMode'],
  'qmw-command-line-toggle-dialogue-ui': ['toggleDialogueUI'],
  'qmw-command-line-push-overlay': ['pushOverlay'],
  'qmw-command-line-pop-overlay': ['popOverlay'],
  'qmw-command-line-hide-confirm-dialog': ['hideConfirmDialog'],
  'qmw-command-line-save-slot': ['saveSlot'],
  'qmw-command-line-load-slot': ['loadSlot'],
});

/**
 * The editor of a mode: {tag, props}, or undefined for a mode without one ("hidden").
 * @param {string} mode
 * @param {{shown: object, actions: object, repositoryState: object, hostProps: object}} context
 *   `shown`: the values of the summary; `hostProps`: the host's own properties
 */
export function editorFor(mode, { shown, actions, repositoryState, hostProps }) {
  const R = isPlain(repositoryState) ? repositoryState : {};
  const lists = listsOf(R);
  const host = isPlain(hostProps) ? hostProps : {};
  if (mode === 'actions') {
    return { tag: CHOOSER_ELEMENT, props: { actionsType: host.actionType, hiddenModes: host.hiddenModes, allowedModes: host.allowedModes } };
  }
  const tag = getActionEditorElement(mode);
  if (!tag) return undefined;
  const value = isPlain(shown) && Object.hasOwn(shown, mode) ? shown[mode] : isPlain(actions) && Object.hasOwn(actions, mode) ? actions[mode] : undefined;
  if (isRuntimeAction(mode)) return { tag, props: { mode, action: value } };
  const props = { [mode]: value };
  switch (mode) {
    case 'dialogue':
      Object.assign(props, {
        layouts: lists.dialogueLayouts,
        characters: lists.characters,
        characterTree: lists.characterTree,
        transforms: R.transforms,
        animations: R.animations,
      });
      break;
    case 'choice': props.layouts = lists.choiceLayouts; break;
    case 'showConfirmDialog': props.layouts = lists.confirmLayouts; break;
    case 'control': props.controls = lists.controls; break;
    case 'character':
    case 'visual': props.presentationState = host.presentationState; break;
    case 'sectionTransition':
    case 'resetStoryAtSection': props.currentSceneId = host.currentSceneId; break;
    case 'conditional': props.hiddenModes = host.hiddenModes; break;
    default: break;
  }
  return { tag, props };
}
