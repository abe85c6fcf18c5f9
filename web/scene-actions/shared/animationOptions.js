// Animation items as the action editors offer them: the kind of an item
// ("transition" or "update"), every animation with its kind as suffix, and the
// transition-only list that screen, choice and section editors pick from.
const isPlain = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const hasText = (v) => typeof v === 'string' && v.length > 0;

/** "transition" for an item whose animation has type "transition", else "update". */
export function getAnimationKind(item) {
  return isPlain(item) && isPlain(item.animation) && item.animation.type === 'transition' ? 'transition' : 'update';
}

/** Kind of the animation with that id in the collection: "transition", "update", or "none" when it is not there. */
export function getAnimationKindById(animations, id) {
  const item = animationItems(animations).find((a) => a.id === id);
  return item ? getAnimationKind(item) : 'none';
}

/** The animation items of a collection (folders left out), in the order of its items map. */
export function animationItems(animations) {
  const items = isPlain(animations) && isPlain(animations.items) ? animations.items : {};
  return Object.keys(items).map((k) => items[k]).filter((item) => isPlain(item) && item.type === 'animation' && hasText(item.id));
}

/** Every animation as an option with the suffix "Transition" or "Update". */
export function animationOptionsWithKind(animations) {
  return animationItems(animations).map((item) => ({
    value: item.id,
    label: hasText(item.name) ? item.name : item.id,
    suffix: getAnimationKind(item) === 'transition' ? 'Transition' : 'Update',
  }));
}

/**
 * The transition animations as options {value, label}; a current id that is
 * not among them comes first as "Missing animation (<id>)".
 * @param {unknown} animations the animations collection
 * @param {unknown} [currentId]
 */
export function transitionAnimationOptions(animations, currentId) {
  const options = animationItems(animations)
    .filter((item) => getAnimationKind(item) === 'transition')
    .map((item) => ({ value: item.id, label: hasText(item.name) ? item.name : item.id }));
  if (hasText(currentId) && !options.some((o) => o.value === currentId)) {
    options.unshift({ value: currentId, label: `Missing animation (${currentId})` });
  }
  return options;
}
