// The scene editor page's modules, as the registry and fixture pages take them.
import view from './sceneEditorLexical.view.yaml';
import * as store from './sceneEditor.store.js';
import * as handlerModule from './sceneEditor.handlers.js';

export const schema = Object.freeze({
  componentName: 'qmw-scene-editor-lexical',
  description: 'Scene editor: section tabs, the document editor, the live preview and the State panel',
});

const handlerNames = Object.keys(handlerModule).filter((name) => name.startsWith('handle'));
export const handlers = Object.freeze(Object.fromEntries(handlerNames.map((name) => [name, handlerModule[name]])));

export { view, store };
export const sceneEditorLexical = Object.freeze({ schema, view, store, handlers });
