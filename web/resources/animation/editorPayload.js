// The animation editor's route query: the keys that open the editor on an
// item ("an") or for a new one ("at", "ag", "anm", "ads"), built from the
// current query and read back. Only non-empty strings count; lookups are
// own-property only. The shell's routes re-export these.

const ownValue = (table, key) => (Object.prototype.hasOwnProperty.call(table, key) ? table[key] : undefined);

export const getAnimationsRoute = () => '/project/animations';

const ANIMATION_KEYS = ['animationId', 'groupId', 'an', 'at', 'ag', 'anm', 'ads'];
const given = (v) => v !== undefined && v !== null && v !== '';

/**
 * The animation editor's query built from the current one.
 * @param {Record<string, string>} current
 * @param {{ animationId?: string, type?: string, groupId?: string, name?: string, description?: string }} target
 */
export function buildAnimationEditorPayload(current = {}, { animationId, type, groupId, name, description } = {}) {
  const payload = Object.fromEntries(Object.entries(current ?? {}).filter(([k]) => !ANIMATION_KEYS.includes(k)));
  if (given(animationId)) {
    payload.an = String(animationId);
    return payload;
  }
  if (given(type)) payload.at = type === 'transition' ? 'transition' : 'update';
  if (given(groupId)) payload.ag = String(groupId);
  if (given(name)) payload.anm = String(name);
  if (given(description)) payload.ads = String(description);
  return payload;
}

/** Reads the animation editor's query; only non-empty strings count. */
export function parseAnimationEditorPayload(payload = {}) {
  const text = (key) => {
    const v = ownValue(payload ?? {}, key);
    return typeof v === 'string' && v !== '' ? v : undefined;
  };
  const folder = text('ag') ?? text('groupId');
  return {
    animationId: text('an') ?? text('animationId'),
    groupId: folder === '_root' ? undefined : folder,
    type: text('at') === 'transition' ? 'transition' : 'update',
    name: text('anm'),
    description: text('ads'),
  };
}
