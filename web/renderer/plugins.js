// The renderer's plug-in set as the editor's previews and the player hand it
// to the renderer: taken from the renderer module's exports, which is loaded
// on first use so pages that never draw do not pay for PixiJS.

const ELEMENT_PLUGINS = [
  'textPlugin', 'rectPlugin', 'spritePlugin', 'sliderPlugin', 'containerPlugin', 'textRevealingPlugin', 'videoPlugin',
  'particlesPlugin', 'spritesheetAnimationPlugin',
];
const ANIMATION_PLUGINS = ['tweenPlugin'];
const AUDIO_PLUGINS = ['soundPlugin'];

let rendererModule = null;

/** The renderer module, imported once. */
export function loadRendererModule() {
  rendererModule ??= import('./index.js').catch((error) => {
    rendererModule = null;
    throw error;
  });
  return rendererModule;
}

const pick = (module, names) => names.map((name) => module?.[name]).filter((plugin) => plugin !== undefined && plugin !== null);

/**
 * The plug-in set of a renderer module's exports; missing exports are left out
 * (the text input plug-in is never part of it).
 * @param {Record<string, unknown>} module
 * @returns {{elements: object[], animations: object[], audio: object[]}}
 */
export function graphicsPluginsOf(module) {
  return {
    elements: pick(module, ELEMENT_PLUGINS),
    animations: pick(module, ANIMATION_PLUGINS),
    audio: pick(module, AUDIO_PLUGINS),
  };
}

/** @returns {Promise<{elements: object[], animations: object[], audio: object[]}>} */
export async function loadGraphicsPlugins() {
  return graphicsPluginsOf(await loadRendererModule());
}
