// What the stage editors share: transform options, the character and sprite
// galleries (characters and dialogue box), and the stage rows' menu and look
// (characters and visuals).
import { isSpriteInGroup } from '../../spriteGroups.js';

const isPlain = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const hasText = (v) => typeof v === 'string' && v.length > 0;

/** Select options of a collection's non-folder items, labelled by name (else id). */
export const namedOptions = (c) => Object.keys(isPlain(c?.items) ? c.items : {}).filter((k) => isPlain(c.items[k]) && c.items[k].type !== 'folder')
  .map((k) => ({ value: k, label: hasText(c.items[k].name) ? c.items[k].name : k }));

/** The gallery's view data while no gallery shows. */
export const NO_GALLERY = Object.freeze({ source: {}, cardOf: undefined, tabs: [], tab: '', selectedId: '', hideSelect: true, dblclickPreview: false });

/** Gallery of characters; picking one is the choice (no "Select"). */
export function characterGallery(collection, rootId) {
  return {
    source: { collection, rootLabel: 'Ungrouped', rootId, filter: (item) => item.type === 'character' },
    cardOf: (item) => ({ name: hasText(item.name) ? item.name : 'Unnamed Character', fileId: item.fileId, placeholder: 'No Avatar' }),
    tabs: [], tab: '', selectedId: '', hideSelect: true, dblclickPreview: false,
  };
}

/**
 * Gallery of a character's sprites in one group, a tab per group when there are several.
 * @param {{ sprites: object, groups: object[], groupId?: string, choices?: Record<string, string>, rootId: string }} o
 */
export function spriteGallery({ sprites, groups, groupId, choices, rootId }) {
  const group = groups.find((g) => g.id === groupId) ?? groups[0];
  return {
    source: {
      collection: sprites, rootLabel: 'Ungrouped', rootId, hideEmpty: group.tags.length > 0,
      filter: (item) => item.type === 'image' && isSpriteInGroup(item, group),
    },
    cardOf: (item) => ({ name: hasText(item.name) ? item.name : item.id, fileId: item.fileId, previewFileId: item.fileId }),
    tabs: groups.length > 1 ? groups.map((g) => ({ id: g.id, label: g.name })) : [], tab: group.id,
    selectedId: choices?.[group.id] ?? '', hideSelect: false, dblclickPreview: true,
  };
}

/** Breadcrumb labels while a character's sprites are picked. */
export const spriteSelectCrumbs = (label, character) => [
  { id: 'current', label }, { id: 'character', label: hasText(character?.name) ? character.name : 'Character' }, 'Sprite Selection',
];

export const GALLERY_VIEW = Object.freeze({
  'qmw-resource-gallery#gallery${galleryKey} :tabs=${tabs} tab="${tab}" :source=${source} :cardOf=${cardOf} selectedId="${selectedId}" ?hideSelect=${hideSelect} ?dblclickPreview=${dblclickPreview}': '',
});

export const GALLERY_REFS = Object.freeze({
  'gallery*': {
    eventListeners: {
      'item-click': { handler: 'handleGalleryPick' }, 'explorer-item-click': { handler: 'handleGalleryExplorerPick' },
      'tab-change': { handler: 'handleGalleryTab' }, 'select-click': { handler: 'handleSpriteSelect' },
    },
  },
});

/**
 * Asks, at the pointer, what to do with a stage row: "Move Up" and "Move Down" where the row can go, "Delete" always.
 * @returns {Promise<'up'|'down'|'delete'|undefined>}
 */
export async function askStageRowAction(deps, _event, { up, down }) {
  const items = [
    ...(up ? [{ label: 'Move Up', type: 'item', key: 'up', value: 'up' }] : []),
    ...(down ? [{ label: 'Move Down', type: 'item', key: 'down', value: 'down' }] : []),
    { label: 'Delete', type: 'item', key: 'delete', value: 'delete' },
  ];
  const answer = await deps.appService?.showDropdownMenu?.({ items, x: _event.clientX, y: _event.clientY, place: 'bs' });
  return answer?.item?.key;
}

export const STAGE_ROW_STYLES = Object.freeze({
  '.stageRow': { display: 'flex', gap: 'var(--spacing-lg)', 'align-items': 'flex-start', padding: 'var(--spacing-md)', border: '1px solid var(--border)', 'border-radius': 'var(--border-radius-md)' },
  '.empty': { width: '200px', height: '120px', display: 'flex', 'align-items': 'center', 'justify-content': 'center', color: 'var(--muted-foreground)', 'font-size': 'var(--sm-font-size)' },
  '.caption': { 'font-size': 'var(--sm-font-size)', color: 'var(--foreground)' },
});

export const SPRITE_BOX_STYLES = Object.freeze({
  '.spriteColumn': { display: 'flex', 'flex-direction': 'column', gap: 'var(--spacing-xs)' },
  '.spriteBox': { width: '200px', height: '120px', border: '1px solid var(--border)', 'border-radius': 'var(--border-radius-md)', cursor: 'pointer', overflow: 'hidden' },
  '.caption': { 'font-size': 'var(--sm-font-size)', color: 'var(--foreground)' },
  '.groups': { display: 'flex', gap: 'var(--spacing-sm)', 'flex-wrap': 'wrap' },
  '.groupBox': { padding: 'var(--spacing-xs) var(--spacing-md)', border: '1px dashed var(--border)', 'border-radius': 'var(--border-radius-md)', cursor: 'pointer', color: 'var(--foreground)', 'font-size': 'var(--sm-font-size)' },
  '.groupBox[data-filled="true"]': { 'border-style': 'solid', background: 'var(--accent)' },
});
