// The tag filter popover of the resource views: a working selection of tag
// chips that starts from the selected tags, Clear and Save, and, when the
// view asks for it, the search field at its top.
import { readFlag, positionUnder } from './viewProps.js';
import { emit, eventOf, indexOfTarget } from './emit.js';

export const tagFilterTemplate = [
  {
    'tsln-popover#tagFilterPopover ?open=${tagFilter.isOpen} x="${tagFilter.x}" y="${tagFilter.y}"': [
      {
        'div.tagPopover slot="content" data-testid="tag-filter-popover"': [
          {
            '$if tagFilter.isOpen': [
              {
                '$if tagFilter.searchInPopover': [
                  { 'div.popoverHeading': 'Filter' },
                  { 'tsln-input#popoverSearchInput w="f" value="${tagFilter.searchQuery}" placeholder="${tagFilter.searchPlaceholder}" data-testid="popover-search-input"': '' },
                ],
              },
              {
                '$if tagFilter.hasOptions': [{
                  'div.chips': [{
                    '$for chip in tagFilter.chips': [
                      { 'button#tagChip${chip.index}.chip.${chip.stateClass} type="button" data-index="${chip.index}" data-selected="${chip.selected}" data-testid="tag-chip"': '${chip.label}' },
                    ],
                  }],
                }],
                $else: [{ 'div.muted data-testid="no-tags"': 'No tags available' }],
              },
              {
                'div.popoverActions': [
                  { 'tsln-button#tagFilterClear v="se" s="sm" ?disabled=${tagFilter.clearDisabled} data-testid="tag-filter-clear"': 'Clear' },
                  { 'tsln-button#tagFilterSave s="sm" data-testid="tag-filter-save"': 'Save' },
                ],
              },
            ],
          },
        ],
      },
    ],
  },
];

export const tagFilterRefs = {
  tagFilterPopover: { eventListeners: { close: { handler: 'handleTagFilterClose' } } },
  popoverSearchInput: { eventListeners: { 'value-input': { handler: 'handleSearchInput' } } },
  'tagChip*': { eventListeners: { click: { handler: 'handleTagChipClick' } } },
  tagFilterClear: { eventListeners: { click: { handler: 'handleTagFilterClear' } } },
  tagFilterSave: { eventListeners: { click: { handler: 'handleTagFilterSave' } } },
};

export const tagFilterStyles = {
  '.tagPopover': { display: 'flex', 'flex-direction': 'column', gap: 'var(--spacing-md)', width: '320px', 'box-sizing': 'border-box', padding: 'var(--spacing-sm)' },
  '.popoverHeading': { 'font-size': 'var(--sm-font-size)', color: 'var(--muted-foreground)' },
  '.chips': { display: 'flex', 'flex-wrap': 'wrap', gap: 'var(--spacing-sm)' },
  '.chip': {
    border: 'none', padding: '4px 10px', cursor: 'pointer', 'border-radius': 'var(--border-radius-md)', 'font-size': 'var(--sm-font-size)',
  },
  '.chip.selected': { background: 'var(--accent)', color: 'white' },
  '.chip.plain': { background: 'color-mix(in srgb, var(--muted) 82%, var(--background))', color: 'var(--foreground)' },
  '.popoverActions': { display: 'flex', 'justify-content': 'flex-end', gap: 'var(--spacing-sm)' },
  '.muted': { color: 'var(--muted-foreground)', 'font-size': 'var(--sm-font-size)' },
};

export const tagFilterInitialState = () => ({ tagFilterPopover: { isOpen: false, position: { x: 0, y: 0 }, draftTagIds: [] } });

const uniqueIds = (list) => {
  const out = [];
  for (const id of Array.isArray(list) ? list : []) if (typeof id === 'string' && id !== '' && !out.includes(id)) out.push(id);
  return out;
};
const optionsOf = (props) => (Array.isArray(props.tagFilterOptions) ? props.tagFilterOptions : []);

export const tagFilterActions = {
  openTagFilterPopover({ state }, { position, draftTagIds }) {
    state.tagFilterPopover = { isOpen: true, position: { x: position?.x ?? 0, y: position?.y ?? 0 }, draftTagIds: uniqueIds(draftTagIds) };
  },
  closeTagFilterPopover({ state }) {
    state.tagFilterPopover.isOpen = false;
  },
  toggleDraftTag({ state }, { tagId }) {
    const ids = state.tagFilterPopover.draftTagIds;
    state.tagFilterPopover.draftTagIds = ids.includes(tagId) ? ids.filter((id) => id !== tagId) : [...ids, tagId];
  },
  clearDraftTags({ state }) {
    state.tagFilterPopover.draftTagIds = [];
  },
};

const queryOf = (props) => (typeof props.searchQuery === 'string' ? props.searchQuery : '');
const clearsSearch = (props) => readFlag(props.searchInFilterPopover, false) && queryOf(props) !== '';

export function tagFilterViewData(props, state) {
  const popover = state.tagFilterPopover;
  const chips = optionsOf(props).map((o, i) => {
    const selected = popover.draftTagIds.includes(o?.value);
    return { index: String(i), label: typeof o?.label === 'string' ? o.label : String(o?.label ?? ''), selected: String(selected), stateClass: selected ? 'selected' : 'plain' };
  });
  return {
    isOpen: popover.isOpen,
    x: String(popover.position.x),
    y: String(popover.position.y),
    searchInPopover: readFlag(props.searchInFilterPopover, false),
    searchQuery: queryOf(props),
    searchPlaceholder: typeof props.searchPlaceholder === 'string' && props.searchPlaceholder !== '' ? props.searchPlaceholder : 'Search...',
    hasOptions: chips.length > 0,
    chips,
    clearDisabled: popover.draftTagIds.length === 0 && !clearsSearch(props),
  };
}

export const tagFilterHandlers = {
  handleTagFilterButtonClick(deps, payload) {
    const box = eventOf(payload)?.currentTarget?.getBoundingClientRect?.();
    deps.store.openTagFilterPopover({ position: positionUnder(box), draftTagIds: deps.props.selectedTagFilterValues });
    deps.render();
  },
  handleTagFilterClose(deps) {
    deps.store.closeTagFilterPopover();
    deps.render();
  },
  handleTagChipClick(deps, payload) {
    const option = optionsOf(deps.props)[indexOfTarget(payload)];
    if (typeof option?.value !== 'string' || option.value === '') return;
    deps.store.toggleDraftTag({ tagId: option.value });
    deps.render();
  },
  handleTagFilterClear(deps) {
    deps.store.clearDraftTags();
    deps.render();
    if (clearsSearch(deps.props)) emit(deps, 'search-input', { value: '' });
  },
  handleTagFilterSave(deps) {
    const tagIds = [...deps.store.getState().tagFilterPopover.draftTagIds];
    deps.store.closeTagFilterPopover();
    deps.render();
    emit(deps, 'tag-filter-change', { tagIds });
  },
};
