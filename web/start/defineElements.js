// The registry's two groups and the define loop of start-up. Subsystems hand
// in `registryEntries` objects; merged, every group's keys stand in ASCII
// order (upper case before lower case), which is the order of definition.

export const REGISTRY_GROUPS = Object.freeze(['components', 'pages']);

const buildError = (message) => Object.assign(new Error(message), { code: 'registry_build' });

/**
 * Merges subsystems' entries into one registry; a key given twice in a group
 * is a wiring mistake and fails.
 * @param {Array<Record<string, Record<string, object>>>} sources
 * @returns {{ components: Record<string, object>, pages: Record<string, object> }}
 */
export function mergeRegistryEntries(sources) {
  const merged = { components: {}, pages: {} };
  for (const source of sources) {
    for (const group of REGISTRY_GROUPS) {
      for (const [key, entry] of Object.entries(source?.[group] ?? {})) {
        if (Object.hasOwn(merged[group], key)) throw buildError(`[Build] Duplicate registry entry ${group}/${key}.`);
        merged[group][key] = entry;
      }
    }
  }
  const ascii = (a, b) => (a < b ? -1 : a > b ? 1 : 0);
  return Object.fromEntries(REGISTRY_GROUPS.map((group) => [
    group, Object.fromEntries(Object.keys(merged[group]).sort(ascii).map((k) => [k, merged[group][k]])),
  ]));
}

/**
 * Builds and defines every entry, components first, then pages, each group in
 * key order with its own dependencies object. A missing element name stops
 * the loop: the entries after it stay undefined.
 * @param {{ registry: Record<string, Record<string, object>>, depsByGroup: Record<string, object>,
 *   createComponent: (modules: object, deps: object) => CustomElementConstructor,
 *   customElements?: CustomElementRegistry }} o
 * @returns {string[]} the element names defined, in order
 */
export function defineRegistry({ registry, depsByGroup, createComponent, customElements = globalThis.customElements }) {
  const defined = [];
  for (const group of REGISTRY_GROUPS) {
    for (const [key, entry] of Object.entries(registry[group] ?? {})) {
      const name = entry?.schema?.componentName;
      if (!name) throw buildError(`[Build] Missing schema.componentName for ${group}/${key}. Define it in .schema.`);
      const element = createComponent({ ...entry }, depsByGroup[group]);
      customElements.define(name, element);
      defined.push(name);
    }
  }
  return defined;
}

/**
 * The two dependencies objects, each with exactly its keys in order.
 * @param {Record<string, unknown>} services
 */
export function buildDependencies(services) {
  const pick = (keys) => Object.freeze(Object.fromEntries(keys.map((k) => [k, services[k]])));
  const componentDeps = pick(['subject', 'graphicsService', 'appService', 'apiService', 'projectService', 'audioService']);
  const pageDeps = pick(['subject', 'graphicsService', 'appService', 'apiService', 'projectService', 'updaterService', 'dialogueQueueService']);
  return { componentDeps, pageDeps, depsByGroup: Object.freeze({ components: componentDeps, pages: pageDeps }) };
}
