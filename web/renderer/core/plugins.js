// Factories of the three plug-in records the renderer accepts. They return
// exactly the fields given: the record is the contract, nothing is added.

/**
 * `shouldUpdateUnchanged` asks for an update of an element that did not
 * change; `mayUpdateUnchanged(element, elementPlugins)`, when given, tells
 * from the element alone whether that question can ever be answered yes, so
 * that unchanged elements for which it cannot are not asked at all.
 * @param {{type: string, add: Function, update: Function, delete: Function, parse: Function, shouldUpdateUnchanged?: Function, mayUpdateUnchanged?: Function}} plugin
 */
export const createElementPlugin = (plugin) => ({ ...plugin });

/** @param {{type: string}} plugin */
export const createAnimationPlugin = (plugin) => ({ ...plugin });

/** @param {{type: string, add: Function, update: Function, delete: Function}} plugin */
export const createAudioPlugin = (plugin) => ({ ...plugin });

/** The built-in animation plug-in; tweens themselves run on the animation bus. */
export const tweenPlugin = createAnimationPlugin({ type: 'tween' });

/** Parser list {type, parse} of every element plug-in that has a parser. */
export function parserPluginsOf(elementPlugins) {
  return (elementPlugins ?? []).filter((p) => typeof p.parse === 'function').map((p) => ({ type: p.type, parse: p.parse }));
}
