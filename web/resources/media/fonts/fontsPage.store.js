// The fonts page's store: the media page store of the machinery with the
// font cards, detail fields (and the metadata of read fonts) and edit form,
// plus the font information records and the glyph dialog.
import { createMediaPageStore, createTagSelectField, matchesResourceSearch, mediaCenterItemContextMenuItems } from '../../pageKit/index.js';
import { hasCurrentFontInfo } from '../fontInfo/index.js';
import { FONT_ENDINGS, fontCard, fontDetailFields, glyphBoxes, pendingFontCard } from './fontRules.js';

/** The "Edit Font" form; the tag field lists the fonts' tags. */
export function editFontForm(tagOptions = []) {
  return {
    title: 'Edit Font',
    fields: [
      { name: 'name', type: 'input-text', label: 'Name', required: true },
      { name: 'description', type: 'input-textarea', label: 'Description', required: false },
      createTagSelectField({ options: tagOptions }),
      { type: 'slot', slot: 'font-slot', label: 'Font' },
    ],
    actions: { buttons: [{ id: 'submit', variant: 'pr', label: 'Update Font', validate: true }] },
  };
}

const hasText = (v) => typeof v === 'string' && v !== '';
const own = (map, id) => (typeof id === 'string' && Object.hasOwn(map, id) ? map[id] : undefined);

/** The record of the item, while it was read from the item's current file. */
const currentRecord = (state, item) => (item && hasCurrentFontInfo(state.fontInfoById, item) ? own(state.fontInfoById, item.id) : undefined);

const base = createMediaPageStore({
  itemType: 'font',
  resourceType: 'fonts',
  title: 'Fonts',
  resourceCategory: 'userInterface',
  uploadText: 'Upload',
  acceptedFileTypes: [...FONT_ENDINGS],
  showZoomControls: true,
  centerItemContextMenuItems: mediaCenterItemContextMenuItems(''),
  matchesSearch: matchesResourceSearch,
  tagging: {},
  buildMediaItem: fontCard,
  buildPendingMediaItem: pendingFontCard,
  extendViewData: ({ state, selectedItem, baseViewData }) => {
    const editItem = own(state.data.items, state.editItemId);
    const upload = state.editUploadResult;
    const previewItem = own(state.data.items, state.previewFontItemId);
    const previewRecord = currentRecord(state, previewItem ? { ...previewItem, id: state.previewFontItemId } : undefined);
    return {
      ...baseViewData,
      detailFields: selectedItem ? fontDetailFields(selectedItem, currentRecord(state, selectedItem)) : baseViewData.detailFields,
      hasDetail: baseViewData.selectedDetailId !== undefined,
      hasSelectedFont: selectedItem !== undefined,
      editForm: editFontForm(baseViewData.tagFilterOptions),
      hasEditPreview: hasText(state.editPreviewFileId),
      editFontFamily: (upload ? upload.fontName : editItem?.fontFamily) ?? '',
      isModalOpen: state.isModalOpen,
      glyphLoading: previewRecord === undefined,
      glyphBoxes: glyphBoxes(previewRecord),
    };
  },
});

export const store = Object.freeze({
  ...base,
  createInitialState: (args) => ({ ...base.createInitialState(args), isModalOpen: false, previewFontItemId: undefined, fontInfoById: {} }),
  setFontInfo({ state }, { itemId, record } = {}) {
    if (typeof itemId !== 'string' || itemId === '' || itemId === '__proto__') return;
    state.fontInfoById = { ...state.fontInfoById, [itemId]: record };
  },
  openGlyphDialog({ state }, { itemId } = {}) {
    state.previewFontItemId = itemId;
    state.isModalOpen = true;
  },
  closeGlyphDialog({ state }) {
    state.previewFontItemId = undefined;
    state.isModalOpen = false;
  },
  /** The glyph dialog's font family, set on its box through the CSSOM. */
  selectGlyphFontFamily: ({ state }) => own(state.data.items, state.previewFontItemId)?.fontFamily,
  selectCurrentFontInfo: ({ state }, { itemId } = {}) => {
    const item = own(state.data.items, itemId);
    return currentRecord(state, item ? { ...item, id: itemId } : undefined);
  },
});
