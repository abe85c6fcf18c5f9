// The character and visual lists of a line: entries as the editors keep them,
// sprite choices per group, the layer rule and the payloads in drawing order.
import { getAnimationKindById } from '../../shared/animationOptions.js';
import { BLUR_FIELD_KEYS, blurFormValues, normalizeBlur, normalizeOpacity, updateBlurField } from '../../shared/filterEffects.js';
import { getCharacterSpriteGroups } from '../../spriteGroups.js';

const isPlain = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const hasText = (v) => typeof v === 'string' && v.length > 0;
const itemOf = (collection, id) => (hasText(id) && isPlain(collection?.items) && Object.hasOwn(collection.items, id) && isPlain(collection.items[id])
  ? collection.items[id] : undefined);

function animationModeOf(entry, animations) {
  const id = entry.animations?.resourceId;
  if (!hasText(id)) return 'none';
  const kind = getAnimationKindById(animations, id);
  return kind === 'none' ? 'update' : kind;
}

/** An entry as the editors keep it: opacity clamped or removed, blur normalised or removed, the animation kind beside it. */
export function normalizeStageEntry(entry, animations) {
  const e = isPlain(entry) ? { ...entry } : {};
  const opacity = normalizeOpacity(e.opacity);
  if (opacity === undefined) delete e.opacity;
  else e.opacity = opacity;
  if (isPlain(e.blur)) e.blur = normalizeBlur(e.blur);
  else delete e.blur;
  if (!isPlain(e.animations) || !hasText(e.animations.resourceId)) delete e.animations;
  e.animationMode = animationModeOf(e, animations);
  return e;
}

const written = (entry) => {
  const { animationMode, ...rest } = entry;
  return rest;
};

/** The entries the editor opens on: the stage at the line when the host passes it, else the stored ones. */
export function storedStageItems(key, stored, presentationState) {
  const fromState = presentationState?.[key]?.items;
  if (Array.isArray(fromState)) return fromState;
  return Array.isArray(stored?.items) ? stored.items : [];
}

// ---------------------------------------------------------------- characters

/**
 * The temporary choices (group id → sprite id) sprite selection starts from;
 * for older data the first group takes the first stored sprite when it has
 * none of its own.
 */
export function spriteChoicesOf(character, storedSprites) {
  const groups = getCharacterSpriteGroups(character);
  const list = Array.isArray(storedSprites) ? storedSprites.filter((s) => isPlain(s) && hasText(s.resourceId)) : [];
  const choices = {};
  for (const group of groups) {
    const own = list.find((s) => s.id === group.id);
    if (own) choices[group.id] = own.resourceId;
  }
  if (!hasText(choices[groups[0].id]) && list.length > 0) choices[groups[0].id] = list[0].resourceId;
  return choices;
}

/** The entry's `sprites`: one per group that has a choice, in the character's group order. */
export function spritesFromChoices(character, choices) {
  return getCharacterSpriteGroups(character)
    .filter((g) => isPlain(choices) && hasText(choices[g.id]))
    .map((g) => ({ id: g.id, resourceId: choices[g.id] }));
}

/** A new character entry: the transform chosen when adding, else the project's first one. */
export function newCharacterEntry(characterId, { transformId, transforms } = {}) {
  const first = Object.keys(isPlain(transforms?.items) ? transforms.items : {}).find((k) => transforms.items[k]?.type !== 'folder');
  const t = hasText(transformId) ? transformId : first;
  return { id: characterId, ...(hasText(t) ? { transformId: t } : {}), sprites: [], spriteName: '', animationMode: 'none' };
}

/**
 * The `character` payload; during sprite selection the edited entry carries
 * the temporary choices (`editing`: {index, sprites}).
 */
export function buildCharacterPayload(entries, { editing } = {}) {
  const items = (Array.isArray(entries) ? entries : []).map((entry, index) => {
    const out = written(entry);
    if (editing && editing.index === index && Array.isArray(editing.sprites)) out.sprites = editing.sprites;
    return out;
  });
  return { items };
}

/** Swaps the entry with its neighbour (+1 the next, -1 the previous); out of range leaves the list as it is. */
export function moveCharacterEntry(entries, index, step) {
  const to = index + step;
  if (!Array.isArray(entries) || index < 0 || index >= entries.length || to < 0 || to >= entries.length) return entries;
  const next = entries.slice();
  [next[index], next[to]] = [next[to], next[index]];
  return next;
}

// ------------------------------------------------------------------ visuals

export const VISUAL_LAYERS = Object.freeze([
  { value: 90, label: 'Foreground' }, { value: 70, label: 'Behind Choice' }, { value: 50, label: 'Behind Dialogue' },
  { value: 30, label: 'Behind Character' }, { value: 10, label: 'Behind Background' },
]);
export const DEFAULT_VISUAL_LAYER = 50;

/** 10, 30, 50, 70 or 90; anything else (text included) is 50. */
export function normalizeLayer(value) {
  const n = typeof value === 'string' && value.trim() !== '' ? Number(value) : value;
  return VISUAL_LAYERS.some((l) => l.value === n) ? n : DEFAULT_VISUAL_LAYER;
}

/** The resource type of an id: images, then videos, then general layouts. */
export function visualResourceType(collections, id) {
  const image = itemOf(collections.images, id);
  if (image && image.type !== 'folder') return 'image';
  const video = itemOf(collections.videos, id);
  if (video && video.type !== 'folder') return 'video';
  const layout = itemOf(collections.layouts, id);
  if (layout && layout.type !== 'folder' && layout.layoutType === 'general') return 'layout';
  return undefined;
}

/** A visual entry as the editor keeps it. */
export function normalizeVisualEntry(entry, collections) {
  const e = normalizeStageEntry(entry, collections.animations);
  e.layer = normalizeLayer(e.layer);
  if (!hasText(e.resourceType)) {
    const type = visualResourceType(collections, e.resourceId);
    if (type) e.resourceType = type;
    else delete e.resourceType;
  }
  return e;
}

/** The list grouped by layer from 90 down to 10, entries of a layer in their relative order. */
export function groupVisuals(entries) {
  return (Array.isArray(entries) ? entries : []).map((e, i) => [e, i])
    .sort((a, b) => normalizeLayer(b[0].layer) - normalizeLayer(a[0].layer) || a[1] - b[1]).map(([e]) => e);
}

/** The entry with a new layer, the list regrouped. */
export function changeVisualLayer(entries, index, layer) {
  return groupVisuals(entries.map((e, i) => (i === index ? { ...e, layer: normalizeLayer(layer) } : e)));
}

/** Moves the entry one place (+1 later, -1 earlier) within its own layer only. */
export function moveVisualEntry(entries, index, step) {
  const to = index + step;
  if (!Array.isArray(entries) || !entries[index] || !entries[to]) return entries;
  if (normalizeLayer(entries[index].layer) !== normalizeLayer(entries[to].layer)) return entries;
  const next = entries.slice();
  [next[index], next[to]] = [next[to], next[index]];
  return next;
}

/** Whether "Move Up" (+1) or "Move Down" (-1) is offered for the entry. */
export function canMoveVisual(entries, index, step) {
  return moveVisualEntry(entries, index, step) !== entries;
}

/** The `visual` payload: sorted by layer from highest to lowest, equal layers in list order. */
export function buildVisualPayload(entries) {
  return { items: groupVisuals(entries).map(written) };
}

/**
 * The `visual` list the preview shows during resource selection.
 * @param {object[]} entries
 * @param {{entryId?: string, isNew: boolean, resourceId?: string, resourceType?: string, transformId?: string, layer?: number}} temp
 */
export function visualPreviewPayload(entries, temp) {
  if (!temp || !hasText(temp.resourceId)) return buildVisualPayload(entries);
  if (temp.isNew) {
    const extra = {
      id: `temporary-visual-preview-${temp.resourceType}`, resourceId: temp.resourceId, resourceType: temp.resourceType,
      ...(hasText(temp.transformId) ? { transformId: temp.transformId } : {}), layer: normalizeLayer(temp.layer),
    };
    return buildVisualPayload([...entries, extra]);
  }
  return buildVisualPayload(entries.map((e) => {
    if (e.id !== temp.entryId) return e;
    const id = e.resourceType === temp.resourceType ? e.id : `${e.id}-${temp.resourceType}-preview`;
    return { ...e, id, resourceId: temp.resourceId, resourceType: temp.resourceType };
  }));
}

// ------------------------------------------------------------- row changes

/**
 * One field of a stage row's form applied to its entry: transform, opacity
 * (cleared when not a number), the blur switch and fields, the animation and
 * its kind, and a visual's layer. Unknown fields leave the entry as it is.
 */
export function applyStageEntryChange(entry, name, value, animations) {
  const e = { ...entry };
  if (name === 'transformId') {
    if (hasText(value)) e.transformId = value;
  } else if (name === 'opacity') {
    const opacity = normalizeOpacity(value);
    if (opacity === undefined) delete e.opacity;
    else e.opacity = opacity;
  } else if (name === 'blur') {
    if (value === true || value === 'true') e.blur = normalizeBlur(e.blur);
    else delete e.blur;
  } else if (Object.hasOwn(BLUR_FIELD_KEYS, name)) {
    e.blur = updateBlurField(e.blur, name, value);
  } else if (name === 'animationId') {
    if (hasText(value)) {
      e.animations = { resourceId: value };
      e.animationMode = animationModeOf(e, animations);
    } else {
      delete e.animations;
      e.animationMode = 'none';
    }
  } else if (name === 'layer') {
    e.layer = normalizeLayer(value);
  }
  return e;
}

/** The form values of a stage row. */
export function stageEntryValues(entry) {
  return {
    transformId: entry.transformId, opacity: normalizeOpacity(entry.opacity) ?? 1, blur: isPlain(entry.blur), ...blurFormValues(entry.blur),
    animationId: entry.animations?.resourceId, ...(entry.layer !== undefined ? { layer: normalizeLayer(entry.layer) } : {}),
  };
}
