// The editor's route table, its one alias, the "g" navigation shortcuts and route
// matching. Lookups are own-property only.

/** Patterns in matching order (first match wins) with the page element shown. */
export const ROUTE_PATTERNS = Object.freeze([
  ['/project', 'qmw-project'],
  ['/projects', 'qmw-projects'],
  ['/authenticate', 'qmw-authenticate'],
  ['/project/images', 'qmw-images'],
  ['/project/spritesheets', 'qmw-spritesheets'],
  ['/project/characters', 'qmw-characters'],
  ['/project/character-sprites', 'qmw-character-sprites'],
  ['/project/sounds', 'qmw-sounds'],
  ['/project/transforms', 'qmw-transforms'],
  ['/project/animations', 'qmw-animations'],
  ['/project/particles', 'qmw-particles'],
  ['/project/videos', 'qmw-videos'],
  ['/project/colors', 'qmw-colors'],
  ['/project/text-styles', 'qmw-text-styles'],
  ['/project/controls', 'qmw-controls'],
  ['/project/variables', 'qmw-variables'],
  ['/project/scenes', 'qmw-scenes'],
  ['/project/scene-editor', 'qmw-scene-editor-lexical'],
  ['/project/animation-editor', 'qmw-animation-editor'],
  ['/project/about', 'qmw-about'],
  ['/project/user', 'qmw-settings-user'],
  ['/project/fonts', 'qmw-fonts'],
  ['/project/layouts', 'qmw-layouts'],
  ['/project/layout-editor', 'qmw-layout-editor'],
  ['/project/releases', 'qmw-versions'],
  ['/project/releases/versions', 'qmw-versions'],
  ['/project/releases/web-server', 'qmw-web-server'],
].map(([pattern, element]) => Object.freeze({ pattern, element })));

export const ROUTE_ALIASES = Object.freeze({ '/project/system-variables': '/project/controls' });

export const NAVIGATION_SHORTCUTS = Object.freeze({
  p: '/project', i: '/project/images', h: '/project/spritesheets', c: '/project/characters',
  o: '/project/colors', f: '/project/fonts', y: '/project/text-styles', l: '/project/layouts',
  v: '/project/videos', t: '/project/transforms', s: '/project/sounds', n: '/project/scenes',
  r: '/project/releases', a: '/project/about',
});

export const ownValue = (table, key) => (Object.prototype.hasOwnProperty.call(table, key) ? table[key] : undefined);

/** The alias target of a path (trailing "/" stripped for the lookup), else the path unchanged. */
export function resolveRouteAlias(path) {
  if (typeof path !== 'string' || path.length <= 1) return path;
  const alias = ownValue(ROUTE_ALIASES, path.replace(/\/+$/, ''));
  return alias ?? path;
}

const segmentsOf = (route) => {
  const text = route.length > 1 && route.endsWith('/') ? route.slice(0, -1) : route;
  return text.split('/');
};

/**
 * The first pattern matching the route: one trailing "/" is dropped, segments
 * compare equal or against a ":" segment of the pattern.
 * @returns {{ pattern: string, element: string } | undefined}
 */
export function selectCurrentRoutePattern(currentRoute, patterns = ROUTE_PATTERNS) {
  if (typeof currentRoute !== 'string') return undefined;
  const route = segmentsOf(currentRoute);
  return patterns.find(({ pattern }) => {
    const parts = segmentsOf(pattern);
    return parts.length === route.length && parts.every((p, i) => p === route[i] || p.startsWith(':'));
  });
}

/** Whether the path is a project route ("/project" or below it). */
export const isProjectPath = (path) => typeof path === 'string' && (path === '/project' || path.startsWith('/project/'));
