// The scene document editor: the raw element (defined at script load when
// its name is free) and the function start-up calls to make sure of it.
import { defineSceneDocumentEditor } from './element.js';

export { defineSceneDocumentEditor, SceneDocumentEditorElement, ELEMENT_NAME } from './element.js';

if (typeof customElements !== 'undefined') defineSceneDocumentEditor();
