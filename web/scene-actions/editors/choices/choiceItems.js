// The player's options of a choices action: the edit form of one option, the
// checks of "Save Choice", the option as written, and the preview while an
// option is being edited.
import { screenOf } from '../navigation/payloads.js';

const isPlain = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const hasText = (v) => typeof v === 'string' && v.length > 0;

export const EMPTY_CHOICE_FORM = Object.freeze({ content: '', actionType: 'nextLine', sceneId: '', sectionId: '', transitionAnimationId: '' });

/** The edit form of a stored option ("Move to Section" when its click actions hold a section transition). */
export function choiceFormOf(item) {
  const actions = isPlain(item?.events?.click?.actions) ? item.events.click.actions : {};
  const transition = isPlain(actions.sectionTransition) ? actions.sectionTransition : undefined;
  return {
    content: typeof item?.content === 'string' ? item.content : item?.content === undefined || item?.content === null ? '' : String(item.content),
    actionType: transition ? 'sectionTransition' : 'nextLine',
    sceneId: hasText(transition?.sceneId) ? transition.sceneId : '',
    sectionId: hasText(transition?.sectionId) ? transition.sectionId : '',
    transitionAnimationId: hasText(transition?.screen?.animations?.resourceId) ? transition.screen.animations.resourceId : '',
  };
}

/** The first warning "Save Choice" gives for a form, or null. */
export function choiceFormError(form) {
  if (typeof form.content !== 'string' || form.content.trim() === '') return 'Choice content cannot be empty';
  if (form.actionType !== 'nextLine' && form.actionType !== 'sectionTransition') return 'Please select an action type';
  if (form.actionType === 'sectionTransition') {
    if (!hasText(form.sceneId)) return 'Please select a scene';
    if (!hasText(form.sectionId)) return 'Please select a section';
  }
  return null;
}

/** The option as written: content and its click actions, nothing else. */
export function buildChoiceItem(form) {
  const actions = form.actionType === 'sectionTransition'
    ? { sectionTransition: { sceneId: form.sceneId, sectionId: form.sectionId, ...screenOf(form.transitionAnimationId) } }
    : { nextLine: {} };
  return { content: form.content, events: { click: { actions } } };
}

/** The list after saving an option: the edited one replaced whole, or a new one appended. */
export function saveChoiceItem(items, index, item) {
  if (index >= 0 && index < items.length) return items.map((it, i) => (i === index ? item : it));
  return [...items, item];
}

/** The list after "Delete": the last remaining option is never removed. */
export function deleteChoiceItem(items, index) {
  if (items.length <= 1 || index < 0 || index >= items.length) return items;
  return items.filter((_, i) => i !== index);
}

/** The previewed choice: the draft standing in for the edited option (or appended) while editing. */
export function choicePreview({ resourceId, items, editing, editingIndex, form }) {
  if (!hasText(resourceId)) return {};
  let shown = items;
  if (editing) shown = saveChoiceItem(items, editingIndex, buildChoiceItem(form));
  return { choice: { resourceId, items: shown } };
}
