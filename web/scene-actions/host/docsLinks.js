// The documentation page of each line action kind, used by the help button
// of the action editor dialog when the editor shell does not hand its own
// lookup to the host (its settings own the same map).
export const LINE_ACTION_DOCS_PATHS = Object.freeze(Object.fromEntries([
  ['/scene-editor/', ['actions']],
  ['/page-index/', ['hidden']],
  ['/line-actions/dialogue/', ['dialogue', 'toggleDialogueUI', 'setDialogueTextSpeed']],
  ['/line-actions/choices/', ['choice']],
  ['/line-actions/visual/', ['screen', 'visual', 'pushOverlay', 'popOverlay']],
  ['/line-actions/background/', ['background']],
  ['/line-actions/bgm/', ['bgm', 'setMusicVolume', 'setMuteAll']],
  ['/line-actions/sfx/', ['sfx', 'setSoundVolume']],
  ['/line-actions/characters/', ['character']],
  ['/line-actions/section-transition/', ['sectionTransition', 'resetStoryAtSection']],
  ['/line-actions/controls/', ['control', 'showConfirmDialog', 'hideConfirmDialog', 'saveSlot', 'loadSlot', 'setSaveLoadPagination',
    'incrementSaveLoadPagination', 'decrementSaveLoadPagination', 'setMenuPage', 'setMenuEntryPoint', 'conditional']],
  ['/line-actions/next-line/', ['nextLine', 'rollbackByOffset']],
  ['/line-actions/toggle-auto-mode/', ['toggleAutoMode']],
  ['/line-actions/toggle-skip-mode/', ['toggleSkipMode', 'startSkipMode', 'stopSkipMode']],
  ['/line-actions/next-line-config/', ['setNextLineConfig']],
  ['/line-actions/update-variable/', ['updateVariable']],
].flatMap(([path, kinds]) => kinds.map((kind) => [kind, path]))));

/** The documentation base address until the shell's setting is handed in. */
export const DEFAULT_DOCS_BASE_URL = 'https://quillmere.app/docs';

/** The page of a kind under the documentation base address; unknown kinds open the page index. */
export function lineActionDocsUrl(kind, base = DEFAULT_DOCS_BASE_URL) {
  const path = typeof kind === 'string' && Object.hasOwn(LINE_ACTION_DOCS_PATHS, kind) ? LINE_ACTION_DOCS_PATHS[kind] : '/page-index/';
  return `${typeof base === 'string' ? base : DEFAULT_DOCS_BASE_URL}${path}`;
}
