// The sticky header of the resource views: menu and back buttons and the
// title on the left; zoom controls, the search field and the tag filter
// button on the right.
import { readFlag } from './viewProps.js';
import { emit, eventOf } from './emit.js';

/**
 * @param {object} zoomFragment the zoom controls' part of the header (empty list when a view has none)
 */
export const headerTemplate = (zoomFragment = []) => [
  {
    'div.header data-testid="view-header"': [
      {
        'div.headerLeft': [
          { '$if header.showMenuButton': [{ 'button#menuButton.iconButton type="button" title="Menu" data-testid="menu-button"': [{ 'tsln-svg svg="hamburger" wh="20"': '' }] }] },
          { '$if header.showBackButton': [{ 'button#backButton.iconButton type="button" title="Back" data-testid="back-button"': [{ 'tsln-svg svg="chevronLeft" wh="20"': '' }] }] },
          { 'span.title data-testid="view-title"': '${header.title}' },
        ],
      },
      {
        'div.headerRight': [
          ...zoomFragment,
          { '$if header.showSearch': [{ 'tsln-input#searchInput.search w="f" value="${header.searchQuery}" placeholder="${header.searchPlaceholder}" data-testid="search-input"': '' }] },
          {
            '$if header.showTagFilter': [{
              'button#tagFilterButton.filterButton.${header.filterClass} type="button" title="${header.tagFilterPlaceholder}" data-testid="tag-filter-button"': [
                { 'tsln-svg svg="filter" wh="16"': '' },
              ],
            }],
          },
        ],
      },
    ],
  },
];

export const headerRefs = {
  menuButton: { eventListeners: { click: { handler: 'handleMenuClick' } } },
  backButton: { eventListeners: { click: { handler: 'handleBackClick' } } },
  searchInput: { eventListeners: { 'value-input': { handler: 'handleSearchInput' } } },
  tagFilterButton: { eventListeners: { click: { handler: 'handleTagFilterButtonClick' } } },
};

export const headerStyles = {
  '.header': {
    position: 'sticky', top: '0', 'z-index': '2', display: 'flex', 'align-items': 'center', 'justify-content': 'space-between', gap: 'var(--spacing-md)',
    height: '48px', 'min-height': '48px', 'box-sizing': 'border-box', padding: '0 var(--spacing-md)', background: 'var(--background)',
  },
  '.headerLeft': { display: 'flex', 'align-items': 'center', gap: 'var(--spacing-sm)', 'min-width': '0', flex: 'none' },
  '.headerRight': { display: 'flex', 'align-items': 'center', gap: 'var(--spacing-sm)', flex: '1 1 auto', 'justify-content': 'flex-end', 'min-width': '0' },
  '.title': { 'font-size': 'var(--md-font-size)', color: 'var(--foreground)', 'white-space': 'nowrap', overflow: 'hidden', 'text-overflow': 'ellipsis' },
  '.search': { flex: '1 1 auto', 'min-width': '0', 'max-width': '360px' },
  '.iconButton': {
    display: 'flex', 'align-items': 'center', 'justify-content': 'center', width: '32px', height: '32px', padding: '0', border: 'none',
    background: 'transparent', color: 'var(--foreground)', cursor: 'pointer', 'border-radius': 'var(--border-radius-md)',
  },
  '.iconButton:hover': { background: 'var(--accent)' },
  '.filterButton': {
    display: 'flex', 'align-items': 'center', 'justify-content': 'center', width: '36px', height: '36px', flex: 'none', padding: '0', cursor: 'pointer',
    'border-radius': 'var(--border-radius-md)', 'box-sizing': 'border-box',
  },
  '.filterButton.idle': { background: 'var(--background)', border: '1px solid var(--border)', color: 'var(--muted-foreground)' },
  '.filterButton.active': { background: 'var(--accent)', border: '1px solid var(--accent)', color: 'white' },
};

const text = (v, fallback = '') => (typeof v === 'string' ? v : v === undefined || v === null ? fallback : String(v));

/** Whether the tag filter button looks active. */
export function isTagFilterActive(props) {
  const tags = Array.isArray(props.selectedTagFilterValues) ? props.selectedTagFilterValues : [];
  const query = text(props.searchQuery);
  return tags.length > 0 || (readFlag(props.searchInFilterPopover, false) && query !== '');
}

/** The header's view data. */
export function headerViewData(props, { backButton = false } = {}) {
  const inPopover = readFlag(props.searchInFilterPopover, false);
  return {
    title: text(props.navTitle),
    showMenuButton: readFlag(props.showMenuButton, false),
    showBackButton: backButton && readFlag(props.showBackButton, false),
    showSearch: readFlag(props.showSearch, true) && !inPopover,
    searchQuery: text(props.searchQuery),
    searchPlaceholder: text(props.searchPlaceholder, 'Search...') || 'Search...',
    showTagFilter: readFlag(props.showTagFilter, false),
    tagFilterPlaceholder: text(props.tagFilterPlaceholder, 'Filter tags') || 'Filter tags',
    filterClass: isTagFilterActive(props) ? 'active' : 'idle',
  };
}

export const headerHandlers = {
  handleMenuClick: (deps) => emit(deps, 'menu-click'),
  handleBackClick: (deps) => emit(deps, 'back-click'),
  handleSearchInput(deps, payload) {
    const value = eventOf(payload)?.detail?.value;
    emit(deps, 'search-input', { value: typeof value === 'string' ? value : '' });
  },
};
