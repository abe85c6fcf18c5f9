// Small document builders shared by the model's tests.
import { createEmptyResourceCollections } from './document.js';

/** Deep-freezes a value (iteratively) and returns it. */
export function deepFreeze(value) {
  const stack = [value];
  while (stack.length) {
    const v = stack.pop();
    if (typeof v !== 'object' || v === null || Object.isFrozen(v)) continue;
    Object.freeze(v);
    for (const key of Object.keys(v)) stack.push(v[key]);
  }
  return value;
}

/** A collection from items (tree built flat in key order unless given). */
export function collection(items = {}, tree) {
  return { items, tree: tree ?? Object.keys(items).map((id) => ({ id, children: [] })) };
}

/** A minimal valid document, with `overrides` replacing top-level keys. */
export function emptyDocument(overrides = {}) {
  const doc = {
    project: {},
    story: { initialSceneId: null },
    tags: createEmptyResourceCollections(),
  };
  for (const key of ['scenes', 'files', 'images', 'spritesheets', 'sounds', 'videos', 'animations', 'particles',
    'characters', 'fonts', 'transforms', 'colors', 'textStyles', 'variables', 'layouts', 'controls']) {
    doc[key] = { items: {}, tree: [] };
  }
  return Object.assign(doc, overrides);
}
