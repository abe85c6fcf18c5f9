// The renderer module as the editor's plug-in loader and the player see it.
// Only renderer code lives in this folder: the player bundles it as is.

import createQuillGraphics from './app/createQuillGraphics.js';

export default createQuillGraphics;
export { createElementPlugin, createAnimationPlugin, createAudioPlugin, tweenPlugin } from './core/plugins.js';
export { createAssetBufferManager } from './core/assetBufferManager.js';
export { AudioAsset } from './app/audioAsset.js';
export { renderElements } from './core/renderElements.js';
export { rectPlugin } from './elements/rectPlugin.js';
export { spritePlugin } from './elements/spritePlugin.js';
export { videoPlugin } from './elements/videoPlugin.js';
export { containerPlugin } from './elements/containerPlugin.js';
export { textPlugin } from './elements/textPlugin.js';
export { textRevealingPlugin } from './elements/textRevealingPlugin.js';
export { Application, Assets } from 'pixi.js';
export { spritesheetAnimationPlugin, spritesheetAnimationPlugin as animatedSpritePlugin } from './elements/spritesheetAnimationPlugin.js';
export { sliderPlugin } from './elements/sliderPlugin.js';
export { inputPlugin } from './elements/inputPlugin.js';
export { particlesPlugin } from './elements/particlesPlugin.js';
export { createAudioStage, sharedAudioContext } from './audio/audioStage.js';
export { renderAudio, soundPlugin } from './audio/renderAudio.js';
