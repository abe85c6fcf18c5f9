// qmw-authenticate: sign-in by e-mail one-time code and, for a new user, the
// registration that completes it. The tokens of the result go to the
// credential storage through the auth helpers, never to the configuration.
import view from './authenticate.view.yaml';
import { authenticateStore } from './authenticateStore.js';

export const schema = { componentName: 'qmw-authenticate' };
export { view };
export const store = authenticateStore;
export { handlers } from './handlers.js';
