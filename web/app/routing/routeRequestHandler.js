// The app page's route requests: the only place where a path becomes a page.
// Every request takes a number; after each await only the latest request goes
// on, so overlapping navigations end on the last one asked for. A release of
// the previous project's runtime always runs to its end.
import { isProjectPath, resolveRouteAlias } from './routes.js';
import { applyLoadingProgress } from './progress.js';

/** The initial route state of the app page's store. */
export const createRouteState = () => ({ currentRoute: '/projects', isLoading: false, progress: { current: 0, total: 0 }, isMobileSheetOpen: false });

/**
 * @param {{ projectService: any, appService: any,
 *   store: { getState(): any, setState(patch: object): void }, render: () => void,
 *   isCompatibilityError?: (e: any) => boolean, openErrorMessage?: (e: any) => string,
 *   logError?: (...a: any[]) => void }} deps
 */
export function createRouteRequestHandler({ projectService, appService, store, render, isCompatibilityError, openErrorMessage, logError = console.error }) {
  const isIncompatible = isCompatibilityError ?? projectService.isProjectCompatibilityError ?? (() => false);
  const messageOf = openErrorMessage ?? projectService.getProjectOpenErrorMessage ?? ((e) => String(e?.message ?? e));
  let latest = 0;

  async function handleRouteRequest({ path, payload, shouldUpdateHistory = false }) {
    const id = ++latest;
    const current = () => id === latest;
    const query = payload !== null && typeof payload === 'object' ? payload : undefined;
    const target = resolveRouteAlias(path);

    if (shouldUpdateHistory) appService.redirect(target, query);
    else if (target !== path) appService.replace(target, query);

    const projectId = appService.getCurrentProjectId() ?? '';
    const isProjectRequest = isProjectPath(target) && projectId !== '';
    const loadedId = projectService.getEnsuredProjectId();
    const releaseDue = Boolean(loadedId) && (!isProjectRequest || loadedId !== projectId);

    store.setState({
      currentRoute: target,
      isMobileSheetOpen: false,
      isLoading: isProjectRequest && projectId !== loadedId,
    });
    render();

    // the page just left has forced its draft write; the runtime goes only after it
    if (releaseDue) {
      await appService.waitForProjectWrites?.();
      await projectService.releaseProjectRuntime(loadedId);
    }

    if (!isProjectRequest) {
      if (!current()) return;
      Promise.resolve()
        .then(() => appService.refreshCurrentProjectEntry())
        .catch((err) => logError('Failed to refresh the project entry:', err));
      store.setState({ isLoading: false });
      render();
      return;
    }

    const progressUpdate = (update) => {
      if (!current()) return;
      store.setState({ progress: applyLoadingProgress(store.getState().progress, update) });
      render();
    };
    try {
      if (!current()) return;
      await appService.refreshCurrentProjectEntry();
      if (!current()) return;
      await projectService.ensureRepository({
        onLoadStage: (stage) => {
          if (!current() || typeof stage?.label !== 'string' || stage.label === '') return;
          store.setState({ progress: { current: 0, total: 0 } });
          render();
        },
        onEventLoadProgress: ({ current: c, total } = {}) => progressUpdate({ current: c, total }),
        onHydrationProgress: ({ current: c, total } = {}) => progressUpdate({ current: c, total }),
      });
      if (!current()) return;
      store.setState({ isLoading: false });
      render();
      // Saved changes the open had to leave out are told once.
      const notice = await projectService.takeOpenNotice?.(projectId);
      if (notice && current()) appService.showAlert({ message: notice });
    } catch (err) {
      if (!current()) return;
      store.setState({ isLoading: false });
      const message = messageOf(err);
      if (isIncompatible(err)) await appService.showAlert({ title: 'Incompatible Project', message, status: 'error' });
      else appService.showAlert({ message });
      appService.redirect('/projects');
      store.setState({ currentRoute: '/projects' });
      render();
    }
  }

  /** Turns a bus message into a request; other actions are ignored. */
  function handleMessage(message) {
    const { action, payload = {} } = message ?? {};
    let request;
    if (action === 'redirect') request = { path: payload.path, payload: payload.payload, shouldUpdateHistory: true };
    else if (action === 'app.route.request') request = { path: payload.path, payload: payload.payload, shouldUpdateHistory: payload.shouldUpdateHistory ?? false };
    else return undefined;
    return handleRouteRequest(request).catch((err) => logError('Failed to navigate:', err));
  }

  return { handleRouteRequest, handleMessage };
}
