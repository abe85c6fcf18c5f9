// The shell's own pages and components: the app page, the sidebar, the
// category list, the projects list with its create dialog, the project page
// and the settings pages.
import * as app from './app/index.js';
import * as sidebar from './sidebar/index.js';
import * as resourceTypes from './resourceTypes/index.js';
import * as projects from './projects/index.js';
import * as projectCreateDialog from './projectCreateDialog/index.js';
import * as project from './project/index.js';
import * as about from './about/index.js';
import * as settingsUser from './settingsUser/index.js';

const modules = ({ schema, view, store, handlers, methods, constants }) => Object.fromEntries(
  Object.entries({ schema, view, store, handlers, methods, constants }).filter(([, v]) => v !== undefined),
);

export const registryEntries = {
  components: {
    projectCreateDialog: modules(projectCreateDialog),
  },
  pages: {
    about: modules(about),
    app: modules(app),
    project: modules(project),
    projects: modules(projects),
    resourceTypes: modules(resourceTypes),
    settingsUser: modules(settingsUser),
    sidebar: modules(sidebar),
  },
};
