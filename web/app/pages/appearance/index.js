// qmw-appearance: the theme cards; registered and reached by no route.
import view from './appearance.view.yaml';

export const schema = { componentName: 'qmw-appearance' };
export { view };

const THEMES = Object.freeze([
  { id: 'dark', label: 'Dark', previewStyle: 'background: #0a0a0a; border: 1px solid #27272a' },
  { id: 'light', label: 'Light', previewStyle: 'background: #ffffff; border: 1px solid #e4e4e7' },
]);

export const store = Object.freeze({
  createInitialState: () => ({ theme: 'dark' }),
  selectViewData: ({ state }) => ({ themes: THEMES.map((t) => ({ ...t, border: t.id === state.theme ? 'pr' : 'bo' })) }),
  setTheme: ({ state }, { theme }) => { state.theme = theme === 'light' ? 'light' : 'dark'; },
});

export const handlers = Object.freeze({
  handleBeforeMount(deps) {
    deps.store.setTheme({ theme: deps.appService.getTheme?.() });
  },
  handleThemeClick(deps, { _event }) {
    const theme = deps.appService.setTheme(_event?.currentTarget?.dataset?.theme);
    deps.store.setTheme({ theme });
    deps.render();
  },
});
