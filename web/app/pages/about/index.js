// qmw-about: the version, the update check and the community links.
import view from './about.view.yaml';
import { COMMUNITY_LINKS } from '../../../host/openerLinks.js';

export const schema = { componentName: 'qmw-about' };
export { view };

export const store = Object.freeze({
  createInitialState: () => ({ version: '', platform: 'hostkit' }),
  selectViewData: ({ state }) => ({
    versionText: `Quillmere Ziroruv ${state.version}`,
    showUpdateCheck: state.platform !== 'web',
    links: COMMUNITY_LINKS,
  }),
  setAppInfo: ({ state }, { version, platform }) => {
    state.version = version ?? '';
    state.platform = platform ?? 'hostkit';
  },
});

function handleBeforeMount(deps) {
  deps.store.setAppInfo({ version: deps.appService.getAppVersion?.(), platform: deps.appService.getPlatform?.() });
}

async function handleCheckForUpdatesClick(deps) {
  try {
    await deps.updaterService.checkForUpdates(false);
  } catch (err) {
    console.error('Failed to check for updates:', err);
  }
}

function handleCommunityLinkClick(deps, { _event }) {
  const id = _event?.currentTarget?.dataset?.linkId;
  const link = COMMUNITY_LINKS.find((l) => l.id === id);
  if (!link) return;
  Promise.resolve(deps.appService.openUrl(link.url)).catch((err) => console.error('Failed to open link:', err));
}

export const handlers = Object.freeze({ handleBeforeMount, handleCheckForUpdatesClick, handleCommunityLinkClick });
