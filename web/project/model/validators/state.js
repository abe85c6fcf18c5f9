// The whole-document check: normalisation, the top-level shape, project and
// story, the tag scopes, the sixteen collections, then the invariants.
// Structural failures are of kind "state", broken references "invariant".

import { isFiniteNumber, isNonEmptyString, isPlainObject } from '../copy.js';
import {
  CHARACTER_SPRITES_SCOPE_PREFIX, REPOSITORY_COLLECTION_KEYS, REPOSITORY_STATE_KEYS, TAG_SCOPE_KEYS, normalizeRepositoryState,
} from '../document.js';
import { VALID, createStateValidationError, failAt, runValidation } from '../validation.js';
import { validateAllowedKeys, validateExactKeys } from './blocks.js';
import { validateCollection } from './collection.js';
import { validateInvariants, validateInvariantsAgainst } from './invariants.js';
import { COLLECTION_SPECS } from './items.js';

const hasOwn = Object.hasOwn;
const f = createStateValidationError;
const TAG_SCOPES = new Set(TAG_SCOPE_KEYS);
const PROJECT_KEYS = ['resolution'];
const RESOLUTION_KEYS = ['width', 'height'];
const STORY_KEYS = ['initialSceneId'];

function isCharacterScope(key) {
  return key.startsWith(CHARACTER_SPRITES_SCOPE_PREFIX) && key.length > CHARACTER_SPRITES_SCOPE_PREFIX.length;
}

function validateTags(state) {
  const tags = state.tags;
  const P = 'state.tags';
  if (!isPlainObject(tags)) return failAt(f, `${P}`, ' must be an object');
  for (const key in tags) {
    if (hasOwn(tags, key) && !TAG_SCOPES.has(key) && !isCharacterScope(key)) return failAt(f, `${P}.${key}`, ' is not allowed');
  }
  for (const key of TAG_SCOPE_KEYS) {
    if (!hasOwn(tags, key)) return failAt(f, `${P}.${key}`, ' is required');
  }
  const characters = isPlainObject(state.characters) && isPlainObject(state.characters.items) ? state.characters.items : {};
  for (const key in tags) {
    if (!hasOwn(tags, key)) continue;
    const bad = validateCollection({ value: tags[key], path: `${P}.${key}`, spec: COLLECTION_SPECS.tags, errorFactory: f });
    if (bad) return bad;
    if (!TAG_SCOPES.has(key)) {
      const id = key.slice(CHARACTER_SPRITES_SCOPE_PREFIX.length);
      const character = hasOwn(characters, id) ? characters[id] : undefined;
      if (!isPlainObject(character) || character.type !== 'character') return failAt(f, `${P}.${key}`, ' must reference an existing character');
    }
  }
  return undefined;
}

function validateStructure(state, base) {
  let bad = validateExactKeys({ value: state, expectedKeys: REPOSITORY_STATE_KEYS, path: 'state', errorFactory: f });
  if (bad) return bad;
  bad = validateAllowedKeys({ value: state.project, allowedKeys: PROJECT_KEYS, path: 'state.project', errorFactory: f });
  if (bad) return bad;
  if (hasOwn(state.project, 'resolution')) {
    const resolution = state.project.resolution;
    bad = validateExactKeys({ value: resolution, expectedKeys: RESOLUTION_KEYS, path: 'state.project.resolution', errorFactory: f });
    if (bad) return bad;
    if (!isFiniteNumber(resolution.width)) return failAt(f, 'state.project.resolution.width', ' must be a finite number');
    if (!isFiniteNumber(resolution.height)) return failAt(f, 'state.project.resolution.height', ' must be a finite number');
  }
  bad = validateExactKeys({ value: state.story, expectedKeys: STORY_KEYS, path: 'state.story', errorFactory: f });
  if (bad) return bad;
  const initial = state.story.initialSceneId;
  if (initial !== null && !isNonEmptyString(initial)) return failAt(f, 'state.story.initialSceneId', ' must be a non-empty string or null');
  if (base === undefined || state.tags !== base.tags || state.characters !== base.characters) {
    bad = validateTags(state);
    if (bad) return bad;
  }
  for (const key of REPOSITORY_COLLECTION_KEYS) {
    if (base !== undefined && state[key] === base[key]) continue;
    const before = base === undefined ? undefined : base[key];
    bad = validateCollection({ value: state[key], path: `state.${key}`, spec: COLLECTION_SPECS[key], errorFactory: f, base: before });
    if (bad) return bad;
  }
  return undefined;
}

/**
 * The whole-document check.
 * @param {{state: unknown}} args
 * @returns {import('../validation.js').ValidationResult}
 */
export function validateRepositoryState({ state } = {}) {
  return runValidation(() => {
    const normalized = normalizeRepositoryState(state);
    return validateStructure(normalized) ?? validateInvariants(normalized) ?? VALID;
  });
}

/**
 * The whole-document check of `state` when `base` is a normalised document
 * that passed it and cannot have changed since (deep-frozen): parts shared
 * with `base` are skipped, so the cost follows what changed and the result is
 * the one validateRepositoryState gives.
 * @param {{state: object, base: object}} args
 * @returns {import('../validation.js').ValidationResult}
 */
export function validateRepositoryStateAgainst({ state, base }) {
  return runValidation(() => {
    const normalized = normalizeRepositoryState(state);
    return validateStructure(normalized, base) ?? validateInvariantsAgainst(normalized, base) ?? VALID;
  });
}
