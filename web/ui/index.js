// Entry of the library bundle (the classic script that assigns `tesselune`):
// defines the primitives, then every composite of the registry with the
// library's own copy of the component framework. Composites get `globalUI`
// as their only dependency.
import { createComponent } from '../framework/index.js';
import { PRIMITIVES, TslnSvg } from './primitives/index.js';
import { OWN_ICONS } from './primitives/ownIcons.js';
import { registry } from './registry.js';

for (const [name, markup] of Object.entries(OWN_ICONS)) if (!Object.hasOwn(TslnSvg.icons, name)) TslnSvg.addIcon(name, markup);

for (const [tag, cls] of Object.entries(PRIMITIVES)) if (!customElements.get(tag)) customElements.define(tag, cls);

// The global UI manager joins with the global UI element; until then composites see none.
const deps = { globalUI: null };
for (const entry of registry) {
  const tag = entry.schema.componentName;
  if (!customElements.get(tag)) customElements.define(tag, createComponent(entry, deps));
}
