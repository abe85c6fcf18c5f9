// Public names of the project model. One export line per module, sorted by module.

export { COMMAND_PAYLOAD_KEYS, COMMAND_SCOPES, COMMAND_TYPES, RESOURCE_COLLECTION_KEYS, RESOURCE_FAMILIES, getCommandScope, isKnownCommandType, resourceCollectionForTagScope } from './catalogue.js';
export { deepCopy, isPlainObject } from './copy.js';
export { BLUR_KERNEL_SIZES, CHARACTER_SPRITES_SCOPE_PREFIX, CONTAINER_ELEMENT_TYPES, CURRENT_LAYOUT_SCHEMA_VERSION, EASINGS, KEYBOARD_BINDING_KEYS, LAYOUT_ELEMENT_TYPES, LAYOUT_TYPES, MASK_CHANNELS, MASK_COMBINE_MODES, REPOSITORY_COLLECTION_KEYS, REPOSITORY_STATE_KEYS, REVEAL_EFFECTS, RUNTIME_CONDITION_IDS, TAG_SCOPE_KEYS, TEXT_ALIGNS, TRANSITION_TWEEN_PROPERTIES, UPDATE_TWEEN_PROPERTIES, VARIABLE_SCOPES, VARIABLE_TYPES, createEmptyResourceCollections, createEmptyTreeCollection, isStringEnumVariable, normalizeRepositoryState, toEnumOptions, uniqueTrimmedStrings } from './document.js';
export { COMMAND_ENVELOPE_SCHEMA_VERSION, commandEnvelopeSpec, createCommandEnvelope, deriveProjectFormatVersion, pickEnvelopeFields } from './envelope.js';
export { ID_ALPHABET, createIdGenerator, generateId, generatePrefixedId } from './ids.js';
export { TREE_ROOT_KEY, collectTreeNodeIds, findTreeNode, findTreeParentId, findTreeParentIdOrNull, getTreeSiblings, insertTreeNode, removeTreeNode, resolveInsertIndex, validatePlacement, visitTreeNodes } from './tree.js';
export { buildNestedTreeItems, flattenFolderTree, flattenTreeCollection, isTreeCollection, toTreeCollection } from './treeDisplay.js';
export { VALID, asPayloadResult, createInvariantValidationError, createPayloadValidationError, createPreconditionValidationError, createStateValidationError, failWith, invariantError, isFailure, payloadError, preconditionError, runValidation, stateError } from './validation.js';
export { validateAllowedKeys, validateAnimationPreview, validateEnumFields, validateExactKeys, validateIdList, validateKeyBindings, validateOptionalIdList, validatePreviewObject, validateScenePosition, validateSpriteGroups, validateTransformPreview, validateTypedValue } from './validators/blocks.js';
