// qmw-web-server: serves a folder (typically an unpacked release) over a
// local web server; lists, starts, restarts, stops and copies the URL.
import view from './webServer.view.yaml';
import { webServerStore } from './webServerStore.js';
import { handlers } from './webServerHandlers.js';

export const schema = { componentName: 'qmw-web-server' };
export const store = webServerStore;
export { view, handlers };
