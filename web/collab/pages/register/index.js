// qmw-register: marks the stored account record as registered, locally (no
// account service call). No route leads here in this version.
import view from './register.view.yaml';
import { registerStore } from './registerStore.js';

export const schema = { componentName: 'qmw-register' };
export { view };
export const store = registerStore;
export { handlers } from './handlers.js';
