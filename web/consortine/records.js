// Event-log records shared by both client stores: payload bytes, lenient
// integers, and the comparison key that says whether two committed events
// with one id are the same event.

import { isPlainObject, syncError } from './errors.js';
import { isNonEmptyString as isText } from '../values/values.js';

const encoder = new TextEncoder();
const decoder = new TextDecoder('utf-8', { fatal: false });

/** UTF-8 bytes of a payload's JSON text. */
export function encodePayload(payload) {
  let text;
  try {
    text = JSON.stringify(payload);
  } catch {
    text = undefined;
  }
  if (typeof text !== 'string') throw syncError('payload must be JSON-serializable');
  return encoder.encode(text);
}

function isByteList(value) {
  return Array.isArray(value) && value.every((b) => Number.isInteger(b) && b >= 0 && b <= 255);
}

function bytesOf(value) {
  if (value instanceof Uint8Array) return value;
  if (value instanceof ArrayBuffer) return new Uint8Array(value);
  if (ArrayBuffer.isView(value)) return new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
  if (isByteList(value)) return Uint8Array.from(value);
  if (value && typeof value === 'object') {
    if (value.type === 'Buffer' && isByteList(value.data)) return Uint8Array.from(value.data);
    if (isByteList(value.bytes)) return Uint8Array.from(value.bytes);
    const keys = Object.keys(value);
    if (keys.length > 0 && keys.every((k) => /^\d+$/.test(k))) {
      const ordered = keys.map(Number).sort((a, b) => a - b);
      const bytes = ordered.map((k) => value[k]);
      if (isByteList(bytes)) return Uint8Array.from(bytes);
    }
  }
  return null;
}

/** Parses a payload column in any of the shapes a driver may hand back. */
export function decodePayload(value) {
  if (typeof value === 'string') return JSON.parse(value);
  const bytes = bytesOf(value);
  if (!bytes) throw syncError('payload must be stored as text or bytes');
  return JSON.parse(decoder.decode(bytes));
}

/** Integer columns read leniently: bigints become numbers, text is parsed base 10, else 0. */
export function toInteger(value) {
  if (typeof value === 'bigint') return Number(value);
  if (typeof value === 'number') return Number.isFinite(value) ? Math.trunc(value) : 0;
  const n = Number.parseInt(String(value ?? ''), 10);
  return Number.isNaN(n) ? 0 : n;
}

function sortKeys(value) {
  if (Array.isArray(value)) return value.map(sortKeys);
  if (value && typeof value === 'object') {
    const out = {};
    for (const k of Object.keys(value).sort()) out[k] = sortKeys(value[k]);
    return out;
  }
  return value;
}

/** JSON text that identifies a committed event's content. */
export function committedComparisonKey(event) {
  const key = {};
  if (typeof event.partition === 'string' && event.partition) key.partition = event.partition;
  if (typeof event.type === 'string' && event.type) key.type = event.type;
  if (Number.isInteger(event.schemaVersion) && event.schemaVersion > 0) key.schemaVersion = event.schemaVersion;
  key.payload = sortKeys(event.payload);
  key.meta = Number.isFinite(event.clientTs) ? { clientTs: event.clientTs } : {};
  return JSON.stringify(key);
}

/** `clientTs` of an incoming event: its own, else meta.clientTs, else 0. */
export function clientTsOf(item) {
  if (Number.isFinite(item?.clientTs)) return Math.trunc(item.clientTs);
  if (isPlainObject(item?.meta) && Number.isFinite(item.meta.clientTs)) return Math.trunc(item.meta.clientTs);
  return 0;
}

/**
 * Throws unless a committed event carries every column the log needs: a
 * positive integer committed id, id, partition and type as non-empty text,
 * an integer schema version and a JSON payload. Checked before any write, so
 * that a bad event fails its whole batch instead of being dropped.
 */
export function assertCommittedEvent(event) {
  const label = isText(event?.id) ? `committed event ${event.id}` : 'committed event';
  const bad = (what) => syncError(`${label} is invalid: ${what}`, 'invalid_committed_event');
  if (!isText(event?.id)) throw bad('id must be non-empty text');
  if (!Number.isSafeInteger(event.committedId) || event.committedId <= 0) throw bad('committedId must be a positive integer');
  if (!isText(event.partition)) throw bad('partition must be non-empty text');
  if (!isText(event.type)) throw bad('type must be non-empty text');
  if (!Number.isInteger(event.schemaVersion)) throw bad('schemaVersion must be an integer');
  try {
    encodePayload(event.payload);
  } catch {
    throw bad('payload must be JSON-serializable');
  }
}

/** Committed id of an incoming value: the integer it names, else NaN (never a silent 0). */
export function committedIdOf(value) {
  if (typeof value === 'bigint') return Number(value);
  if (typeof value === 'number') return Number.isInteger(value) ? value : Number.NaN;
  if (typeof value === 'string' && /^\d+$/.test(value)) return Number(value);
  return Number.NaN;
}
