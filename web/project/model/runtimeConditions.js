// The engine's runtime fields as condition targets ("runtime." + id) for the
// layout editor's visibility rules and conditional overrides. The defaults
// are what the editor shows and pre-fills; the engine keeps its own.
import { RUNTIME_FIELD_DEFINITIONS, createRuntimeField, runtimeTargetOf } from './runtimeFields.js';

const RUNTIME_TARGET_SET = new Set(RUNTIME_FIELD_DEFINITIONS.map((field) => runtimeTargetOf(field.id)));

/** @param {unknown} target @returns {boolean} */
export function isRuntimeConditionTarget(target) {
  return RUNTIME_TARGET_SET.has(target);
}

/**
 * "runtime." + id → {id, name, scope, type, default, value, description,
 * source "runtime", readOnly true, target}; a fresh object on every call.
 */
export function getRuntimeConditionTargets() {
  const out = {};
  for (const definition of RUNTIME_FIELD_DEFINITIONS) {
    const target = runtimeTargetOf(definition.id);
    out[target] = { ...createRuntimeField(definition), target };
  }
  return out;
}
