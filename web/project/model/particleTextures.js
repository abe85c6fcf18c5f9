// Particle textures: a particle's modules.appearance.texture names a built-in
// texture, an image id, or holds {items: [{src}]}. The renderer wants file
// ids, so image ids are resolved here; the editors list particles and images.
import { cloneJson, isPlainObject, itemsOf, orderedItemIds } from './plainValues.js';

export const BUILT_IN_PARTICLE_TEXTURES = Object.freeze(['circle', 'snowflake', 'raindrop']);

/** @param {unknown} value */
export function isBuiltInParticleTexture(value) {
  return typeof value === 'string' && BUILT_IN_PARTICLE_TEXTURES.includes(value);
}

function imageMap(images) {
  if (!isPlainObject(images)) return {};
  return isPlainObject(images.items) ? images.items : images;
}

function resolveSource(src, images) {
  if (isBuiltInParticleTexture(src)) return src;
  const image = Object.hasOwn(images, src) ? images[src] : undefined;
  if (isPlainObject(image) && image.type !== 'folder' && typeof image.fileId === 'string' && image.fileId !== '') return image.fileId;
  return undefined;
}

/**
 * A deep copy of the particle whose texture names files: built-in names stay,
 * image ids become file ids, what cannot be resolved is removed.
 * @param {object} particle
 * @param {object} images image id → image record (or the images collection)
 */
export function resolveParticleTextures(particle, images) {
  const copy = cloneJson(particle);
  const appearance = copy?.modules?.appearance;
  if (!isPlainObject(appearance) || !Object.hasOwn(appearance, 'texture')) return copy;
  const map = imageMap(images);
  const texture = appearance.texture;
  if (typeof texture === 'string') {
    const resolved = resolveSource(texture, map);
    if (resolved === undefined) delete appearance.texture;
    else appearance.texture = resolved;
  } else if (isPlainObject(texture) && Array.isArray(texture.items)) {
    const items = [];
    for (const item of texture.items) {
      if (isPlainObject(item) && typeof item.src === 'string') {
        const resolved = resolveSource(item.src, map);
        if (resolved !== undefined) items.push({ ...item, src: resolved });
      } else {
        items.push(item);
      }
    }
    if (items.length === 0) delete appearance.texture;
    else texture.items = items;
  }
  return copy;
}

/** The image ids (not built-in names) the particle's texture uses that exist. */
export function collectParticleTextureImageIds(particle, images) {
  const map = imageMap(images);
  const texture = particle?.modules?.appearance?.texture;
  const sources = [];
  if (typeof texture === 'string') sources.push(texture);
  else if (isPlainObject(texture) && Array.isArray(texture.items)) {
    for (const item of texture.items) if (isPlainObject(item) && typeof item.src === 'string') sources.push(item.src);
  }
  const out = [];
  for (const src of sources) {
    if (!isBuiltInParticleTexture(src) && Object.hasOwn(map, src) && !out.includes(src)) out.push(src);
  }
  return out;
}

function optionsOfType(collection, type) {
  const items = itemsOf(collection);
  return orderedItemIds(collection)
    .filter((id) => isPlainObject(items[id]) && items[id].type === type)
    .map((id) => ({ label: items[id].name, value: id }));
}

/** [{label, value}] of the particle items in tree order. */
export function getParticleOptions(particles) {
  return optionsOfType(particles, 'particle');
}

/** The first particle option's value, or "". */
export function getFirstParticleId(particles) {
  return getParticleOptions(particles)[0]?.value ?? '';
}

/** [{label, value}] of the image items in tree order. */
export function getImageOptions(images) {
  return optionsOfType(images, 'image');
}

/** {width, height} of a particle item; both absent otherwise. */
export function getParticleSize(particles, id) {
  const items = itemsOf(particles);
  const item = typeof id === 'string' && Object.hasOwn(items, id) ? items[id] : undefined;
  if (!isPlainObject(item) || item.type !== 'particle') return { width: undefined, height: undefined };
  return { width: item.width, height: item.height };
}
