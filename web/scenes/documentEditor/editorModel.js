// Pure rules of the scene document editor: the block-mode key table, the
// reference targets and menus, the "/" trigger, the chip-aware delete range
// and the line-list comparison. The element applies them; nothing here
// touches the DOM or the rich-text core.
import { generateId } from '../../project/model/ids.js';
import {
  createEmptyDialogueContent,
  getReferenceDisplayText,
  isSameDialogueContent,
  getLineDialogueContent,
  normalizeDialogueContent,
  normalizeReferenceLabel,
} from '../lineContent.js';
import { isPlainObject as isObject } from '../../values/values.js';

export const DELETE_SHORTCUT_MS = 1200;
export const PROGRAMMATIC_FOCUS_MS = 750;
export const POINTER_DOWN_MS = 1000;
export const INPUT_FALLBACK_MS = 1000;
export const LEFT_GUTTER_WITH_NUMBERS = 60;
export const LEFT_GUTTER_WITHOUT_NUMBERS = 26;
export const MIN_RIGHT_GUTTER = 24;

const hasOwn = Object.hasOwn;

// ------------------------------------------------------------ lines

/**
 * A record for a paragraph that has no line yet: a new id, the neighbour's
 * section and only an empty dialogue action.
 * @param {string | undefined} sectionId
 */
export function createNewLineRecord(sectionId) {
  const line = { id: generateId(), actions: { dialogue: { content: createEmptyDialogueContent() } } };
  if (sectionId !== undefined) line.sectionId = sectionId;
  return line;
}

/**
 * Whether two line lists differ for the change event: count, or at some
 * index the id, the dialogue content or the JSON of the actions. Records
 * kept by identity are skipped without looking inside.
 */
export function haveLinesChanged(previous, next) {
  if (previous.length !== next.length) return true;
  for (let i = 0; i < next.length; i++) {
    const a = previous[i];
    const b = next[i];
    if (a === b) continue;
    if (a?.id !== b?.id) return true;
    if (!isSameDialogueContent(getLineDialogueContent(a), getLineDialogueContent(b))) return true;
    if (JSON.stringify(a?.actions) !== JSON.stringify(b?.actions)) return true;
  }
  return false;
}

// ------------------------------------------------------------ block-mode keys

/**
 * The block-mode reading of a keydown.
 * @param {{key: string, code?: string, shiftKey?: boolean, altKey?: boolean, ctrlKey?: boolean, metaKey?: boolean, timeStamp?: number}} event
 * @param {{awaitingCharacter?: boolean, awaitingDeleteAt?: number | null}} state
 * @returns {{action: string | null, handled: boolean, shortcut?: string, awaitingCharacter: boolean, awaitingDeleteAt: number | null}}
 *   `action` one of "previous", "next", "textEnd", "textStart", "newLineAfter", "newLineBefore", "preview",
 *   "swapUp", "swapDown", "characterShortcut", "deleteLine", "suppress" or null (not ours)
 */
export function readBlockKey(event, state = {}) {
  const { key, code = '', shiftKey = false, altKey = false, ctrlKey = false, metaKey = false } = event;
  const now = event.timeStamp ?? 0;
  const plain = !shiftKey && !altKey && !ctrlKey && !metaKey;
  const result = (action, extra = {}) => ({
    action,
    handled: action !== null,
    awaitingCharacter: false,
    awaitingDeleteAt: null,
    ...extra,
  });
  const isModifierKey = ['Shift', 'Alt', 'Control', 'Meta', 'AltGraph', 'CapsLock'].includes(key);

  if (state.awaitingCharacter) {
    if (isModifierKey) return result(null, { awaitingCharacter: true });
    return /^[0-9]$/.test(key) ? result('characterShortcut', { shortcut: key }) : result('consumed');
  }
  const waitingDelete = typeof state.awaitingDeleteAt === 'number' && now - state.awaitingDeleteAt <= DELETE_SHORTCUT_MS;
  if (waitingDelete && plain && key === 'd') return result('deleteLine');
  if (waitingDelete && isModifierKey) return result(null, { awaitingDeleteAt: state.awaitingDeleteAt });

  if (ctrlKey || metaKey) return result(null);
  if (altKey && !shiftKey) {
    if (code === 'KeyJ' || code === 'ArrowDown') return result('swapDown');
    if (code === 'KeyK' || code === 'ArrowUp') return result('swapUp');
  }
  if (shiftKey && !altKey) {
    if (code === 'KeyA') return result('textEnd');
    if (code === 'KeyI') return result('textStart');
  }
  if (!altKey) {
    if (key === 'ArrowUp' || key === 'k' || key === 'K') return result('previous');
    if (key === 'ArrowDown' || key === 'j' || key === 'J') return result('next');
    if (key === 'Enter') return result('textEnd');
    if (key === 'i' && !shiftKey) return result('textStart');
    if (key === 'o') return result('newLineAfter');
    if (key === 'O') return result('newLineBefore');
    if (key === 'p' || key === 'P') return result('preview');
    if (plain && key === 'c') return result('consumed', { awaitingCharacter: true });
    if (plain && key === 'd') return result('consumed', { awaitingDeleteAt: now });
  }
  if (!altKey && isEditingKey(key)) return result('suppress');
  return result(null);
}

const EDITING_KEYS = new Set(['Backspace', 'Delete', 'Enter', 'Tab', 'ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'Home', 'End', 'PageUp', 'PageDown']);

/** Printable characters and the keys that would move or change text. */
export function isEditingKey(key) {
  return EDITING_KEYS.has(key) || (typeof key === 'string' && [...key].length === 1);
}

/** One printable character (the typed-character fallback's keys). */
export function isPrintableKey(key) {
  return typeof key === 'string' && [...key].length === 1;
}

// ------------------------------------------------------------ references

/**
 * Reference targets as the editor keeps them: trimmed labels without leading
 * "@" and "/", no empty labels, ids as strings (else the label), first of
 * each id wins.
 * @param {unknown} targets
 * @returns {Array<{id: string, label: string, variableType?: string}>}
 */
export function normalizeMentionTargets(targets) {
  const out = [];
  const seen = new Set();
  for (const entry of Array.isArray(targets) ? targets : []) {
    if (!isObject(entry)) continue;
    const label = normalizeReferenceLabel(hasOwn(entry, 'label') ? entry.label : '');
    if (label === '') continue;
    const rawId = hasOwn(entry, 'id') ? entry.id : undefined;
    const id = rawId === undefined || rawId === null || rawId === '' ? label : String(rawId);
    if (seen.has(id)) continue;
    seen.add(id);
    const target = { id, label };
    if (typeof entry.variableType === 'string' && entry.variableType !== '') target.variableType = entry.variableType;
    out.push(target);
  }
  return out;
}

const TRIGGER = /(^|\s)\/([a-z0-9._-]*)$/i;

/**
 * The "/" trigger at the end of the text before the caret in one run.
 * @param {string} textBefore
 * @returns {{startOffset: number, query: string} | null}
 */
export function findReferenceTrigger(textBefore) {
  const match = TRIGGER.exec(textBefore);
  if (!match) return null;
  return { startOffset: match.index + match[1].length, query: match[2] };
}

/** Items of the reference menu for a query: targets whose label or id starts with it. */
export function referenceMenuItems(targets, query) {
  const q = String(query ?? '').toLowerCase();
  return targets
    .filter((t) => q === '' || t.label.toLowerCase().startsWith(q) || t.id.toLowerCase().startsWith(q))
    .map((t) => menuItem(`mention:${t.id}`, t.label, t.variableType));
}

function menuItem(id, label, suffixText) {
  const item = { id, label };
  if (suffixText) item.suffixText = suffixText;
  return item;
}

/** Items for "change-reference": every target, or one disabled "No variables". */
export function changeReferenceItems(targets) {
  if (targets.length === 0) return [{ id: 'no-reference-targets', label: 'No variables', disabled: true }];
  return targets.map((t) => menuItem(`reference:${t.id}`, t.label, t.variableType));
}

/** Items for choosing a text style, or one disabled "No text styles". */
export function textStyleItems(textStyles) {
  const styles = (Array.isArray(textStyles) ? textStyles : []).filter((s) => isObject(s) && typeof s.id === 'string' && s.id !== '');
  if (styles.length === 0) return [{ id: 'no-text-styles', label: 'No text styles', disabled: true }];
  return styles.map((s) => ({ id: `text-style:${s.id}`, label: typeof s.name === 'string' && s.name !== '' ? s.name : s.id }));
}

/** The style and furigana entries shared by the chip and selection menus. */
function formatItems({ hasTextStyle, hasFurigana }) {
  const items = [
    hasTextStyle ? { id: 'edit-text-style', label: 'Edit text style' } : { id: 'add-text-style', label: 'Add text style' },
    hasFurigana ? { id: 'edit-furigana', label: 'Edit furigana' } : { id: 'add-furigana', label: 'Add furigana' },
  ];
  if (hasTextStyle) items.push({ id: 'remove-text-style', label: 'Remove text style' });
  if (hasFurigana) items.push({ id: 'remove-furigana', label: 'Remove furigana' });
  return items;
}

/** Menu of a chip. */
export function chipMenuItems(formats) {
  return [
    { id: 'change-reference', label: 'Change variable' },
    { id: 'remove-reference', label: 'Remove variable' },
    ...formatItems(formats),
  ];
}

/** Menu of a text selection. */
export function selectionMenuItems(formats) {
  return formatItems(formats);
}

/**
 * Where the reference menu goes, relative to the surface.
 * @param {{left: number, bottom: number} | null} caretRect
 * @param {{left: number, top: number, width: number}} surfaceRect
 */
export function referenceMenuOffset(caretRect, surfaceRect) {
  const left = Math.max(12, Math.min(surfaceRect.width - 292, (caretRect?.left ?? surfaceRect.left) - surfaceRect.left));
  const top = Math.max(18, (caretRect?.bottom ?? surfaceRect.top) - surfaceRect.top + 12);
  return { left, top };
}

/** Whether a chip needs a space after it: the text after it does not start with white space or , . ! ? ; : */
export function needsSpaceAfterChip(textAfter) {
  return !/^[\s,.!?;:]/.test(textAfter ?? '');
}

// ------------------------------------------------------------ deleting

/**
 * A delete range widened so that it covers every reference it overlaps: a
 * one-character delete touching a chip removes the whole chip.
 * @param {unknown} content
 * @param {number} start
 * @param {number} end
 * @returns {[number, number]}
 */
export function expandRangeOverReferences(content, start, end) {
  let a = start;
  let b = end;
  let s = 0;
  for (const segment of normalizeDialogueContent(content)) {
    const isReference = isObject(segment.reference);
    const length = isReference ? getReferenceDisplayText(segment).length : segment.text.length;
    if (isReference && length > 0 && start < s + length && end > s) {
      a = Math.min(a, s);
      b = Math.max(b, s + length);
    }
    s += length;
  }
  return [a, b];
}
