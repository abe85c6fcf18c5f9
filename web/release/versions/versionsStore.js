// The versions page's state: the version records (newest first), the
// selection, the create/edit dialog and the card menu, and the view data
// built from them. Pure, so it runs under node; the clock is injectable.

const DAY = 86_400_000;
const HOUR = 3_600_000;
const MINUTE = 60_000;

const DATE_FORMAT = Object.freeze({ year: 'numeric', month: 'short', day: 'numeric', hour: '2-digit', minute: '2-digit' });

/**
 * "Just now", "5m ago", "3h ago", "Yesterday", "4d ago", else the en-US date.
 * @param {string} createdAt ISO 8601 time
 * @param {number} [now] milliseconds since the epoch
 */
export function formatRelativeTime(createdAt, now = Date.now()) {
  if (createdAt === undefined || createdAt === null || createdAt === '') return '';
  const at = new Date(createdAt);
  // A record written by hand may carry anything; an unreadable time shows nothing.
  if (Number.isNaN(at.getTime())) return '';
  const elapsed = now - at.getTime();
  const days = Math.floor(elapsed / DAY);
  if (days === 0) {
    const hours = Math.floor(elapsed / HOUR);
    if (hours === 0) {
      const minutes = Math.floor(elapsed / MINUTE);
      return minutes === 0 ? 'Just now' : `${minutes}m ago`;
    }
    return `${hours}h ago`;
  }
  if (days === 1) return 'Yesterday';
  if (days >= 2 && days <= 6) return `${days}d ago`;
  return at.toLocaleString('en-US', DATE_FORMAT);
}

const own = (o, k) => o !== null && typeof o === 'object' && Object.prototype.hasOwnProperty.call(o, k);
const asText = (v) => (typeof v === 'string' ? v : v === undefined || v === null ? '' : String(v));

/** The text a record shows: `description` of older records, else `notes`. */
export const shownDescription = (version) => asText(own(version, 'description') ? version.description : own(version, 'notes') ? version.notes : '');

export const VERSION_MENU_ITEMS = Object.freeze([
  Object.freeze({ label: 'Edit', type: 'item', value: 'edit' }),
  Object.freeze({ label: 'Delete', type: 'item', value: 'delete' }),
]);

const closedMenu = () => ({ isOpen: false, x: 0, y: 0, targetVersionId: undefined, items: [] });

/** The create/edit form. */
export function versionForm(editing) {
  return {
    title: editing ? 'Edit Version' : 'Create Version',
    fields: [
      { name: 'name', type: 'input-text', label: 'Name', required: true },
      { name: 'description', type: 'input-textarea', label: 'Description' },
    ],
    actions: { buttons: [{ id: 'submit', variant: 'pr', label: editing ? 'Update Version' : 'Create Version', type: 'submit' }] },
  };
}

export const createInitialState = () => ({
  versions: [],
  selectedItemId: undefined,
  isVersionDialogOpen: false,
  editingVersionId: undefined,
  dropdownMenu: closedMenu(),
});

const idOf = (payload) => (typeof payload === 'string' ? payload : payload?.versionId ?? payload?.itemId ?? payload?.id);
const findVersion = (state, id) => (typeof id === 'string' && id !== '' ? state.versions.find((v) => own(v, 'id') && v.id === id) : undefined);

export const setVersions = ({ state }, { versions }) => {
  state.versions = Array.isArray(versions) ? versions : [];
  if (!findVersion(state, state.selectedItemId)) state.selectedItemId = undefined;
  if (!findVersion(state, state.editingVersionId)) state.editingVersionId = undefined;
};
export const addVersion = ({ state }, { version }) => {
  if (version && typeof version === 'object') state.versions.unshift(version);
};
export const updateVersion = ({ state }, { version }) => {
  const at = state.versions.findIndex((v) => own(v, 'id') && v.id === version?.id);
  if (at >= 0) state.versions[at] = version;
};
export const deleteVersion = ({ state }, { versionId }) => {
  state.versions = state.versions.filter((v) => !(own(v, 'id') && v.id === versionId));
  if (state.selectedItemId === versionId) state.selectedItemId = undefined;
  if (state.editingVersionId === versionId) state.editingVersionId = undefined;
};
export const setSelectedItemId = ({ state }, { itemId }) => { state.selectedItemId = itemId; };
export const openVersionDialog = ({ state }, { versionId } = {}) => {
  state.isVersionDialogOpen = true;
  state.editingVersionId = versionId;
};
export const closeVersionDialog = ({ state }) => {
  state.isVersionDialogOpen = false;
  state.editingVersionId = undefined;
};
export const openDropdownMenu = ({ state }, { x, y, versionId }) => {
  state.dropdownMenu = { isOpen: true, x: Number(x) || 0, y: Number(y) || 0, targetVersionId: versionId, items: VERSION_MENU_ITEMS.map((i) => ({ ...i })) };
};
export const closeDropdownMenu = ({ state }) => { state.dropdownMenu = closedMenu(); };

export const selectVersions = ({ state }) => state.versions;
export const selectVersion = ({ state }, payload) => findVersion(state, idOf(payload));
export const selectSelectedItemId = ({ state }) => state.selectedItemId;
export const selectEditingVersionId = ({ state }) => state.editingVersionId;
export const selectDropdownMenuTargetVersionId = ({ state }) => state.dropdownMenu.targetVersionId;

const nowOf = (constants) => (typeof constants?.now === 'function' ? constants.now() : Date.now());

/** Everything the view shows; `constants.now` replaces the clock in tests. */
export function selectViewData({ state, constants }) {
  const now = nowOf(constants);
  const versions = state.versions.map((v) => {
    const selected = own(v, 'id') && v.id === state.selectedItemId;
    return {
      ...v,
      id: asText(v?.id),
      name: asText(v?.name),
      description: shownDescription(v),
      actionIndexText: asText(v?.actionIndex),
      formattedCreatedAt: formatRelativeTime(v?.createdAt, now),
      bc: selected ? 'pr' : 'bo',
      hbc: selected ? 'pr' : 'ac',
    };
  });
  const selected = versions.find((v) => v.id === state.selectedItemId && state.selectedItemId !== undefined);
  const detailFields = [];
  if (selected) {
    if (selected.description !== '') detailFields.push({ type: 'description', value: selected.description });
    detailFields.push({ type: 'text', label: 'Action', value: selected.actionIndexText });
    detailFields.push({ type: 'text', label: 'Created', value: selected.formattedCreatedAt });
    detailFields.push({ type: 'slot', slot: 'actions', label: 'Actions' });
  }
  return {
    versions,
    hasVersions: versions.length > 0,
    selectedItemId: selected?.id ?? '',
    hasSelection: Boolean(selected),
    selectedItemName: selected?.name ?? '',
    detailFields,
    isVersionDialogOpen: state.isVersionDialogOpen,
    versionForm: versionForm(state.editingVersionId !== undefined),
    dropdownMenu: state.dropdownMenu,
    resourceCategory: 'releases',
    resourceType: 'versions',
    selectedResourceId: 'versions',
  };
}

export const versionsStore = Object.freeze({
  createInitialState,
  setVersions,
  addVersion,
  updateVersion,
  deleteVersion,
  setSelectedItemId,
  openVersionDialog,
  closeVersionDialog,
  openDropdownMenu,
  closeDropdownMenu,
  selectVersions,
  selectVersion,
  selectSelectedItemId,
  selectEditingVersionId,
  selectDropdownMenuTargetVersionId,
  selectViewData,
});
