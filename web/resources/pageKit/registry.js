// Registry entries of the shared resource-page machinery. It defines no
// element of its own: pages build their store and handlers from its factories.
export const registryEntries = Object.freeze({ components: Object.freeze({}), pages: Object.freeze({}) });
