// The services folder defines no elements; start-up builds its services
// directly (see index.js), so both registry groups stay empty.
export const registryEntries = Object.freeze({ components: Object.freeze({}), pages: Object.freeze({}) });
