// The line content model: a line's dialogue text as a list of text and
// reference segments, the normalisation every writer applies before storing,
// the offset operations behind splitting and merging lines, and the line
// helpers (cloning, comparing) the scene editor and its draft rely on.
//
// Format. A content is a non-empty array; the empty content is one text
// segment with text "". A text segment holds `text` (may contain "\n", never
// U+200B or "\r", non-empty once normalised) and optional `textStyle`,
// `textStyleId` and `furigana`. A reference segment holds `reference`
// ({resourceId}) and the same optional formats. A reference may carry, in
// memory only, a non-enumerable `__displayText` (the chip label): cloning and
// JSON never copy it, so stored content keeps only the id.
//
// Offsets. Every offset is counted in UTF-16 units on the plain text, where a
// reference counts as its display text. References are never cut.
//
// Safety. Stored content comes from other machines: only own properties are
// read, `textStyle.fill` must be colour syntax (it becomes an inline colour of
// an editor run) and ids travel URI-encoded in run style text, so stored data
// can never add CSS to a run.
//
// Every function is pure except `setLineDialogueContent`, which writes into
// the line it is given (callers pass a fresh clone).
import { isNonEmptyString, isPlainObject as isObject } from '../values/values.js';

export const ACCENT_TEXT_COLOR = '#b45309';
export const ZERO_WIDTH_SPACE = '\u200B';

export const TEXT_STYLE_ID_PROPERTY = '--qmw-text-style-id';
export const FURIGANA_TEXT_PROPERTY = '--qmw-furigana-text';
export const FURIGANA_TEXT_STYLE_ID_PROPERTY = '--qmw-furigana-text-style-id';
export const COLOR_PROPERTY = 'color';

const hasOwn = Object.hasOwn;

function own(object, key) {
  return isObject(object) && hasOwn(object, key) ? object[key] : undefined;
}


// ------------------------------------------------------------ text and labels

function toText(value) {
  if (typeof value === 'string') return value;
  if (typeof value === 'number' || typeof value === 'boolean' || typeof value === 'bigint') return String(value);
  return '';
}

/** Text with U+200B removed and CR LF / lone CR turned into LF. @param {unknown} value @returns {string} */
export function normalizeContentText(value) {
  return toText(value).replace(/\u200B/g, '').replace(/\r\n?/g, '\n');
}

/** As normalizeContentText, then every run of line feeds becomes one space. @param {unknown} value @returns {string} */
export function normalizeSingleLineText(value) {
  return normalizeContentText(value).replace(/\n+/g, ' ');
}

/** Trimmed, without a leading run of "@" and "/". @param {unknown} value @returns {string} */
export function normalizeReferenceLabel(value) {
  return toText(value).trim().replace(/^[@/]+/, '');
}

// ------------------------------------------------------------ colour syntax

const NAMED_COLORS = new Set(`aliceblue antiquewhite aqua aquamarine azure beige bisque black blanchedalmond
blue blueviolet brown burlywood cadetblue chartreuse chocolate coral cornflowerblue cornsilk crimson cyan
darkblue darkcyan darkgoldenrod darkgray darkgreen darkgrey darkkhaki darkmagenta darkolivegreen darkorange
darkorchid darkred darksalmon darkseagreen darkslateblue darkslategray darkslategrey darkturquoise darkviolet
deeppink deepskyblue dimgray dimgrey dodgerblue firebrick floralwhite forestgreen fuchsia gainsboro ghostwhite
gold goldenrod gray green greenyellow grey honeydew hotpink indianred indigo ivory khaki lavender lavenderblush
lawngreen lemonchiffon lightblue lightcoral lightcyan lightgoldenrodyellow lightgray lightgreen lightgrey
lightpink lightsalmon lightseagreen lightskyblue lightslategray lightslategrey lightsteelblue lightyellow lime
limegreen linen magenta maroon mediumaquamarine mediumblue mediumorchid mediumpurple mediumseagreen
mediumslateblue mediumspringgreen mediumturquoise mediumvioletred midnightblue mintcream mistyrose moccasin
navajowhite navy oldlace olive olivedrab orange orangered orchid palegoldenrod palegreen paleturquoise
palevioletred papayawhip peachpuff peru pink plum powderblue purple rebeccapurple red rosybrown royalblue
saddlebrown salmon sandybrown seagreen seashell sienna silver skyblue slateblue slategray slategrey snow
springgreen steelblue tan teal thistle tomato turquoise violet wheat white whitesmoke yellow yellowgreen
transparent currentcolor`.split(/\s+/));

const HEX_COLOR = /^#(?:[0-9a-f]{3}|[0-9a-f]{4}|[0-9a-f]{6}|[0-9a-f]{8})$/i;
const NUM = String.raw`[+-]?(?:\d+\.?\d*|\.\d+)(?:e[+-]?\d+)?(?:%|deg)?`;
const FUNCTION_COLOR = new RegExp(String.raw`^(?:rgba?|hsla?)\(\s*${NUM}(?:\s*,\s*|\s+)${NUM}(?:\s*,\s*|\s+)${NUM}(?:\s*[,/]\s*${NUM})?\s*\)$`, 'i');

/**
 * True for colour syntax only: hex of 3, 4, 6 or 8 digits, rgb()/rgba()/
 * hsl()/hsla() with numeric arguments, or a CSS colour keyword.
 * @param {unknown} value
 */
export function isColorSyntax(value) {
  if (typeof value !== 'string') return false;
  const text = value.trim();
  return HEX_COLOR.test(text) || FUNCTION_COLOR.test(text) || NAMED_COLORS.has(text.toLowerCase());
}

// ------------------------------------------------------------ segment fields

/**
 * The inline formats kept on a segment: fontWeight "bold", fontStyle
 * "italic", textDecoration "underline" and a colour `fill`; undefined when
 * nothing is kept.
 * @param {unknown} value
 * @returns {{fontWeight?: 'bold', fontStyle?: 'italic', textDecoration?: 'underline', fill?: string} | undefined}
 */
export function normalizeSegmentTextStyle(value) {
  if (!isObject(value)) return undefined;
  const out = {};
  if (own(value, 'fontWeight') === 'bold') out.fontWeight = 'bold';
  if (own(value, 'fontStyle') === 'italic') out.fontStyle = 'italic';
  if (own(value, 'textDecoration') === 'underline') out.textDecoration = 'underline';
  const fill = own(value, 'fill');
  if (isColorSyntax(fill)) out.fill = fill.trim();
  return Object.keys(out).length > 0 ? out : undefined;
}

/** The value when it is a non-empty string, else undefined. @param {unknown} value */
export function normalizeTextStyleId(value) {
  return isNonEmptyString(value) ? value : undefined;
}

/** Ruby text over a run: {text (single line, non-empty), textStyleId?}, else undefined. @param {unknown} value */
export function normalizeFurigana(value) {
  if (!isObject(value)) return undefined;
  const text = normalizeSingleLineText(own(value, 'text'));
  if (text === '') return undefined;
  const out = { text };
  const textStyleId = normalizeTextStyleId(own(value, 'textStyleId'));
  if (textStyleId !== undefined) out.textStyleId = textStyleId;
  return out;
}

function copyFormats(target, source) {
  const textStyle = normalizeSegmentTextStyle(own(source, 'textStyle'));
  if (textStyle !== undefined) target.textStyle = textStyle;
  const textStyleId = normalizeTextStyleId(own(source, 'textStyleId'));
  if (textStyleId !== undefined) target.textStyleId = textStyleId;
  const furigana = normalizeFurigana(own(source, 'furigana'));
  if (furigana !== undefined) target.furigana = furigana;
  return target;
}

/** The variable id of a reference (or legacy mention) segment, else undefined. @param {unknown} segment */
export function getReferenceResourceId(segment) {
  const id = own(own(segment, 'reference'), 'resourceId');
  if (isNonEmptyString(id)) return id;
  const mention = own(segment, 'mention');
  const mentionId = own(mention, 'id');
  if (isNonEmptyString(mentionId)) return mentionId;
  const label = own(mention, 'label');
  return isNonEmptyString(label) ? label : undefined;
}

/** The chip label: the hidden display text, else the resource id, else "". @param {unknown} segment @returns {string} */
export function getReferenceDisplayText(segment) {
  const shown = own(own(segment, 'reference'), '__displayText');
  if (isNonEmptyString(shown)) return shown;
  return getReferenceResourceId(segment) ?? '';
}

function setDisplayText(reference, text) {
  Object.defineProperty(reference, '__displayText', { value: text, enumerable: false, writable: true, configurable: true });
}

/**
 * A fresh reference segment holding only `resourceId` (plus the hidden label
 * and the kept formats), or undefined when the segment names no resource.
 * @param {unknown} segment
 */
export function normalizeReferenceSegment(segment) {
  const resourceId = getReferenceResourceId(segment);
  if (resourceId === undefined) return undefined;
  const reference = { resourceId };
  const source = own(segment, 'reference');
  const candidates = [own(source, '__displayText'), own(source, 'label'), own(own(segment, 'mention'), 'label'), resourceId];
  let label = '';
  for (const candidate of candidates) {
    label = normalizeReferenceLabel(candidate);
    if (label !== '') break;
  }
  setDisplayText(reference, label !== '' ? label : resourceId);
  return copyFormats({ reference }, segment);
}

// ------------------------------------------------------------ content

/** A new empty content: one text segment with empty text. */
export function createEmptyDialogueContent() {
  return [{ text: '' }];
}

function isReference(segment) {
  return hasOwn(segment, 'reference');
}

function styleKey(segment) {
  return JSON.stringify({
    textStyle: segment.textStyle ?? {},
    textStyleId: segment.textStyleId ?? '',
    furigana: segment.furigana ?? {},
  });
}

function normalizeEntry(entry) {
  const reference = normalizeReferenceSegment(entry);
  if (reference !== undefined) return reference;
  const text = normalizeContentText(own(entry, 'text'));
  if (text === '') return undefined;
  return copyFormats({ text }, entry);
}

function mergeSegments(segments) {
  const out = [];
  let lastKey = '';
  for (const segment of segments) {
    const previous = out[out.length - 1];
    if (!isReference(segment)) {
      const key = styleKey(segment);
      if (previous !== undefined && !isReference(previous) && key === lastKey) {
        previous.text += segment.text;
        continue;
      }
      lastKey = key;
    }
    out.push(segment);
  }
  return out;
}

/**
 * Fresh normalised segments: empty texts dropped, formats normalised,
 * neighbouring text runs of equal style merged. Possibly empty.
 * @param {unknown} content
 */
export function normalizeContentSegments(content) {
  if (!Array.isArray(content)) return [];
  const segments = [];
  for (const entry of content) {
    const segment = normalizeEntry(entry);
    if (segment !== undefined) segments.push(segment);
  }
  return mergeSegments(segments);
}

/** normalizeContentSegments, or the empty content when nothing is left. @param {unknown} content */
export function normalizeDialogueContent(content) {
  const segments = normalizeContentSegments(content);
  return segments.length > 0 ? segments : createEmptyDialogueContent();
}

function visibleText(segment) {
  return isReference(segment) ? getReferenceDisplayText(segment) : segment.text;
}

/** The visible text: texts and reference labels joined. @param {unknown} content @returns {string} */
export function getContentPlainText(content) {
  return normalizeContentSegments(content).map(visibleText).join('');
}

/** Length of the plain text in UTF-16 units; the unit of every editor offset. @param {unknown} content */
export function getContentLength(content) {
  return getContentPlainText(content).length;
}

/** The contents one after the other, normalised; equal runs at the seams merge. @param {...unknown} contents */
export function concatDialogueContents(...contents) {
  const segments = [];
  for (const content of contents) segments.push(...normalizeContentSegments(content));
  return normalizeDialogueContent(segments);
}

/** Equal once both are normalised (compared as JSON). */
export function isSameDialogueContent(a, b) {
  return JSON.stringify(normalizeDialogueContent(a)) === JSON.stringify(normalizeDialogueContent(b));
}

function cutAt(segments, k) {
  const left = [];
  const right = [];
  let s = 0;
  for (const segment of segments) {
    const length = visibleText(segment).length;
    if (k <= s) right.push(segment);
    else if (k >= s + length) left.push(segment);
    else if (isReference(segment)) left.push(segment);
    else {
      const head = { ...segment, text: segment.text.slice(0, k - s) };
      const tail = { ...segment, text: segment.text.slice(k - s) };
      if (head.text !== '') left.push(head);
      if (tail.text !== '') right.push(tail);
    }
    s += length;
  }
  return [left, right];
}

function toOffset(value) {
  return typeof value === 'number' && !Number.isNaN(value) ? value : 0;
}

/**
 * The content cut at two offsets into `before`, `middle` and `after`, each
 * normalised. A reference is never cut: one that holds an offset strictly
 * inside stays wholly on the left of it. `end` below `start` counts as
 * `start`. Both cuts are made on the whole content, so `middle` never
 * reaches past `end`.
 * @param {unknown} content
 * @param {number} start
 * @param {number} [end]
 */
export function splitDialogueContent(content, start, end = start) {
  const from = Math.max(0, toOffset(start));
  const to = Math.max(from, toOffset(end));
  const segments = normalizeContentSegments(content);
  const [throughEnd, after] = cutAt(segments, to);
  const [before, middle] = cutAt(throughEnd, from);
  return {
    before: normalizeDialogueContent(before),
    middle: normalizeDialogueContent(middle),
    after: normalizeDialogueContent(after),
  };
}

// ------------------------------------------------------------ lines

/** The line's normalised content; the empty content when anything is missing. @param {unknown} line */
export function getLineDialogueContent(line) {
  return normalizeDialogueContent(own(own(own(line, 'actions'), 'dialogue'), 'content'));
}

/**
 * Sets the line's dialogue content (normalised) in place and returns the
 * line; other dialogue fields stay. A clearing dialogue (`clear` true, no
 * content) given the empty content is left as it is, since a content beside
 * `clear` would make the next normalisation drop the `clear`.
 * @template T
 * @param {T} line
 * @param {unknown} content
 * @returns {T}
 */
export function setLineDialogueContent(line, content) {
  if (!isObject(line)) return line;
  if (!isObject(own(line, 'actions'))) line.actions = {};
  const actions = line.actions;
  if (!isObject(own(actions, 'dialogue'))) actions.dialogue = {};
  const dialogue = actions.dialogue;
  const next = normalizeDialogueContent(content);
  const isEmpty = next.length === 1 && next[0].text === '' && Object.keys(next[0]).length === 1;
  if (isEmpty && own(dialogue, 'clear') === true && !hasOwn(dialogue, 'content')) return line;
  dialogue.content = next;
  return line;
}

function isPlainRecord(value) {
  if (value === null || typeof value !== 'object') return false;
  const proto = Object.getPrototypeOf(value);
  return proto === Object.prototype || proto === null;
}

// Deep copy keeping plain objects, arrays and non-object values; any other
// object (and a function, or a value met again on its own path) is left out.
function plainCopy(value, open) {
  if (typeof value === 'function') return undefined;
  if (value === null || typeof value !== 'object') return value;
  if (open.has(value)) return undefined;
  if (Array.isArray(value)) {
    open.add(value);
    const out = [];
    for (const entry of value) {
      const copy = plainCopy(entry, open);
      if (copy !== undefined || entry === undefined) out.push(copy);
    }
    open.delete(value);
    return out;
  }
  if (!isPlainRecord(value)) return undefined;
  open.add(value);
  const out = {};
  for (const key of Object.keys(value)) {
    const entry = value[key];
    const copy = plainCopy(entry, open);
    if (copy === undefined && entry !== undefined) continue;
    Object.defineProperty(out, key, { value: copy, writable: true, enumerable: true, configurable: true });
  }
  open.delete(value);
  return out;
}

/**
 * A deep structured clone of the line. When the line holds something
 * structured cloning refuses (a DOM node, a function), the clone is only
 * `id`, `sectionId` and a plain copy of `actions`.
 * @param {unknown} line
 */
export function cloneSceneLine(line) {
  try {
    return structuredClone(line);
  } catch (error) {
    if (error?.name !== 'DataCloneError') throw error;
    const record = { id: own(line, 'id'), sectionId: own(line, 'sectionId'), actions: plainCopy(own(line, 'actions'), new Set()) };
    return record;
  }
}

/** Clones of the entries whose `id` is a non-empty string, in order. @param {unknown} lines */
export function normalizeSceneLines(lines) {
  if (!Array.isArray(lines)) return [];
  const out = [];
  for (const line of lines) if (isNonEmptyString(own(line, 'id'))) out.push(cloneSceneLine(line));
  return out;
}

function withEmptyContent(line) {
  const clone = cloneSceneLine(line);
  if (!isObject(clone)) return clone;
  if (!isObject(own(clone, 'actions'))) clone.actions = {};
  if (!isObject(own(clone.actions, 'dialogue'))) clone.actions.dialogue = {};
  clone.actions.dialogue.content = createEmptyDialogueContent();
  return clone;
}

/** True when both lists hold equal lines, index by index. Order matters. */
export function areSceneLinesEqual(a, b) {
  const left = Array.isArray(a) ? a : [];
  const right = Array.isArray(b) ? b : [];
  if (left.length !== right.length) return false;
  for (let i = 0; i < left.length; i += 1) {
    if (!isSceneLineEqual(left[i], right[i])) return false;
  }
  return true;
}

/** One line against another, by the rule of areSceneLinesEqual. */
export function isSceneLineEqual(x, y) {
  if (x === y) return true;
  if (own(x, 'id') !== own(y, 'id') || own(x, 'sectionId') !== own(y, 'sectionId')) return false;
  // the common case, a copy of an unchanged line, without normalising and cloning both
  if (sameText(x, y)) return true;
  if (!isSameDialogueContent(getLineDialogueContent(x), getLineDialogueContent(y))) return false;
  return JSON.stringify(withEmptyContent(x)) === JSON.stringify(withEmptyContent(y));
}

function sameText(x, y) {
  try {
    return JSON.stringify(x) === JSON.stringify(y);
  } catch {
    return false;
  }
}

// ------------------------------------------------------------ editor run style text

/**
 * The entries of a run's style text: split on ";", the name before the first
 * ":" and the value after it, both trimmed; entries without a name dropped.
 * @param {unknown} styleText
 * @returns {Array<[string, string]>}
 */
export function parseStyleText(styleText) {
  const out = [];
  for (const part of toText(styleText).split(';')) {
    const colon = part.indexOf(':');
    if (colon < 0) continue;
    const name = part.slice(0, colon).trim();
    if (name !== '') out.push([name, part.slice(colon + 1).trim()]);
  }
  return out;
}

/** Entries as "name: value", joined with "; " and ended with ";"; "" for none. @param {Array<[string, string]>} entries */
export function formatStyleText(entries) {
  return entries.length > 0 ? entries.map(([name, value]) => `${name}: ${value}`).join('; ') + ';' : '';
}

/** The value of the last entry with that name, else undefined. @param {unknown} styleText @param {string} name */
export function getStyleTextValue(styleText, name) {
  let value;
  for (const [key, entry] of parseStyleText(styleText)) if (key === name) value = entry;
  return value;
}

/**
 * Style text with the named entries removed and the given ones appended in
 * order; an empty or missing value only removes.
 * @param {unknown} styleText
 * @param {Record<string, string | undefined | null>} properties
 */
export function setStyleTextProperties(styleText, properties) {
  const names = Object.keys(properties);
  const kept = parseStyleText(styleText).filter(([name]) => !names.includes(name));
  for (const name of names) {
    const value = properties[name];
    if (typeof value === 'string' && value !== '') kept.push([name, value]);
  }
  return formatStyleText(kept);
}

function decodeStyleValue(value) {
  if (value === undefined) return undefined;
  try {
    return decodeURIComponent(value);
  } catch {
    return value;
  }
}

/**
 * The style properties a segment's formats put on an editor run: colour
 * first, then the text style id, then furigana; ids and furigana
 * URI-component encoded.
 * @param {unknown} segment
 * @returns {Record<string, string | undefined>}
 */
export function getSegmentRunStyleProperties(segment) {
  const fill = normalizeSegmentTextStyle(own(segment, 'textStyle'))?.fill;
  const textStyleId = normalizeTextStyleId(own(segment, 'textStyleId'));
  const furigana = normalizeFurigana(own(segment, 'furigana'));
  return {
    [COLOR_PROPERTY]: fill,
    [TEXT_STYLE_ID_PROPERTY]: textStyleId === undefined ? undefined : encodeURIComponent(textStyleId),
    [FURIGANA_TEXT_PROPERTY]: furigana === undefined ? undefined : encodeURIComponent(furigana.text),
    [FURIGANA_TEXT_STYLE_ID_PROPERTY]: furigana?.textStyleId === undefined ? undefined : encodeURIComponent(furigana.textStyleId),
  };
}

/**
 * The run form of a segment's formats: the bold, italic and underline flags
 * and the style text.
 * @param {unknown} segment
 * @returns {{bold: boolean, italic: boolean, underline: boolean, style: string}}
 */
export function getSegmentRunFormat(segment) {
  const textStyle = normalizeSegmentTextStyle(own(segment, 'textStyle')) ?? {};
  return {
    bold: textStyle.fontWeight === 'bold',
    italic: textStyle.fontStyle === 'italic',
    underline: textStyle.textDecoration === 'underline',
    style: setStyleTextProperties('', getSegmentRunStyleProperties(segment)),
  };
}

/**
 * The segment formats a run carries (the reverse of getSegmentRunFormat),
 * normalised, so an invalid colour or empty id is dropped.
 * @param {{bold?: boolean, italic?: boolean, underline?: boolean, style?: string}} run
 * @returns {{textStyle?: object, textStyleId?: string, furigana?: object}}
 */
export function getRunSegmentFormats(run) {
  const style = own(run, 'style');
  const textStyle = {};
  if (own(run, 'bold') === true) textStyle.fontWeight = 'bold';
  if (own(run, 'italic') === true) textStyle.fontStyle = 'italic';
  if (own(run, 'underline') === true) textStyle.textDecoration = 'underline';
  const fill = getStyleTextValue(style, COLOR_PROPERTY);
  if (fill !== undefined) textStyle.fill = fill;
  return copyFormats({}, {
    textStyle,
    textStyleId: decodeStyleValue(getStyleTextValue(style, TEXT_STYLE_ID_PROPERTY)),
    furigana: {
      text: decodeStyleValue(getStyleTextValue(style, FURIGANA_TEXT_PROPERTY)),
      textStyleId: decodeStyleValue(getStyleTextValue(style, FURIGANA_TEXT_STYLE_ID_PROPERTY)),
    },
  });
}
