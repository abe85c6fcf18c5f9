// qmw-resource-gallery: the picking gallery every resource editor opens:
// optional tabs, a search box, the folder explorer, cards grouped by folder
// (or the image selector), the temporary choice's border, "Select", and the
// full image preview. The owning editor keeps the choice; the gallery owns
// only its search text and the preview, and reports what the author does.
import { parseTemplate } from '../../framework/mortise/parse.js';
import { explorerEntries, galleryGroups } from './galleryGroups.js';

const isPlain = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const hasText = (v) => typeof v === 'string' && v.length > 0;

/**
 * Properties (all set by the owner):
 * - `tabs` [{id, label}] and `tab` (the current one); no tabs, no tab row
 * - `source` {collection, rootLabel, rootId?, filter?, hideEmpty?, explorerPrefix?, imageSelector?, explorerInert?}
 * - `cardOf` (item) => {name, fileId?, waveformDataFileId?, waveform?, placeholder?, sub?, video?, previewFileId?}
 * - `selectedId` the temporary choice; `dblclickPreview` a double click opens the full preview
 * - `cardTestId` the cards' data-testid ("resource-card"); `hideSelect` no "Select" button (a click picks)
 * Events (not bubbling): `tab-change` {tab}, `item-click` {id}, `item-dblclick` {id},
 * `explorer-item-click` {id, explorerId}, `select-click`.
 */
export const schema = {
  componentName: 'qmw-resource-gallery',
  propsSchema: {
    type: 'object',
    properties: {
      tabs: { type: 'array' }, tab: { type: 'string' }, source: { type: 'object' }, cardOf: { type: 'object' }, selectedId: { type: 'string' },
      dblclickPreview: { type: 'boolean' }, hideSelect: { type: 'boolean' }, cardTestId: { type: 'string' },
    },
  },
};

const defaultCard = (item) => ({ name: hasText(item.name) ? item.name : item.id, fileId: item.fileId, previewFileId: item.fileId });

/** The groups as the gallery shows them for the current source and query. */
export function groupsOf(source, query) {
  if (!isPlain(source)) return [];
  return galleryGroups(source.collection, {
    rootLabel: source.rootLabel ?? 'Ungrouped', rootId: source.rootId, query, hideEmpty: source.hideEmpty === true,
    ...(typeof source.filter === 'function' ? { filter: source.filter } : {}),
  });
}

function cardData(props, item, key) {
  const made = (typeof props.cardOf === 'function' ? props.cardOf : defaultCard)(item) ?? {};
  const chosen = hasText(props.selectedId) && item.id === props.selectedId;
  return {
    key, id: item.id, name: hasText(made.name) ? made.name : item.id,
    waveform: made.waveform === true, hasWaveform: hasText(made.waveformDataFileId), waveformDataFileId: made.waveformDataFileId ?? '',
    hasFile: hasText(made.fileId), fileId: made.fileId ?? '', placeholder: made.placeholder ?? 'No thumbnail',
    hasSub: hasText(made.sub), sub: made.sub ?? '', video: made.video === true,
    border: chosen ? 'pr' : 'bo', borderColor: chosen ? 'var(--primary)' : 'var(--border)',
  };
}

/** The item of the source with this id (folders excluded), or undefined. */
export function sourceItem(source, id) {
  const items = source?.collection?.items;
  if (!hasText(id) || !isPlain(items) || !Object.hasOwn(items, id) || !isPlain(items[id]) || items[id].type === 'folder') return undefined;
  return { ...items[id], id };
}

export const store = Object.freeze({
  createInitialState: () => ({ searchQuery: '', previewFileId: '' }),
  setSearch: ({ state }, { query }) => { state.searchQuery = query; },
  setPreview: ({ state }, { fileId }) => { state.previewFileId = fileId; },
  selectViewData({ state, props }) {
    const source = isPlain(props.source) ? props.source : {};
    const selector = source.imageSelector === true;
    const groups = groupsOf(source, state.searchQuery);
    const prefix = typeof source.explorerPrefix === 'string' ? source.explorerPrefix : '';
    let n = 0;
    return {
      hasTabs: Array.isArray(props.tabs) && props.tabs.length > 0,
      tabs: (Array.isArray(props.tabs) ? props.tabs : []).map((t, i) => ({ key: String(i), id: t.id, label: t.label, current: t.id === props.tab ? 'true' : 'false' })),
      searchQuery: state.searchQuery,
      explorerItems: explorerEntries(groups, { prefix }),
      selector,
      selectedImageId: selector && hasText(props.selectedId) ? props.selectedId : '',
      cardTestId: hasText(props.cardTestId) ? props.cardTestId : 'resource-card',
      groups: selector ? [] : groups.map((g, index) => ({
        index: String(index), id: g.id, label: g.label, cards: g.items.map((item) => cardData(props, item, String(n++))),
      })),
      showSelect: props.hideSelect !== true,
      showPreview: hasText(state.previewFileId),
      previewFileId: state.previewFileId,
    };
  },
});

const card = {
  'div#card${c.key}.card data-id="${c.id}" data-testid="${cardTestId}" data-border="${c.border}" style="border-color: ${c.borderColor}"': [
    {
      '$if c.waveform': [{
        '$if c.hasWaveform': [{ 'qmw-waveform-visualizer waveformDataFileId="${c.waveformDataFileId}" w="200" h="120"': '' }],
        $else: [{ 'div.empty': 'No waveform' }],
      }],
      $else: [{
        'div.thumb': [
          {
            '$if c.hasFile': [{ 'qmw-file-image fileId="${c.fileId}" w="200" h="120"': '' }],
            $else: [{ 'div.empty': '${c.placeholder}' }],
          },
          { '$if c.video': [{ 'div.play': '\u25B6' }] },
        ],
      }],
    },
    { 'div.caption': '${c.name}' },
    { '$if c.hasSub': [{ 'div.sub': '${c.sub}' }] },
  ],
};

export const view = {
  template: parseTemplate([
    {
      'div.gallery': [
        {
          'div.header': [
            { '$if hasTabs': [{ '$for t in tabs': [{ 'div#tab${t.key}.tab data-tab="${t.id}" data-current="${t.current}"': '${t.label}' }] }] },
            { 'div.spacer': '' },
            { 'tsln-input#search placeholder="Search..." value="${searchQuery}" data-testid="gallery-search"': '' },
          ],
        },
        {
          'div.body': [
            { 'div.explorer': [{ 'qmw-base-file-explorer#explorer :items=${explorerItems}': '' }] },
            {
              'div#cards.cards': [
                {
                  '$if selector': [{ 'qmw-image-selector#imageSelector selectedImageId="${selectedImageId}" searchQuery="${searchQuery}"': '' }],
                  $else: [{
                    '$for g in groups': [{
                      'div#group${g.index}.group data-group-id="${g.id}" data-testid="gallery-group"': [
                        { 'div.groupLabel': [{ 'tsln-svg svg="folder" wh="16"': '' }, { span: '${g.label}' }] },
                        { 'div.grid': [{ '$for c in g.cards': [card] }] },
                      ],
                    }],
                  }],
                },
              ],
            },
          ],
        },
        { '$if showSelect': [{ 'div.buttons': [{ 'tsln-button#selectButton v="pr"': 'Select' }] }] },
        { '$if showPreview': [{ 'div#fullPreview.fullPreview data-testid="full-preview"': [{ 'qmw-file-image fileId="${previewFileId}" w="80vw" h="80vh" bc="ac"': '' }] }] },
      ],
    },
  ]),
  refs: {
    'tab*': { eventListeners: { click: { handler: 'handleTabClick' } } },
    search: { eventListeners: { 'value-input': { handler: 'handleSearchInput' } } },
    explorer: { eventListeners: { 'item-click': { handler: 'handleExplorerItemClick' } } },
    imageSelector: { eventListeners: { 'image-selected': { handler: 'handleImageSelected' }, 'image-dblclick': { handler: 'handleImageDblClick' } } },
    'card*': { eventListeners: { click: { handler: 'handleCardClick' }, dblclick: { handler: 'handleCardDblClick' } } },
    selectButton: { eventListeners: { click: { handler: 'handleSelectClick' } } },
    fullPreview: { eventListeners: { click: { handler: 'handleHidePreview' } } },
  },
  styles: {
    '.gallery': { display: 'flex', 'flex-direction': 'column', gap: 'var(--spacing-md)', 'min-height': '0' },
    '.header': { display: 'flex', gap: 'var(--spacing-md)', 'align-items': 'center' },
    '.tab': { cursor: 'pointer', padding: 'var(--spacing-xs) var(--spacing-md)', 'border-radius': 'var(--border-radius-md)', color: 'var(--foreground)' },
    '.tab[data-current="true"]': { background: 'var(--accent)' },
    '.spacer': { flex: '1' },
    '.body': { display: 'flex', gap: 'var(--spacing-md)', 'min-height': '0', 'max-height': '60vh' },
    '.explorer': { flex: '1', 'min-width': '0', overflow: 'auto' },
    '.cards': { flex: '2', overflow: 'auto', display: 'flex', 'flex-direction': 'column', gap: 'var(--spacing-md)' },
    '.grid': { display: 'flex', 'flex-wrap': 'wrap', gap: 'var(--spacing-md)' },
    '.groupLabel': { display: 'flex', gap: 'var(--spacing-xs)', 'align-items': 'center', 'font-size': 'var(--sm-font-size)', color: 'var(--muted-foreground)' },
    '.card': { display: 'flex', 'flex-direction': 'column', gap: 'var(--spacing-xs)', border: '2px solid', 'border-radius': 'var(--border-radius-md)', cursor: 'pointer', padding: '2px' },
    '.card:hover': { 'border-color': 'var(--primary) !important' },
    '.thumb': { position: 'relative' },
    '.play': { position: 'absolute', inset: '0', display: 'flex', 'align-items': 'center', 'justify-content': 'center', color: 'white', 'font-size': '32px', 'pointer-events': 'none' },
    '.empty': { width: '200px', height: '120px', display: 'flex', 'align-items': 'center', 'justify-content': 'center', color: 'var(--muted-foreground)', 'font-size': 'var(--sm-font-size)' },
    '.caption': { 'font-size': 'var(--sm-font-size)', color: 'var(--foreground)', 'max-width': '200px', overflow: 'hidden', 'text-overflow': 'ellipsis' },
    '.sub': { 'font-size': 'var(--xs-font-size)', color: 'var(--muted-foreground)' },
    '.buttons': { display: 'flex', 'justify-content': 'flex-end' },
    '.fullPreview': { position: 'fixed', inset: '0', 'z-index': '3000', background: 'var(--background)', display: 'flex', 'align-items': 'center', 'justify-content': 'center' },
  },
};

const emit = (deps, name, detail = {}) => deps.dispatchEvent(new CustomEvent(name, { detail }));
const idOf = (_event) => _event.currentTarget?.dataset?.id;

function previewItem(deps, id) {
  if (deps.props.dblclickPreview !== true) return;
  const item = sourceItem(deps.props.source, id);
  const made = item && typeof deps.props.cardOf === 'function' ? deps.props.cardOf(item) : item ? defaultCard(item) : undefined;
  const fileId = made?.previewFileId ?? made?.fileId;
  if (!hasText(fileId)) return;
  deps.store.setPreview({ fileId });
  deps.render();
}

export const handlers = Object.freeze({
  handleTabClick(deps, { _event }) {
    const tab = _event.currentTarget?.dataset?.tab;
    if (hasText(tab) && tab !== deps.props.tab) emit(deps, 'tab-change', { tab });
  },
  handleSearchInput(deps, { _event }) {
    _event.stopPropagation();
    deps.store.setSearch({ query: typeof _event.detail?.value === 'string' ? _event.detail.value : '' });
    deps.render();
  },
  handleExplorerItemClick(deps, { _event }) {
    _event.stopPropagation();
    const d = _event.detail ?? {};
    const source = deps.props.source ?? {};
    if (source.explorerInert === true) return;
    if (source.imageSelector === true) {
      // The image selector has no scrolling entry point: its cards carry the ids.
      const root = deps.refs.imageSelector?.shadowRoot;
      const target = d.isFolder ? root?.querySelector(`[data-group-id="${CSS.escape(String(d.itemId))}"]`)
        : root?.querySelector(`[data-image-id="${CSS.escape(String(d.itemId))}"]`);
      target?.scrollIntoView?.({ block: 'start' });
      if (!d.isFolder && sourceItem(source, d.itemId)) emit(deps, 'explorer-item-click', { id: d.itemId, explorerId: d.itemId });
      return;
    }
    const prefix = typeof source.explorerPrefix === 'string' ? source.explorerPrefix : '';
    if (d.isFolder) {
      const index = groupsOf(source, deps.store.getState().searchQuery).findIndex((g) => g.id === d.itemId);
      deps.refs[`group${index}`]?.scrollIntoView?.({ block: 'start' });
      return;
    }
    const raw = String(d.itemId ?? '');
    const id = raw.startsWith(prefix) ? raw.slice(prefix.length) : raw;
    if (sourceItem(source, id)) emit(deps, 'explorer-item-click', { id, explorerId: raw });
  },
  handleImageSelected(deps, { _event }) {
    _event.stopPropagation();
    if (hasText(_event.detail?.imageId)) emit(deps, 'item-click', { id: _event.detail.imageId });
  },
  handleImageDblClick(deps, { _event }) {
    _event.stopPropagation();
    const id = _event.detail?.imageId;
    if (!hasText(id)) return;
    emit(deps, 'item-dblclick', { id });
    previewItem(deps, id);
  },
  handleCardClick(deps, { _event }) {
    const id = idOf(_event);
    if (hasText(id)) emit(deps, 'item-click', { id });
  },
  handleCardDblClick(deps, { _event }) {
    const id = idOf(_event);
    if (!hasText(id)) return;
    emit(deps, 'item-dblclick', { id });
    previewItem(deps, id);
  },
  handleSelectClick(deps) {
    emit(deps, 'select-click');
  },
  handleHidePreview(deps) {
    deps.store.setPreview({ fileId: '' });
    deps.render();
  },
});
