// The app page's store and view data: the route state, the loading text and
// the shell's layout (sidebar or the touch tab bar, content size, help button).
import { loadingPercent } from '../routing/progress.js';
import { selectCurrentRoutePattern } from '../routing/routes.js';
import { refIdPart } from '../../framework/component/refs.js';
import { MOBILE_TAB_BAR_ITEMS } from './shellTables.js';

const MOBILE_TABS = Object.freeze(MOBILE_TAB_BAR_ITEMS.map((tab) => Object.freeze({ ...tab, refId: refIdPart(tab.id) })));

export const SIDEBAR_WIDTH_PX = 64;
export const TAB_BAR_HEIGHT_PX = 64;
const SAFE_BOTTOM = 'env(safe-area-inset-bottom, 0px)';

export const createAppState = () => ({
  currentRoute: '/projects',
  isTouchMode: false,
  isMobileSheetOpen: false,
  mobileSheetVariant: undefined,
  isRepositoryLoading: false,
  repositoryLoadingCurrent: 0,
  repositoryLoadingTotal: 0,
});

/** Whether a uiConfig asks for the touch layout. */
export const isTouchConfig = (uiConfig) => uiConfig?.id === 'touch' || uiConfig?.inputMode === 'touch';

export function repositoryLoadingStatusText(state) {
  if (!state.isRepositoryLoading) return '';
  const total = state.repositoryLoadingTotal;
  if (!(total > 0)) return 'Loading project...';
  return `Loading project... ${loadingPercent({ current: state.repositoryLoadingCurrent, total })}%`;
}

/** @param {{ state: ReturnType<typeof createAppState> }} ctx */
export function selectAppViewData({ state }) {
  const match = selectCurrentRoutePattern(state.currentRoute);
  const pattern = match?.pattern;
  const projectPage = pattern !== '/projects' && pattern !== '/authenticate';
  const showSidebar = projectPage && !state.isTouchMode;
  const showMobileTabBar = projectPage && state.isTouchMode;
  const contentWidth = showSidebar ? `calc(100vw - ${SIDEBAR_WIDTH_PX}px)` : '100vw';
  const contentHeight = showMobileTabBar ? `calc(100vh - ${TAB_BAR_HEIGHT_PX}px - ${SAFE_BOTTOM})` : '100%';
  const helpButtonBottom = showMobileTabBar ? `calc(88px + ${SAFE_BOTTOM})` : '24px';
  return {
    ...state,
    currentRoutePattern: pattern,
    currentPageElement: match?.element ?? '',
    showSidebar,
    showMobileTabBar,
    mobileTabBarItems: MOBILE_TABS,
    appShellDirection: showMobileTabBar ? 'v' : 'h',
    contentWidth,
    contentHeight,
    helpButtonBottom,
    contentStyle: `width: ${contentWidth}; height: ${contentHeight}`,
    helpButtonStyle: `bottom: ${helpButtonBottom}`,
    repositoryLoadingStatusText: repositoryLoadingStatusText(state),
  };
}

/** Store actions of the app page. */
export const appStoreActions = {
  setCurrentRoute: ({ state }, { route }) => { state.currentRoute = route; },
  setTouchMode: ({ state }, { on }) => { state.isTouchMode = Boolean(on); },
  setRepositoryLoading: ({ state }, { on }) => {
    state.isRepositoryLoading = Boolean(on);
    state.repositoryLoadingCurrent = 0;
    state.repositoryLoadingTotal = 0;
  },
  // The route request handler has already applied the update rules.
  setRepositoryLoadingProgress: ({ state }, { current, total }) => {
    state.repositoryLoadingCurrent = current;
    state.repositoryLoadingTotal = total;
  },
  openMobileSheet: ({ state }, { variant }) => {
    state.isMobileSheetOpen = true;
    state.mobileSheetVariant = variant;
  },
  closeMobileSheet: ({ state }) => { state.isMobileSheetOpen = false; },
};

/**
 * The route request handler's view of the app page's store: its patches
 * become the store's actions.
 * @param {{ getState(): any } & Record<string, Function>} store
 */
export function routeStateAdapter(store) {
  return {
    getState: () => {
      const s = store.getState();
      return { ...s, isLoading: s.isRepositoryLoading, progress: { current: s.repositoryLoadingCurrent, total: s.repositoryLoadingTotal } };
    },
    setState: (patch) => {
      if ('currentRoute' in patch) store.setCurrentRoute({ route: patch.currentRoute });
      if (patch.isMobileSheetOpen === false) store.closeMobileSheet();
      if ('isLoading' in patch) store.setRepositoryLoading({ on: patch.isLoading });
      if (patch.progress) store.setRepositoryLoadingProgress(patch.progress);
    },
  };
}
