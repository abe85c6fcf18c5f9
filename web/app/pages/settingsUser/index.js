// qmw-settings-user: the user settings placeholder.
import view from './settingsUser.view.yaml';

export const schema = { componentName: 'qmw-settings-user' };
export { view };
export const handlers = Object.freeze({});
