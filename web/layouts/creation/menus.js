// The element tree's context menus of the layout editor as data, and their
// preparation for one render: entries are kept or dropped by their `$when`
// (a template-language condition over `layoutType` only), creation entries
// become "new-child-item" values carrying the element template for the
// project's resolution, and stray labels and separators are cleaned away.
import { evaluateCondition } from '../../framework/mortise/index.js';
import { createElementFromCreateType } from '../../project/model/elementCatalogue.js';

const label = (text) => Object.freeze({ label: text, type: 'label' });
const create = (text, createType, when) => Object.freeze({ label: text, type: 'item', createType, ...(when ? { $when: when } : {}) });
const action = (text, value) => Object.freeze({ label: text, type: 'item', value });
const SEPARATOR = Object.freeze({ type: 'separator' });
const when = (layoutType) => `layoutType == "${layoutType}"`;

const PLAIN = Object.freeze([
  create('Container', 'container'),
  create('Sprite', 'sprite'),
  create('Spritesheet Animation', 'spritesheet-animation'),
  create('Particle', 'particle'),
  create('Text', 'text'),
  create('Slider', 'slider'),
  create('Fragment', 'fragment-ref'),
]);
const CONFIRM = Object.freeze([
  create('Container (Confirm OK)', 'container-confirm-dialog-ok', when('confirmDialog')),
  create('Container (Confirm Cancel)', 'container-confirm-dialog-cancel', when('confirmDialog')),
]);
const ADV = Object.freeze([
  create('Text (Dialogue Content)', 'text-dialogue-content', when('dialogue-adv')),
  create('Text (Character Name)', 'text-character-name', when('dialogue-adv')),
]);
const NVL = Object.freeze([
  create('Container (Dialogue Line)', 'container-dialogue-line', when('dialogue-nvl')),
  create('Text (Line Character Name)', 'text-dialogue-line-character-name', when('dialogue-nvl')),
  create('Text (Line Content)', 'text-dialogue-line-content', when('dialogue-nvl')),
]);
const HISTORY = Object.freeze([
  create('Container (History Item)', 'container-history-line', when('history')),
  create('Text (History Character Name)', 'text-history-line-character-name', when('history')),
  create('Text (History Line Content)', 'text-history-line-content', when('history')),
]);
const SAVE_LOAD = Object.freeze([
  create('Container (Save/Load Slot)', 'container-save-load-slot', when('save-load')),
  create('Sprite (Save Image)', 'sprite-save-load-slot-image', when('save-load')),
  create('Text (Save Date)', 'text-save-load-slot-date', when('save-load')),
]);
const EDIT = Object.freeze([label('Edit'), action('Rename', 'rename-item'), action('Delete', 'delete-item')]);

/** Right-click on an element of a layout. */
export const contextMenuItems = Object.freeze([
  label('Add Element'), ...PLAIN, ...CONFIRM, ...ADV, ...NVL, ...HISTORY,
  create('Container (Choice Item)', 'container-choice-item', when('choice')),
  ...SAVE_LOAD,
  create('Text (Choice Item)', 'text-choice-item-content', when('choice')),
  SEPARATOR, ...EDIT,
]);

/** Right-click on the empty area of a layout's tree (the element goes to the root). */
export const emptyContextMenuItems = Object.freeze([label('Add Element'), ...PLAIN, ...CONFIRM, ...SAVE_LOAD, ...ADV, ...NVL, ...HISTORY]);

/** Right-click on an element of a control. */
export const controlContextMenuItems = EDIT;

/** Right-click on the empty area of a control's tree. */
export const controlEmptyContextMenuItems = Object.freeze([label('Add Element'), create('Rect', 'rect')]);

const isCreation = (entry) => typeof entry.createType === 'string';

function keeps(entry, layoutType) {
  if (typeof entry.$when !== 'string') return true;
  try {
    return evaluateCondition(entry.$when, { layoutType });
  } catch {
    return false;
  }
}

/**
 * Drops labels with no item before the next label or the end, separators at
 * the start or after another separator, and separators at the end.
 */
export function cleanMenu(entries) {
  const out = [];
  entries.forEach((entry, index) => {
    if (entry.type === 'label') {
      const next = entries.slice(index + 1).find((e) => e.type !== 'separator');
      if (next?.type === 'item') out.push(entry);
      return;
    }
    if (entry.type === 'separator' && (out.length === 0 || out.at(-1).type === 'separator')) return;
    out.push(entry);
  });
  while (out.length > 0 && out.at(-1).type === 'separator') out.pop();
  return out;
}

function toItem(entry, projectResolution) {
  if (!isCreation(entry)) {
    const { $when, ...rest } = entry;
    return rest;
  }
  const { template } = createElementFromCreateType(entry.createType, { projectResolution });
  return { label: entry.label, type: 'item', value: { action: 'new-child-item', ...template } };
}

/**
 * The menus of one owner kind for one render.
 * @param {{resourceType?: string, layoutType?: string, projectResolution?: {width: number, height: number}}} o
 * @returns {{element: object[], leaf: object[], empty: object[]}} `element` for container types,
 *   `leaf` for every other element, `empty` for the empty area
 */
export function prepareMenus({ resourceType = 'layouts', layoutType, projectResolution } = {}) {
  const controls = resourceType === 'controls';
  const prepare = (list) => cleanMenu(list.filter((e) => keeps(e, layoutType)).map((e) => toItem(e, projectResolution)));
  const elementList = controls ? controlContextMenuItems : contextMenuItems;
  const element = prepare(elementList);
  const leaf = prepare(elementList.filter((e) => !isCreation(e)));
  return { element, leaf, empty: prepare(controls ? controlEmptyContextMenuItems : emptyContextMenuItems) };
}
