// The shell's own pages and components: the app page, the sidebar, the
// category list, the projects list with its create dialog, the project page,
// the settings pages, the resources hub and the touch layout's pieces.
import * as app from './app/index.js';
import * as sidebar from './sidebar/index.js';
import * as resourceTypes from './resourceTypes/index.js';
import * as projects from './projects/index.js';
import * as projectCreateDialog from './projectCreateDialog/index.js';
import * as project from './project/index.js';
import * as about from './about/index.js';
import * as settingsUser from './settingsUser/index.js';
import * as appearance from './appearance/index.js';
import * as resources from './resources/index.js';
import * as mobileSheet from './mobileSheet/index.js';
import * as mobileSidebar from './mobileSidebar/index.js';
import * as mobileKeyboardToolbar from './mobileKeyboardToolbar/index.js';
import * as imagesMobileResourceTypes from './imagesMobileResourceTypes/index.js';

const modules = ({ schema, view, store, handlers, methods, constants }) => Object.fromEntries(
  Object.entries({ schema, view, store, handlers, methods, constants }).filter(([, v]) => v !== undefined),
);

export const registryEntries = {
  components: {
    imagesMobileResourceTypes: modules(imagesMobileResourceTypes),
    mobileKeyboardToolbar: modules(mobileKeyboardToolbar),
    mobileSheet: modules(mobileSheet),
    mobileSidebar: modules(mobileSidebar),
    projectCreateDialog: modules(projectCreateDialog),
  },
  pages: {
    about: modules(about),
    app: modules(app),
    appearance: modules(appearance),
    project: modules(project),
    projects: modules(projects),
    resources: modules(resources),
    resourceTypes: modules(resourceTypes),
    settingsUser: modules(settingsUser),
    sidebar: modules(sidebar),
  },
};
