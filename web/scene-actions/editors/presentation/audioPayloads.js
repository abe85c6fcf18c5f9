// The `bgm` and `sfx` actions as their editors keep and write them.
import { normalizeVolume } from '../../shared/volume.js';

const isPlain = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const hasText = (v) => typeof v === 'string' && v.length > 0;

function loopOf(value, fallback) {
  if (value === true || value === 'true') return true;
  if (value === false || value === 'false') return false;
  return fallback;
}

const soundOf = (sounds, id) => (hasText(id) && isPlain(sounds?.items) && Object.hasOwn(sounds.items, id) && isPlain(sounds.items[id]) && sounds.items[id].type !== 'folder'
  ? sounds.items[id] : undefined);
export { soundOf };

/**
 * Exactly the four `bgm` keys; `resourceId` is unset without a sound and
 * `startDelayMs` is carried over as stored.
 */
export function normalizeBgm(value) {
  const b = isPlain(value) ? value : {};
  return {
    resourceId: hasText(b.resourceId) ? b.resourceId : undefined,
    loop: loopOf(b.loop, true),
    volume: normalizeVolume(b.volume),
    startDelayMs: b.startDelayMs,
  };
}

/** The BGM after a form change: form values over the current ones, the chosen sound kept. */
export function mergeBgmForm(bgm, values) {
  return normalizeBgm({ ...bgm, ...(isPlain(values) ? values : {}), resourceId: bgm.resourceId, startDelayMs: bgm.startDelayMs });
}

/** The BGM with another sound; the other keys stay. */
export const withBgmSound = (bgm, resourceId) => normalizeBgm({ ...bgm, resourceId });

/** The sound effect entries of a stored `sfx`. */
export function sfxEntriesFromStored(sfx, sounds, newId) {
  const items = Array.isArray(sfx?.items) ? sfx.items.filter(isPlain) : [];
  return items.map((item) => ({
    id: hasText(item.id) ? item.id : newId(),
    resourceId: hasText(item.resourceId) ? item.resourceId : undefined,
    volume: normalizeVolume(item.volume),
    loop: loopOf(item.loop, false),
    name: hasText(soundOf(sounds, item.resourceId)?.name) ? soundOf(sounds, item.resourceId).name : 'New Sound Effect',
  }));
}

/** The entry's volume after a typed value; anything not a base-10 number keeps the stored one. */
export function sfxVolumeFromInput(entry, typed) {
  const n = Number.parseInt(String(typed ?? ''), 10);
  return Number.isFinite(n) ? normalizeVolume(n) : entry.volume;
}

/** The entries after "Select" in the gallery: the edited entry gets the sound, created when new. */
export function selectSfxSound(entries, editingId, sound) {
  if (!isPlain(sound) || !hasText(sound.id)) return entries;
  const name = hasText(sound.name) ? sound.name : 'New Sound Effect';
  if (entries.some((e) => e.id === editingId)) return entries.map((e) => (e.id === editingId ? { ...e, resourceId: sound.id, name } : e));
  return [...entries, { id: editingId, resourceId: sound.id, volume: 75, loop: false, name }];
}

/** The `sfx` payload: entries with a sound, in order. */
export function buildSfxPayload(entries) {
  return {
    items: (Array.isArray(entries) ? entries : []).filter((e) => hasText(e.resourceId))
      .map((e) => ({ id: e.id, resourceId: e.resourceId, volume: normalizeVolume(e.volume), loop: loopOf(e.loop, false) })),
  };
}
