// Bringing files into a project: the file service and its helpers.
export { createFileService, INVALID_FONT_PARAMETERS, sha256Hex } from './fileService.js';
export { cssFamilyString, displayNameOf, fontNameOf } from './names.js';
export { fontFaceFamily } from './fontFamily.js';
