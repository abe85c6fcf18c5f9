// Option lists of the choice elements: which entries are headings,
// separators or choosable items, and finding the item of a value.
import { deepEqual } from './deepEqual.js';

/**
 * The kind of one option: "section" (a heading), "separator" or "item".
 * The dropdown menu also reads "label" as a heading (`labelIsHeading`).
 * @param {unknown} option
 * @param {{labelIsHeading?: boolean}} [o]
 * @returns {'section'|'separator'|'item'}
 */
export function optionKind(option, { labelIsHeading = false } = {}) {
  const type = option !== null && typeof option === 'object' ? option.type : undefined;
  if (type === 'section' || (labelIsHeading && type === 'label')) return 'section';
  if (type === 'separator') return 'separator';
  return 'item';
}

/** The list itself when it is an array, else an empty list (entries keep their positions). */
export const optionList = (options) => (Array.isArray(options) ? options : []);

/** Index in `options` of the first item whose value deeply equals `value`, or -1. */
export function findItemIndex(options, value) {
  const list = Array.isArray(options) ? options : [];
  return list.findIndex((o) => o !== null && typeof o === 'object' && optionKind(o) === 'item' && deepEqual(o.value, value));
}

/** Does any item carry an `icon` key (then every row reserves an icon column)? */
export const anyIcon = (options) => optionList(options).some((o) => o !== null && typeof o === 'object' && Object.hasOwn(o, 'icon'));

/** Text of a label, suffix or shortcut: never markup, null and absent as empty. */
export const textOf = (v) => (v === undefined || v === null ? '' : String(v));

/** The end text of a row: its shortcut, else its suffix text. */
export const endText = (o) => textOf(o.shortcut ?? o.suffixText);

/** The props a single-value choice (select, segmented control) takes. */
export const singleChoicePropsSchema = {
  type: 'object',
  properties: {
    options: { type: 'array' },
    selectedValue: {},
    placeholder: { type: 'string' },
    noClear: { type: 'boolean' },
    addOption: { type: 'object' },
    disabled: { type: 'boolean' },
    onChange: {},
    w: { type: 'string' },
  },
};
