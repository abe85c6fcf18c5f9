// What the navigation, slot and confirm-dialog editors write: section
// checks against the repository's scenes, the next line config, the rollback
// offset, slot ids and the confirm dialog with its nested action sets.
const isPlain = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const hasText = (v) => typeof v === 'string' && v.length > 0;
const ownItems = (c) => (isPlain(c) && isPlain(c.items) ? c.items : {});

/** The scene items of a scenes collection (type "scene"), in item order. */
export function sceneItems(scenes) {
  const items = ownItems(scenes);
  return Object.keys(items).map((k) => items[k]).filter((s) => isPlain(s) && s.type === 'scene' && hasText(s.id));
}

/** The scene with that id (own property, type "scene"), or undefined. */
export function findScene(scenes, id) {
  const items = ownItems(scenes);
  return hasText(id) && Object.hasOwn(items, id) && isPlain(items[id]) && items[id].type === 'scene' ? items[id] : undefined;
}

/** Whether the scene's sections collection holds that section (own property). */
export function sceneHasSection(scene, sectionId) {
  const sections = ownItems(scene?.sections);
  return hasText(sectionId) && Object.hasOwn(sections, sectionId) && isPlain(sections[sectionId]);
}

/** Section options {value, label} of a scene; folders are left out when asked. */
export function sectionOptions(scene, { skipFolders = false } = {}) {
  const sections = ownItems(scene?.sections);
  return Object.keys(sections).map((k) => sections[k])
    .filter((s) => isPlain(s) && hasText(s.id) && !(skipFolders && s.type === 'folder'))
    .map((s) => ({ value: s.id, label: hasText(s.name) ? s.name : s.id }));
}

/** The `screen` part of a transition: present only when an animation is chosen. */
export const screenOf = (animationId) => (hasText(animationId) ? { screen: { animations: { resourceId: animationId } } } : {});

/** The stored transition animation id of a navigation action. */
export const storedAnimationId = (value) => (isPlain(value) && isPlain(value.screen) && isPlain(value.screen.animations) && hasText(value.screen.animations.resourceId) ? value.screen.animations.resourceId : '');

function checkSection({ sceneId, sectionId }, scenes) {
  if (!hasText(sceneId)) return 'Please select a scene';
  if (!hasText(sectionId)) return 'Please select a section';
  if (!sceneHasSection(findScene(scenes, sceneId), sectionId)) return 'Please select a valid section for selected scene';
  return null;
}

/** @returns {{payload: object} | {error: string}} */
export function buildSectionTransitionPayload(values, scenes) {
  const error = checkSection(values, scenes);
  if (error) return { error };
  return { payload: { sectionTransition: { sceneId: values.sceneId, sectionId: values.sectionId, ...screenOf(values.transitionAnimationId) } } };
}

/** The scene a reset-story form starts on: the one holding the stored section, else the current scene, else the first. */
export function resetStoryScene(stored, scenes, currentSceneId) {
  const sectionId = isPlain(stored) ? stored.sectionId : undefined;
  const all = sceneItems(scenes);
  return all.find((s) => sceneHasSection(s, sectionId)) ?? findScene(scenes, currentSceneId) ?? all[0];
}

/** Section options of a reset-story form: the scene's sections without folders, a missing stored one first. */
export function resetStorySectionOptions(scene, sectionId) {
  const options = sectionOptions(scene, { skipFolders: true });
  if (hasText(sectionId) && !options.some((o) => o.value === sectionId)) options.unshift({ value: sectionId, label: `Missing section (${sectionId})` });
  return options;
}

/** Reset story never writes the scene: the engine finds the section itself. */
export function buildResetStoryPayload(values, scenes) {
  const error = checkSection(values, scenes);
  if (error) return { error };
  return { payload: { resetStoryAtSection: { sectionId: values.sectionId, ...screenOf(values.transitionAnimationId) } } };
}

/** The next line config form values of a stored config (or the defaults). */
export function nextLineConfigValues(stored) {
  const s = isPlain(stored) ? stored : undefined;
  const manual = isPlain(s?.manual) ? s.manual : {};
  const auto = isPlain(s?.auto) ? s.auto : {};
  return {
    applyMode: s?.applyMode === 'persistent' ? 'persistent' : 'singleLine',
    manualEnabled: typeof manual.enabled === 'boolean' ? manual.enabled : true,
    ...(s ? { requireLineCompleted: typeof manual.requireLineCompleted === 'boolean' ? manual.requireLineCompleted : false } : {}),
    autoEnabled: typeof auto.enabled === 'boolean' ? auto.enabled : false,
    autoTrigger: auto.trigger === 'fromStart' ? 'fromStart' : 'fromComplete',
    autoDelay: auto.delay ?? 1000,
  };
}

/**
 * The delay in milliseconds: the leading base-10 integer of what was typed;
 * anything that gives no positive number is 1000 (a zero or negative delay
 * would advance at once).
 */
export function autoDelayOf(value) {
  const n = Number.parseInt(String(value ?? ''), 10);
  return Number.isFinite(n) && n > 0 ? n : 1000;
}

export function buildNextLineConfigPayload(values) {
  const v = { ...nextLineConfigValues(undefined), ...(isPlain(values) ? values : {}) };
  const on = (x) => x === true || x === 'true';
  return {
    setNextLineConfig: {
      applyMode: v.applyMode === 'persistent' ? 'persistent' : 'singleLine',
      manual: { enabled: on(v.manualEnabled), ...(typeof v.requireLineCompleted === 'boolean' ? { requireLineCompleted: v.requireLineCompleted } : {}) },
      auto: { enabled: on(v.autoEnabled), trigger: v.autoTrigger === 'fromStart' ? 'fromStart' : 'fromComplete', delay: autoDelayOf(v.autoDelay) },
    },
  };
}

/**
 * A rollback offset: a whole number of -1 or less. A fraction is truncated
 * toward zero, and anything above -1 (or no number at all) becomes -1.
 */
export function rollbackOffsetOf(value) {
  const n = typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value) : NaN;
  if (!Number.isFinite(n)) return -1;
  const whole = Math.trunc(n);
  return whole <= -1 ? whole : -1;
}

/** The slot shown for a stored slot action: `slotId`, else the legacy `slot`, else `slotKey`, as text. */
export function storedSlotText(stored) {
  if (!isPlain(stored)) return '';
  for (const key of ['slotId', 'slot', 'slotKey']) {
    const v = stored[key];
    if (v !== undefined && v !== null && v !== '') return String(v);
  }
  return '';
}

/** The slot id is kept as typed text (a template or event reference is resolved by the engine); empty means automatic. */
export function buildSlotPayload(key, value) {
  const slotId = value === undefined || value === null ? '' : String(value).trim();
  return { [key]: slotId ? { slotId } : {} };
}

/**
 * The confirm dialog as written: confirm actions always, cancel actions only
 * when there are any (without them the dialog only hides).
 */
export function buildConfirmDialogPayload({ resourceId, confirmActions, cancelActions }) {
  const cancel = isPlain(cancelActions) ? cancelActions : {};
  return {
    showConfirmDialog: {
      resourceId,
      confirmActions: isPlain(confirmActions) ? confirmActions : {},
      ...(Object.keys(cancel).length > 0 ? { cancelActions: cancel } : {}),
    },
  };
}

/** The layout a form shows: the stored one when it is among the options, else the first, else "". */
export function resolveLayoutId(storedId, layouts) {
  const list = Array.isArray(layouts) ? layouts.filter((l) => isPlain(l) && hasText(l.id)) : [];
  if (hasText(storedId) && list.some((l) => l.id === storedId)) return storedId;
  return list[0]?.id ?? '';
}
