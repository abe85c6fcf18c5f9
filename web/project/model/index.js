// Public names of the project model. One export line per module, sorted by module.

export { COMMAND_PAYLOAD_KEYS, COMMAND_SCOPES, COMMAND_TYPES, RESOURCE_COLLECTION_KEYS, RESOURCE_FAMILIES, getCommandScope, isKnownCommandType, resourceCollectionForTagScope } from './catalogue.js';
export { COMMAND_DEFINITIONS } from './commands/index.js';
export { deepCopy, isPlainObject } from './copy.js';
export { BLUR_KERNEL_SIZES, CHARACTER_SPRITES_SCOPE_PREFIX, CONTAINER_ELEMENT_TYPES, CURRENT_LAYOUT_SCHEMA_VERSION, EASINGS, KEYBOARD_BINDING_KEYS, LAYOUT_ELEMENT_TYPES, LAYOUT_TYPES, MASK_CHANNELS, MASK_COMBINE_MODES, REPOSITORY_COLLECTION_KEYS, REPOSITORY_STATE_KEYS, REVEAL_EFFECTS, RUNTIME_CONDITION_IDS, TAG_SCOPE_KEYS, TEXT_ALIGNS, TRANSITION_TWEEN_PROPERTIES, UPDATE_TWEEN_PROPERTIES, VARIABLE_SCOPES, VARIABLE_TYPES, createEmptyResourceCollections, createEmptyTreeCollection, isStringEnumVariable, normalizeRepositoryState, toEnumOptions, uniqueTrimmedStrings } from './document.js';
export { BASE_CAPABILITIES, CONTAINER_REF_TYPES, DEFAULT_TRANSFORM_VALUES, ELEMENT_TEMPLATES, TEXT_ELEMENT_TYPES, canResizeElementHeight, canResizeElementWidth, createElementFromCreateType, getElementFamily, getElementTypeDefinition, getResizableEdges, getResizeHandles, isImmediatePersistField, supportsHorizontalResize, supportsVerticalResize } from './elementCatalogue.js';
export { applyCommandsToState, createCommandEngine, validateCommand, validateCommandPayload, validateRepositoryState } from './engine.js';
export { COMMAND_ENVELOPE_SCHEMA_VERSION, commandEnvelopeSpec, createCommandEnvelope, deriveProjectFormatVersion, pickEnvelopeFields } from './envelope.js';
export { FILE_BACKED_ITEM_TYPES, getItemFileMimeType, getItemFileSize, syncCollectionFileMetadata, syncItemFileMetadata } from './fileMetadata.js';
export { ID_ALPHABET, createIdGenerator, generateId, generatePrefixedId } from './ids.js';
export { DEFAULT_BLUR_KERNEL_SIZE, getBindingPayload, getPayloadActions, normalizeBindingPayload, normalizeLineActions, snapBlurKernelSize, withPayload } from './lineActions.js';
export { BUILT_IN_PARTICLE_TEXTURES, collectParticleTextureImageIds, getFirstParticleId, getImageOptions, getParticleOptions, getParticleSize, isBuiltInParticleTexture, resolveParticleTextures } from './particleTextures.js';
export { DEFAULT_PROJECT_RESOLUTION, DEFAULT_RESOLUTION_PRESET, RESOLUTION_PRESET_CUSTOM, computeResolutionScale, formatResolutionAspect, formatResolutionLabel, getResolutionPresetFields, requireProjectResolution, rescaleRepositoryToResolution, resolutionFromPresetForm, resolutionPresetOptions, resolveProjectResolution, roundHalfUp, scaleCollectionToResolution, scaleItemToResolution, toPositiveInteger } from './resolution.js';
export { getRuntimeConditionTargets, isRuntimeConditionTarget } from './runtimeConditions.js';
export { normalizeSliderDirection, sanitizeSliderVariableId, switchSliderDirection } from './sliderDirection.js';
export { DEFAULT_SPRITESHEET_FPS, SPRITESHEET_ANIMATION_KEY_SEPARATOR, formatFps, getClipFps, getFirstSpritesheetAnimationKey, getSpritesheetAnimationNames, getSpritesheetAnimationOptions, getSpritesheetAnimationPreview, getSpritesheetSize, makeSpritesheetAnimationKey, normalizeClipFps, parseSpritesheetAnimationKey, toPositiveNumber } from './spritesheetClips.js';
export { countTextStyles, countTextStylesUnder, findFirstTextStyleId } from './textStyleLookup.js';
export { TREE_ROOT_KEY, collectTreeNodeIds, findTreeNode, findTreeParentId, findTreeParentIdOrNull, getTreeSiblings, insertTreeNode, removeTreeNode, resolveInsertIndex, validatePlacement, visitTreeNodes } from './tree.js';
export { buildNestedTreeItems, flattenFolderTree, flattenTreeCollection, isTreeCollection, toTreeCollection } from './treeDisplay.js';
export { VALID, asPayloadResult, createInvariantValidationError, createPayloadValidationError, createPreconditionValidationError, createStateValidationError, failAt, failWith, invariantError, isFailure, payloadError, preconditionError, runValidation, stateError } from './validation.js';
export { validateAnimationRecord, validateMask, validateSpritesheetClips, validateTrack } from './validators/animation.js';
export { validateAllowedKeys, validateAnimationPreview, validateEnumFields, validateExactKeys, validateIdList, validateKeyBindings, validateOptionalIdList, validatePreviewObject, validateScenePosition, validateSpriteGroups, validateTransformPreview, validateTypedValue } from './validators/blocks.js';
export { validateCollection } from './validators/collection.js';
export { parseConditionTarget, validateElement } from './validators/element.js';
export { checkElementReferences } from './validators/elementReferences.js';
export { validateInvariants } from './validators/invariants.js';
export { COLLECTION_SPECS, ITEM_KINDS, validateKindItem } from './validators/items.js';
export { DIALOGUE_CHARACTER_TARGET, SAVE_DATA_AVAILABLE_TARGET, getLayoutConditionTargets, joinConditions, parseVariableTarget, parseVisibilityCondition, splitConditionClauses, toVariableTarget, visibilityConditionToText } from './visibility.js';
