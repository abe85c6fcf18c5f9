// The editor's graphics service and the pieces of it that tests and pages use.
export { createGraphicsService } from './graphicsService.js';
export { assetKindOf, decodeDataUrl, rewriteAssetUrl } from './assetEntries.js';
export { dialogueSpriteProbe } from './dialogueProbe.js';
