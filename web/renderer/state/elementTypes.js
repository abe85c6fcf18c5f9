// The element types a render state may hold, in the order the wrong-type
// message lists them, and which of them accept shader filters or a blur.

export const ELEMENT_TYPES = Object.freeze([
  'rect', 'text', 'input', 'container', 'sprite', 'text-revealing', 'slider', 'particles',
  'spritesheet-animation', 'video',
]);

export const FILTER_ELEMENT_TYPES = Object.freeze([
  'rect', 'text', 'container', 'sprite', 'spritesheet-animation', 'video',
]);

export const BLUR_ELEMENT_TYPES = Object.freeze(['sprite', 'video', 'container', 'spritesheet-animation']);

/** Types that measure their own size when the state leaves it out. */
export const COMPUTED_SIZE_TYPES = Object.freeze(['container', 'text', 'text-revealing']);
