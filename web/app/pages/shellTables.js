// The shell's navigation tables and the selections computed from the
// location: the sidebar's sections, the resource categories shown above
// every resource and settings page, and the touch layout's tab bar.

export const PROJECT_LOGO_PLACEHOLDER = '/public/project_logo_placeholder.png';

export const SIDEBAR_ITEMS = Object.freeze([
  { title: 'Assets', path: '/project/images', icon: 'image' },
  { title: 'Animated Assets', path: '/project/animations', icon: 'animation' },
  { title: 'User Interface', path: '/project/colors', icon: 'color' },
  { title: 'System', path: '/project/controls', icon: 'sliders' },
  { title: 'Scenes', path: '/project/scenes', icon: 'script' },
  { title: 'Release', path: '/project/releases/versions', icon: 'rocket' },
  { type: 'spacer' },
  { title: 'Settings', path: '/project/about', icon: 'settings' },
].map((item) => Object.freeze(item)));

export const SIDEBAR_HEADER = Object.freeze({
  label: 'Sidebar',
  path: '/project',
  image: Object.freeze({ src: PROJECT_LOGO_PLACEHOLDER, width: 48, height: 48, alt: 'Sidebar' }),
});

const item = (id, name, path) => Object.freeze({ id, name, path });

export const RESOURCE_CATEGORIES = Object.freeze({
  assets: {
    label: 'Assets',
    items: [item('images', 'Images', '/project/images'), item('sounds', 'Sounds', '/project/sounds'),
      item('videos', 'Videos', '/project/videos'), item('characters', 'Characters', '/project/characters'),
      item('transforms', 'Transforms', '/project/transforms')],
  },
  animatedAssets: {
    label: 'Animated Assets',
    items: [item('animations', 'Animations', '/project/animations'), item('particles', 'Particles', '/project/particles'),
      item('spritesheets', 'Spritesheets', '/project/spritesheets')],
  },
  userInterface: {
    label: 'User Interface',
    items: [item('colors', 'Colors', '/project/colors'), item('fonts', 'Fonts', '/project/fonts'),
      item('textStyles', 'Text Styles', '/project/text-styles'), item('layouts', 'Layouts', '/project/layouts')],
  },
  systemConfig: {
    label: 'System',
    items: [item('controls', 'Controls', '/project/controls'), item('variables', 'Variables', '/project/variables')],
  },
  settings: { label: 'Settings', items: [item('about', 'About', '/project/about')] },
  releases: {
    label: 'Releases',
    items: [item('versions', 'Versions', '/project/releases/versions'), item('webServer', 'Web Server', '/project/releases/web-server')],
  },
});

export const MOBILE_TAB_BAR_ITEMS = Object.freeze([
  { id: 'assets', label: 'Assets', icon: 'image' },
  { id: 'scene-map', label: 'Scene Map', icon: 'script' },
  { id: 'release', label: 'Release', icon: 'rocket' },
  { id: 'settings', label: 'Settings', icon: 'settings' },
].map((t) => Object.freeze(t)));

const SELECTED_ID_ALIASES = Object.freeze({
  'character-sprites': 'characters', 'layout-editor': 'layouts', 'animation-editor': 'animations',
});

const own = (table, key) => (typeof key === 'string' && Object.hasOwn(table, key) ? table[key] : undefined);

/** A category's label and items; an unknown category has an empty label and no items. */
export function getResourceCategory(category) {
  const found = own(RESOURCE_CATEGORIES, category);
  return found ? { label: found.label, items: found.items } : { label: '', items: [] };
}

/** The category row to highlight: the given id after the editor pages' aliases. */
export const mapSelectedResourceId = (id) => own(SELECTED_ID_ALIASES, id) ?? id;

/** The category's rows with the selected one marked. */
export function selectResourceTypeRows(category, selectedResourceId) {
  const selected = mapSelectedResourceId(selectedResourceId);
  return getResourceCategory(category).items.map((i) => ({ ...i, selected: i.id === selected }));
}

// The sidebar's resource sections, tried in this order, each with its category's items.
const SECTION_ITEMS = [
  ['/project/images', RESOURCE_CATEGORIES.assets.items],
  ['/project/animations', RESOURCE_CATEGORIES.animatedAssets.items],
  ['/project/colors', RESOURCE_CATEGORIES.userInterface.items],
  ['/project/controls', RESOURCE_CATEGORIES.systemConfig.items],
];

function sectionHolds(items, path) {
  if (items.some((i) => i.path === path)) return true;
  if (!path.startsWith('/project/')) return false;
  const segment = path.slice('/project/'.length).split('/')[0];
  return items.some(({ id }) => {
    const single = id.endsWith('s') ? id.slice(0, -1) : id;
    return segment === id || segment.startsWith(`${id}-`) || segment.startsWith(`${single}-`);
  });
}

/** The path of the sidebar item to highlight for a location path, or "" for none. */
export function selectSidebarItemId(path) {
  if (typeof path !== 'string') return '';
  const exact = SIDEBAR_ITEMS.find((i) => i.path && i.path === path);
  if (exact) return exact.path;
  for (const [sectionPath, items] of SECTION_ITEMS) if (sectionHolds(items, path)) return sectionPath;
  if (path.startsWith('/project/scene')) return '/project/scenes';
  if (path === '/project/about' || path === '/project/user') return '/project/about';
  if (path === '/project/releases' || path.startsWith('/project/releases/')) return '/project/releases/versions';
  return '';
}

/** The sidebar element's items: ids are the item paths. */
export const sidebarItemsForView = () => SIDEBAR_ITEMS.map((i) => (i.type === 'spacer'
  ? { type: 'spacer' }
  : { id: i.path, label: i.title, icon: i.icon, testId: `sidebar-${i.path.split('/').pop()}` }));

const pick = (category, ids) => RESOURCE_CATEGORIES[category].items.filter((i) => ids.includes(i.id));

/**
 * The touch layout's sidebar sections for a variant; each entry has `key`
 * (what the highlight compares), `label`, `path` and optional `payload` and
 * `dropKeys` (query keys the link removes).
 * @param {string} variant  "assets", "scene-map", "release" or "settings"
 * @param {Array<{ id: string, name?: string }>} [scenes]
 */
export function mobileSidebarSections(variant, scenes = []) {
  const entries = (items) => items.map((i) => ({ key: i.id, label: i.name, path: i.path }));
  switch (variant) {
    case 'assets':
      return [
        { label: 'Assets', items: entries(pick('assets', ['images', 'sounds', 'characters', 'transforms'])) },
        { label: 'Animated Assets', items: entries(RESOURCE_CATEGORIES.animatedAssets.items) },
        { label: 'User Interface', items: entries(RESOURCE_CATEGORIES.userInterface.items) },
      ];
    case 'release':
      return [{ label: 'Release', items: entries(RESOURCE_CATEGORIES.releases.items) }];
    case 'settings':
      return [{ label: 'Settings', items: [{ key: 'project', label: 'Project', path: '/project' }, { key: 'about', label: 'About', path: '/project/about' }] }];
    case 'scene-map':
      return [{
        label: 'Scenes',
        items: [
          { key: 'scene-map', label: 'Scene Map', path: '/project/scenes', dropKeys: ['s', 'sceneId', 'sectionId'] },
          ...scenes.map((s) => ({
            key: `scene:${s.id}`, label: s.name || 'Scene', path: '/project/scene-editor', payload: { s: s.id }, dropKeys: ['sceneId', 'sectionId'],
          })),
        ],
      }];
    default:
      return [];
  }
}

/** The touch sidebar entry to highlight for a location path and query. */
export function mobileSelectedKey(path, query = {}) {
  if (path === '/project') return 'project';
  if (typeof path !== 'string' || !path.startsWith('/project/')) return '';
  if (path.startsWith('/project/releases')) return path.split('/')[3] === 'web-server' ? 'webServer' : 'versions';
  if (path === '/project/scenes') return 'scene-map';
  if (path === '/project/scene-editor') return `scene:${query.s ?? ''}`;
  const segment = path.slice('/project/'.length).split('/')[0];
  const camel = segment.replace(/-([a-z])/g, (_, c) => c.toUpperCase());
  return mapSelectedResourceId(segment) === segment ? camel : mapSelectedResourceId(segment);
}

/** The query a touch sidebar entry opens with: the current one, its payload over it, less its dropped keys. */
export function mobileEntryPayload(entry, query = {}) {
  const payload = { ...query, ...(entry.payload ?? {}) };
  for (const k of entry.dropKeys ?? []) delete payload[k];
  return payload;
}
