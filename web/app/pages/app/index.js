// qmw-app: the document's root page. It owns the route state, shows the page
// of the current route (or the project loading text), the sidebar on project
// pages and the help button, and is the only subscriber that turns bus
// navigation into pages.
import view from './app.view.yaml';
import { createRouteRequestHandler } from '../../routing/routeRequestHandler.js';
import { createNavigationKeyHandler } from '../../routing/navigationKeys.js';
import { selectCurrentRoutePattern } from '../../routing/routes.js';
import { getProjectOpenErrorMessage, isProjectCompatibilityError } from '../../../project/metadata/compatibility.js';
import { getRouteDocsUrl } from '../../../host/openerLinks.js';
import { appStoreActions, createAppState, isTouchConfig, routeStateAdapter, selectAppViewData } from '../appViewData.js';

export const schema = { componentName: 'qmw-app' };
export { view };

export const store = Object.freeze({
  createInitialState: createAppState,
  selectViewData: selectAppViewData,
  ...appStoreActions,
});

/** The window opens "/index.html": the app page takes it, like "/", as the projects list. */
export function initialRouteRequest(path, payload) {
  if (path === '/' || path === '/index.html' || path === '') return { path: '/projects', shouldUpdateHistory: true };
  return { path, payload, shouldUpdateHistory: false };
}

function handleBeforeMount(deps) {
  const { subject, appService, projectService, store: appStore, render } = deps;
  appStore.setTouchMode({ on: isTouchConfig(deps.uiConfig) });
  const routes = createRouteRequestHandler({
    projectService,
    appService,
    store: routeStateAdapter(appStore),
    render,
    isCompatibilityError: isProjectCompatibilityError,
    openErrorMessage: getProjectOpenErrorMessage,
  });
  const subscription = subject.subscribe((message) => routes.handleMessage(message));
  const onKey = createNavigationKeyHandler({ appService });
  window.addEventListener('keydown', onKey);
  const { path, payload, shouldUpdateHistory } = initialRouteRequest(appService.getPath(), appService.getPayload());
  subject.dispatch('app.route.request', { path, payload, shouldUpdateHistory });
  return () => {
    subscription.unsubscribe();
    window.removeEventListener('keydown', onKey);
  };
}

function handleAfterMount(deps) {
  try {
    deps.updaterService?.startAutomaticChecks?.();
  } catch (err) {
    console.error('Failed to start update checks:', err);
  }
}

function handleHelpFloatingButtonClick(deps) {
  const { currentRoute } = deps.store.getState();
  const pattern = selectCurrentRoutePattern(currentRoute)?.pattern;
  Promise.resolve(deps.appService.openUrl(getRouteDocsUrl(pattern))).catch((err) => console.error('Failed to open the help page:', err));
}

function handleMobileTabClick(deps, { _event }) {
  const variant = _event?.currentTarget?.dataset?.tabId;
  if (!variant) return;
  deps.store.openMobileSheet({ variant });
  deps.render();
}

function handleMobileSheetClose(deps) {
  deps.store.closeMobileSheet();
  deps.render();
}

export const handlers = Object.freeze({
  handleBeforeMount, handleAfterMount, handleHelpFloatingButtonClick, handleMobileTabClick, handleMobileSheetClose,
});
