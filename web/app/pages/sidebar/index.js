// qmw-sidebar: the narrow icon column of project pages. Its selection follows
// every "redirect" on the bus; its header shows the open project's icon and
// is re-read on "project-image-update".
import view from './sidebar.view.yaml';
import { SIDEBAR_HEADER, selectSidebarItemId, sidebarItemsForView } from '../shellTables.js';

export const schema = { componentName: 'qmw-sidebar' };
export { view };

const ITEMS = sidebarItemsForView();

export const store = Object.freeze({
  createInitialState: () => ({ path: '', headerImageSrc: SIDEBAR_HEADER.image.src }),
  selectViewData: ({ state }) => ({
    header: { ...SIDEBAR_HEADER, testId: 'sidebar-header', image: { ...SIDEBAR_HEADER.image, src: state.headerImageSrc } },
    items: ITEMS,
    selectedItemId: selectSidebarItemId(state.path),
  }),
  setPath: ({ state }, { path }) => { state.path = path; },
  setHeaderImage: ({ state }, { src }) => { state.headerImageSrc = src; },
});

/** Re-reads the current project entry; an entry without an icon leaves the image as it is. */
async function refreshHeaderImage(deps) {
  try {
    const entry = await deps.appService.refreshCurrentProjectEntry();
    if (entry?.iconUrl) {
      deps.store.setHeaderImage({ src: entry.iconUrl });
      deps.render();
    }
  } catch (err) {
    console.error('Failed to refresh the project entry:', err);
  }
}

function handleBeforeMount(deps) {
  deps.store.setPath({ path: deps.appService.getPath() });
  const subscription = deps.subject.subscribe(({ action }) => {
    if (action === 'redirect') {
      deps.store.setPath({ path: deps.appService.getPath() });
      deps.render();
    } else if (action === 'project-image-update') {
      refreshHeaderImage(deps);
    }
  });
  return () => subscription.unsubscribe();
}

function handleAfterMount(deps) {
  refreshHeaderImage(deps);
}

function redirect(deps, path) {
  deps.subject.dispatch('redirect', { path, payload: deps.appService.getPayload() });
}

function handleItemClick(deps, { _event }) {
  const path = _event?.detail?.item?.id;
  if (typeof path === 'string' && path !== '') redirect(deps, path);
}

function handleHeaderClick(deps) {
  redirect(deps, '/project');
}

export const handlers = Object.freeze({ handleBeforeMount, handleAfterMount, handleItemClick, handleHeaderClick });
