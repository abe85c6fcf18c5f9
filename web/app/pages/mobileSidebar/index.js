// qmw-mobile-sidebar (touch layout): the sections of one tab of the tab bar;
// the scene map tab lists the project's scenes and follows their changes.
import view from './mobileSidebar.view.yaml';
import { mobileEntryPayload, mobileSelectedKey, mobileSidebarSections } from '../shellTables.js';

export const schema = {
  componentName: 'qmw-mobile-sidebar',
  propsSchema: {
    type: 'object',
    properties: { variant: { type: 'string' }, w: { type: 'string', default: 'f' }, h: { type: 'string', default: 'f' } },
  },
};
export { view };

const entriesOf = (variant, scenes) => mobileSidebarSections(variant, scenes).flatMap((s) => s.items);

export const store = Object.freeze({
  createInitialState: () => ({ scenes: [], path: '', query: {} }),
  selectViewData: ({ state, props }) => {
    const selected = mobileSelectedKey(state.path, state.query);
    let index = 0;
    return {
      w: props.w ?? 'f',
      h: props.h ?? 'f',
      sections: mobileSidebarSections(props.variant, state.scenes).map((section) => ({
        label: section.label,
        items: section.items.map((e) => ({ ...e, index: String(index++), bg: e.key === selected ? 'ac' : 'bg' })),
      })),
    };
  },
  setScenes: ({ state }, { scenes }) => { state.scenes = scenes; },
  setLocation: ({ state }, { path, query }) => {
    state.path = path;
    state.query = query;
  },
});

/** Scenes in story order with their names, from the repository state. */
function scenesOf(repositoryState) {
  const items = repositoryState?.scenes?.items ?? {};
  const order = Array.isArray(repositoryState?.scenes?.tree) ? repositoryState.scenes.tree.map((n) => n?.id ?? n) : Object.keys(items);
  return order.filter((id) => items[id] && items[id].type !== 'folder').map((id) => ({ id, name: items[id].name ?? '' }));
}

function handleBeforeMount(deps) {
  const { appService, projectService, store: s, render } = deps;
  s.setLocation({ path: appService.getPath(), query: appService.getPayload() });
  const bus = deps.subject.subscribe(({ action }) => {
    if (action !== 'redirect') return;
    s.setLocation({ path: appService.getPath(), query: appService.getPayload() });
    render();
  });
  let stopScenes = () => {};
  if (deps.props.variant === 'scene-map' && typeof projectService?.subscribeProjectState === 'function') {
    Promise.resolve(projectService.subscribeProjectState((state) => {
      s.setScenes({ scenes: scenesOf(state) });
      render();
    })).then((stop) => { if (typeof stop === 'function') stopScenes = stop; }, (err) => console.error('Failed to follow the scenes:', err));
  }
  return () => {
    bus.unsubscribe();
    stopScenes();
  };
}

function handleEntryClick(deps, { _event }) {
  const entry = entriesOf(deps.props.variant, deps.store.getState().scenes)[Number(_event?.currentTarget?.dataset?.index)];
  if (!entry) return;
  deps.subject.dispatch('redirect', { path: entry.path, payload: mobileEntryPayload(entry, deps.appService.getPayload()) });
}

export const handlers = Object.freeze({ handleBeforeMount, handleEntryClick });
