// Addresses the editor hands to the system browser: the documentation base,
// the help page of every route and of every line action kind, and the
// community links of the about page. Every address here is one the host's
// opener accepts (config/capabilities.json).

export const DOCS_BASE_URL = 'https://quillmere.app/docs';

const SETTINGS_DOCS = '/page-index/#settings';

/** Route pattern (no trailing "/") -> documentation path. */
export const ROUTE_DOCS_PATHS = Object.freeze({
  '/project': '/projects/',
  '/projects': '/projects/',
  '/project/images': '/images/',
  '/project/spritesheets': '/spritesheets/',
  '/project/characters': '/characters/',
  '/project/character-sprites': '/characters/#character-sprites',
  '/project/sounds': '/sounds/',
  '/project/transforms': '/transforms/',
  '/project/animations': '/animations/',
  '/project/animation-editor': '/animations/#animation-editor-page',
  '/project/particles': '/particles/',
  '/project/videos': '/videos/',
  '/project/colors': '/colors/',
  '/project/text-styles': '/text-styles/',
  '/project/controls': '/controls/',
  '/project/variables': '/variables/',
  '/project/scenes': '/scene-map/',
  '/project/scene-editor': '/scene-editor/',
  '/project/fonts': '/fonts/',
  '/project/layouts': '/layouts/',
  '/project/layout-editor': '/layouts/#layout-editor',
  '/project/releases': '/versions/',
  '/project/releases/versions': '/versions/',
  '/project/releases/web-server': '/web-server/',
  '/project/about': SETTINGS_DOCS,
  '/project/appearance': SETTINGS_DOCS,
  '/project/user': SETTINGS_DOCS,
});

const KINDS_BY_PATH = {
  '/scene-editor/': ['actions'],
  '/page-index/': ['hidden'],
  '/line-actions/dialogue/': ['dialogue', 'toggleDialogueUI', 'setDialogueTextSpeed'],
  '/line-actions/choices/': ['choice'],
  '/line-actions/visual/': ['screen', 'visual', 'pushOverlay', 'popOverlay'],
  '/line-actions/background/': ['background'],
  '/line-actions/bgm/': ['bgm', 'setMusicVolume', 'setMuteAll'],
  '/line-actions/sfx/': ['sfx', 'setSoundVolume'],
  '/line-actions/characters/': ['character'],
  '/line-actions/section-transition/': ['sectionTransition', 'resetStoryAtSection'],
  '/line-actions/controls/': ['control', 'showConfirmDialog', 'hideConfirmDialog', 'saveSlot', 'loadSlot',
    'setSaveLoadPagination', 'incrementSaveLoadPagination', 'decrementSaveLoadPagination', 'setMenuPage',
    'setMenuEntryPoint', 'conditional'],
  '/line-actions/next-line/': ['nextLine', 'rollbackByOffset'],
  '/line-actions/toggle-auto-mode/': ['toggleAutoMode'],
  '/line-actions/toggle-skip-mode/': ['toggleSkipMode', 'startSkipMode', 'stopSkipMode'],
  '/line-actions/next-line-config/': ['setNextLineConfig'],
  '/line-actions/update-variable/': ['updateVariable'],
};

/** Line action kind -> documentation path. */
export const LINE_ACTION_DOCS_PATHS = Object.freeze(Object.fromEntries(
  Object.entries(KINDS_BY_PATH).flatMap(([path, kinds]) => kinds.map((kind) => [kind, path])),
));

/** The maker's community links, in the about page's order. */
export const COMMUNITY_LINKS = Object.freeze([
  { id: 'website', label: 'Website', icon: 'website', url: 'https://quillmere.app/' },
  { id: 'discord', label: 'Discord', icon: 'discord', url: 'https://discord.gg/quillmere' },
  { id: 'reddit', label: 'Reddit', icon: 'reddit', url: 'https://www.reddit.com/r/quillmere/' },
  { id: 'bluesky', label: 'BlueSky', icon: 'bluesky', url: 'https://bsky.app/profile/quillmere.app' },
  { id: 'x', label: 'X', icon: 'x-social', url: 'https://x.com/quillmere' },
].map((link) => Object.freeze(link)));

const own = (table, key) => (typeof key === 'string' && Object.hasOwn(table, key) ? table[key] : undefined);

/** The help page of a route pattern (trailing "/" ignored); unknown routes get the introduction. */
export function getRouteDocsUrl(routePattern, base = DOCS_BASE_URL) {
  const key = typeof routePattern === 'string' && routePattern.length > 1 ? routePattern.replace(/\/+$/, '') : routePattern;
  return `${base}${own(ROUTE_DOCS_PATHS, key) ?? '/introduction/'}`;
}

/** The help page of a line action kind; unknown kinds get the page index. */
export function getLineActionDocsUrl(kind, base = DOCS_BASE_URL) {
  return `${base}${own(LINE_ACTION_DOCS_PATHS, kind) ?? '/page-index/'}`;
}
