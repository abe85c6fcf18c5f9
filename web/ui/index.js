// Entry of the library bundle (the classic script that assigns `tesselune`):
// defines the primitives, then every composite of the registry with the
// library's own copy of the component framework. Composites get `globalUI`
// (a manager of the page's global UI element) and the answer channel as
// their dependencies.
import { createComponent } from '../framework/index.js';
import { PRIMITIVES, TslnSvg } from './primitives/index.js';
import { OWN_ICONS } from './primitives/ownIcons.js';
import { registry } from './registry.js';
import { createEventChannel, createGlobalUIManager } from './globalUI/manager.js';

for (const [name, markup] of Object.entries(OWN_ICONS)) if (!Object.hasOwn(TslnSvg.icons, name)) TslnSvg.addIcon(name, markup);

for (const [tag, cls] of Object.entries(PRIMITIVES)) if (!customElements.get(tag)) customElements.define(tag, cls);

// One answer channel for all composites (the global UI element answers over
// it), and one manager of the page's global UI element for the composites'
// own dialogs and toasts; the element is looked up when the manager is used.
const channel = createEventChannel();
const pageGlobalUI = {
  get transformedHandlers() {
    return document.querySelector('tsln-global-ui')?.transformedHandlers;
  },
};
const deps = { globalUI: createGlobalUIManager(pageGlobalUI), once: channel.once, emit: channel.emit };
for (const entry of registry) {
  const tag = entry.schema.componentName;
  if (!customElements.get(tag)) customElements.define(tag, createComponent(entry, deps));
}
