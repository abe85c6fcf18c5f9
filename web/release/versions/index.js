// qmw-versions: the project's release versions, newest first; creates,
// renames and deletes them and exports one as a distribution ZIP.
import view from './versions.view.yaml';
import { versionsStore } from './versionsStore.js';
import { handlers } from './versionsHandlers.js';

export const schema = { componentName: 'qmw-versions' };
export const store = versionsStore;
export { view, handlers };
