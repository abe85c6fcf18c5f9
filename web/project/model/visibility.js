// Visibility conditions of layout elements. The element stores a condition
// text in `$when`; the editor edits one structured rule {target, op "eq",
// value}, which is parsed out of that text and written back into it. Parsing
// the text form of a rule gives the rule back.
import { getRuntimeConditionTargets, isRuntimeConditionTarget } from './runtimeConditions.js';

export const SAVE_DATA_AVAILABLE_TARGET = 'item.savedAt';
export const DIALOGUE_CHARACTER_TARGET = 'dialogue.characterId';

const IDENTIFIER = /^[A-Za-z_$][A-Za-z0-9_$]*$/;

/**
 * "variables." + id for identifier ids, else the bracket form with the id as
 * a JSON string; undefined for an empty or non-string id.
 * @param {unknown} id
 */
export function toVariableTarget(id) {
  if (typeof id !== 'string' || id === '') return undefined;
  return IDENTIFIER.test(id) ? 'variables.' + id : 'variables[' + JSON.stringify(id) + ']';
}

function readQuoted(text, start) {
  // text[start] is the quote; returns [inner raw, index after closing quote] or null
  const quote = text[start];
  for (let i = start + 1; i < text.length; i += 1) {
    if (text[i] === '\\') { i += 1; continue; }
    if (text[i] === quote) return [text.slice(start + 1, i), i + 1];
  }
  return null;
}

function decodeQuoted(raw, quote) {
  if (quote === '"') {
    try {
      const value = JSON.parse('"' + raw + '"');
      return typeof value === 'string' ? value : undefined;
    } catch {
      return undefined;
    }
  }
  return raw.replace(/\\(.)/g, '$1');
}

/**
 * Reads a variable target at the start of the text.
 * @returns {{id: string, rest: string}|undefined}
 */
function readVariableTarget(text) {
  const dotted = /^variables\.([A-Za-z_$][A-Za-z0-9_$]*)/.exec(text);
  if (dotted) return { id: dotted[1], rest: text.slice(dotted[0].length) };
  if (!text.startsWith('variables[')) return undefined;
  const quote = text[10];
  if (quote !== '"' && quote !== "'") return undefined;
  const read = readQuoted(text, 10);
  if (!read || text[read[1]] !== ']') return undefined;
  const id = decodeQuoted(read[0], quote);
  if (id === undefined || id === '') return undefined;
  return { id, rest: text.slice(read[1] + 1) };
}

/** The variable id of a variable target, else undefined. */
export function parseVariableTarget(target) {
  if (typeof target !== 'string') return undefined;
  const read = readVariableTarget(target);
  return read && read.rest === '' ? read.id : undefined;
}

const NUMBER_TEXT = /^-?\d+(\.\d+)?([eE][+-]?\d+)?$/;

function parseValue(text) {
  if (text === 'true') return { value: true };
  if (text === 'false') return { value: false };
  if (NUMBER_TEXT.test(text)) {
    const n = Number(text);
    return Number.isFinite(n) ? { value: n } : undefined;
  }
  if (text.startsWith('"')) {
    const read = readQuoted(text, 0);
    if (!read || read[1] !== text.length) return undefined;
    const value = decodeQuoted(read[0], '"');
    return value === undefined ? undefined : { value };
  }
  return undefined;
}

function parseComparison(rest) {
  const match = /^\s*==\s*/.exec(rest);
  if (!match) return undefined;
  return parseValue(rest.slice(match[0].length));
}

function isKnownTarget(target) {
  return isRuntimeConditionTarget(target) || target === SAVE_DATA_AVAILABLE_TARGET || target === DIALOGUE_CHARACTER_TARGET;
}

/** One clause as a structured rule, or undefined. */
function parseClause(part) {
  if (part === 'item.savedAt' || part === 'item.date') return { target: SAVE_DATA_AVAILABLE_TARGET, op: 'eq', value: true };
  if (part === '!item.savedAt' || part === '!item.date') return { target: SAVE_DATA_AVAILABLE_TARGET, op: 'eq', value: false };
  const known = /^[A-Za-z_$][A-Za-z0-9_$.]*/.exec(part);
  if (known && isKnownTarget(known[0])) {
    const parsed = parseComparison(part.slice(known[0].length));
    if (parsed) return { target: known[0], op: 'eq', value: parsed.value };
  }
  const variable = readVariableTarget(part);
  if (variable) {
    const parsed = parseComparison(variable.rest);
    if (parsed) return { target: toVariableTarget(variable.id), op: 'eq', value: parsed.value };
  }
  return undefined;
}

/** Index of the ")" closing the "(" at `open`, honouring quotes; -1 if none. */
function matchingParen(text, open) {
  let depth = 0;
  for (let i = open; i < text.length; i += 1) {
    const c = text[i];
    if (c === '"' || c === "'") {
      const read = readQuoted(text, i);
      if (!read) return -1;
      i = read[1] - 1;
    } else if (c === '(') depth += 1;
    else if (c === ')') {
      depth -= 1;
      if (depth === 0) return i;
    }
  }
  return -1;
}

function stripEnclosingParens(part) {
  let text = part.trim();
  while (text.startsWith('(') && matchingParen(text, 0) === text.length - 1) text = text.slice(1, -1).trim();
  return text;
}

/**
 * The clauses of a condition text split at top-level "&&". A top-level "||"
 * binds looser than "&&", so such a text is one clause: splitting it would
 * regroup it into a different rule.
 */
export function splitConditionClauses(text) {
  const parts = [];
  let depth = 0;
  let quote = null;
  let start = 0;
  for (let i = 0; i < text.length; i += 1) {
    const c = text[i];
    if (quote) {
      if (c === '\\') i += 1;
      else if (c === quote) quote = null;
    } else if (c === '"' || c === "'") quote = c;
    else if (c === '(') depth += 1;
    else if (c === ')') depth -= 1;
    else if (c === '|' && text[i + 1] === '|' && depth === 0) {
      return [stripEnclosingParens(text)].filter((p) => p !== '');
    } else if (c === '&' && text[i + 1] === '&' && depth === 0) {
      parts.push(text.slice(start, i));
      start = i + 2;
      i += 1;
    }
  }
  parts.push(text.slice(start));
  return parts.map(stripEnclosingParens).filter((p) => p !== '');
}

/**
 * True when quotes in the text hold grouping or logic ("(", ")", "&&", "||"):
 * the template language does not treat quotes specially, so such a text is
 * split differently there and must be passed on exactly as written.
 */
export function hasQuotedSyntax(text) {
  let quote = null;
  for (let i = 0; i < text.length; i += 1) {
    const c = text[i];
    if (quote) {
      if (c === quote) quote = null;
      else if (c === '(' || c === ')' || ((c === '&' || c === '|') && text[i + 1] === c)) return true;
    } else if (c === '"' || c === "'") quote = c;
  }
  return false;
}

/**
 * Non-empty texts joined: one unchanged, several each in parentheses joined
 * with " && ", none gives undefined.
 * @param {...unknown} texts
 */
export function joinConditions(...texts) {
  const kept = texts.filter((t) => typeof t === 'string' && t.trim() !== '');
  if (kept.length === 0) return undefined;
  if (kept.length === 1) return kept[0];
  return kept.map((t) => '(' + t + ')').join(' && ');
}

/** The text form of a rule's value (null and absent as ""; never throws). */
export function conditionValueText(value) {
  if (value === null || value === undefined) return '';
  try {
    return String(value);
  } catch {
    return '';
  }
}

/**
 * The text form of a rule; only op "eq" with a non-empty target gives one.
 * @param {{target?: unknown, op?: unknown, value?: unknown}} condition
 * @returns {string|undefined}
 */
export function visibilityConditionToText(condition) {
  if (!condition || typeof condition !== 'object') return undefined;
  const { target, op, value } = condition;
  if (op !== 'eq' || typeof target !== 'string' || target === '') return undefined;
  if (target === SAVE_DATA_AVAILABLE_TARGET && typeof value === 'boolean') return value ? 'item.savedAt' : '!item.savedAt';
  let written;
  if ((typeof value === 'number' && Number.isFinite(value)) || typeof value === 'boolean') written = String(value);
  else written = JSON.stringify(conditionValueText(value));
  return target + ' == ' + written;
}

/**
 * Splits a `$when` text into its structured rule (the first clause that reads
 * as one) and the rest.
 * @param {unknown} text
 * @returns {{baseWhen: string|undefined, visibilityCondition: object|undefined}}
 */
export function parseVisibilityCondition(text) {
  if (typeof text !== 'string' || text.trim() === '') return { baseWhen: undefined, visibilityCondition: undefined };
  const parts = splitConditionClauses(text);
  if (parts.length === 0) return { baseWhen: undefined, visibilityCondition: undefined };
  const index = parts.findIndex((p) => parseClause(p) !== undefined);
  if (index < 0) return { baseWhen: text, visibilityCondition: undefined };
  const rest = parts.filter((_, i) => i !== index);
  return { baseWhen: joinConditions(...rest), visibilityCondition: parseClause(parts[index]) };
}

/**
 * Condition targets for the editor: the runtime targets, then Save Data
 * Available when asked for, then the current dialogue character.
 * @param {{includeSaveDataAvailable?: boolean}} [options]
 */
export function getLayoutConditionTargets({ includeSaveDataAvailable = false } = {}) {
  const out = getRuntimeConditionTargets();
  if (includeSaveDataAvailable) {
    out[SAVE_DATA_AVAILABLE_TARGET] = {
      id: SAVE_DATA_AVAILABLE_TARGET, target: SAVE_DATA_AVAILABLE_TARGET, name: 'Save Data Available', type: 'boolean',
      source: 'slot', description: 'Whether this save/load slot already has saved data',
    };
  }
  out[DIALOGUE_CHARACTER_TARGET] = {
    id: DIALOGUE_CHARACTER_TARGET, target: DIALOGUE_CHARACTER_TARGET, name: 'Current Dialogue Character', type: 'string',
    source: 'dialogue', valueKind: 'character', description: 'The current dialogue speaker character id for the active line',
  };
  return out;
}
