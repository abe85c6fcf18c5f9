// Component framework: component factory, store and method binding, the view
// format and the Mortise language, as one import for pages and components.

export { createComponent, validateSchema, derivePropKeys, getPatch } from './component/createComponent.js';
export { bindStore, bindMethods, mergeConstants, createPropsView, createTransformedHandlers } from './component/modules.js';
export { buildElementClass, defaultSteps, readPropAttribute, REACTIVE_VALUES, NATIVE_HOST_STYLE, ELEMENT_FIELDS } from './component/element.js';
export { parseRefKeys, matchRef, refIdPart } from './component/refs.js';
export { submitOnce, setSubmitting } from './component/submitOnce.js';
export { detailOf } from './component/payloadDetail.js';
export { parseView, flattenView } from './view/parseView.js';
export { createVirtualDom } from './view/virtualDom.js';
export { parseElementAttributes, parseElementLine, isSafeUrl } from './view/elementLine.js';
export { normalizePropBindings } from './view/propBindings.js';
export { stylesToCssText } from './view/styles.js';
export { camelCase, kebabCase } from './names.js';
export * from './mortise/index.js';
