// The editor shell's public names: host adapters, the key-value store, the
// router and action bus, and the shared helpers.
export * from '../host/bridge.js';
export * from '../host/index.js';
export * from './routing/index.js';
export * from './helpers/index.js';
export * from './services/index.js';
