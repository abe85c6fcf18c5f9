// Probes of the colours, text styles and variables pages of the editor in a
// Chromium page: the page element, its grid's shadow root and the page's
// projectService, and waiting on a condition over them.

const PAGE_TAGS = Object.freeze({ colors: 'qmw-colors', textStyles: 'qmw-text-styles', variables: 'qmw-variables' });

/**
 * Runs `fn({ el, root, grid, gridRoot, ps }, arg)` in the page for the page `kind`.
 * @param {import('playwright-core').Page} page
 */
export function inStylePage(page, kind, fn, arg) {
  return page.evaluate(({ tag, src, arg }) => {
    const el = document.querySelector('qmw-app').shadowRoot.querySelector(tag);
    const grid = el?.shadowRoot?.querySelector('#groupview');
    const probe = { el, root: el?.shadowRoot, grid, gridRoot: grid?.shadowRoot, ps: el?.deps?.projectService };
    // eslint-disable-next-line no-new-func -- test-only probe
    return new Function('probe', 'arg', `return (${src})(probe, arg);`)(probe, arg);
  }, { tag: PAGE_TAGS[kind], src: fn.toString(), arg });
}

/** Waits until `fn` (as for inStylePage) returns something truthy. */
export function untilStylePage(page, kind, fn, arg, timeout = 30000) {
  return page.waitForFunction(({ tag, src, arg }) => {
    const el = document.querySelector('qmw-app')?.shadowRoot?.querySelector(tag);
    if (!el?.shadowRoot) return false;
    const grid = el.shadowRoot.querySelector('#groupview');
    const probe = { el, root: el.shadowRoot, grid, gridRoot: grid?.shadowRoot, ps: el.deps?.projectService };
    // eslint-disable-next-line no-new-func -- test-only probe
    return new Function('probe', 'arg', `return (${src})(probe, arg);`)(probe, arg);
  }, { tag: PAGE_TAGS[kind], src: fn.toString(), arg }, { timeout });
}

/** The names of the grid's cards (colours, text styles) or table rows (variables). */
export const shownNames = (page, kind) => inStylePage(page, kind, ({ gridRoot }) => [...(gridRoot?.querySelectorAll('[data-testid="card-name"], [data-testid="variable-name"]') ?? [])].map((n) => n.textContent));
