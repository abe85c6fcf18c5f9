// Render-state format, validation and animation descriptors: the renderer's
// pure half, free of the display library so that it runs anywhere.

export { roundHalfUp } from './round.js';
export { ELEMENT_TYPES, FILTER_ELEMENT_TYPES, BLUR_ELEMENT_TYPES, COMPUTED_SIZE_TYPES } from './elementTypes.js';
export { checkEnvelope } from './envelope.js';
export { parseCommonAttributes, validateCommonAttributes, placeElement } from './commonAttributes.js';
export { parseRenderState, parseElement, findParser } from './parseState.js';
export { createEventPayload } from './eventPayload.js';
export { EASINGS, getEasing, isEasingName } from './easings.js';
export { createTimeline, sampleTimeline, timelinesDuration } from './timeline.js';
export {
  validateAnimations, animationSignature, UPDATE_TWEEN_PROPERTIES, TRANSITION_TWEEN_PROPERTIES, COMPOSITOR_TWEEN_PROPERTIES,
} from './animations.js';
export { validateKeyframeAnimation, validateUpdatePropertyAnimation } from './keyframes.js';
export { validateMask, defaultMaskProgress, MASK_CHANNELS } from './mask.js';
export { validateBlur, BLUR_KERNEL_SIZES, BLUR_DEFAULTS } from './blur.js';
export {
  validateShader, validateFilters, uniformSymbol, textureSymbol, RESERVED_SHADER_SYMBOLS, SHADER_NAME_PATTERN,
} from './shader.js';
export { validateAudioState } from './audio.js';
export { INVALID_RENDER_STATE } from './shape.js';
