// The command envelope (the form in which a command is submitted, stored and
// exchanged) and the project format version derived from the app version.

import { deepCopy, isNonEmptyString, isPlainObject } from './copy.js';
import { generateId } from './ids.js';

export const COMMAND_ENVELOPE_SCHEMA_VERSION = 1;

export const commandEnvelopeSpec = Object.freeze({
  schemaVersion: COMMAND_ENVELOPE_SCHEMA_VERSION,
  requiredEnvelopeFields: Object.freeze(['id', 'projectId', 'partition', 'type', 'payload', 'actor', 'clientTs', 'schemaVersion']),
  optionalEnvelopeFields: Object.freeze(['meta']),
});

/**
 * @typedef {{id: string, projectId: string, partition: string, type: string, payload: object,
 *   actor: {userId: string, clientId: string}, clientTs: number, schemaVersion: number, meta?: object}} CommandEnvelope
 */

/**
 * Builds an envelope. Throws when no partition is given.
 * @param {{id?: string, projectId: string, partition: string, type: string, payload: object,
 *   actor: object, clientTs?: number, meta?: object}} input
 * @returns {CommandEnvelope}
 */
export function createCommandEnvelope({ id, projectId, partition, type, payload, actor, clientTs, meta }) {
  if (!isNonEmptyString(partition)) {
    const error = new Error('Command partition is required');
    error.code = 'command_partition_required';
    throw error;
  }
  const envelope = {
    id: isNonEmptyString(id) ? id : generateId(),
    projectId,
    partition,
    type,
    payload: deepCopy(payload),
    actor: deepCopy(actor),
    clientTs: typeof clientTs === 'number' && Number.isFinite(clientTs) ? clientTs : 0,
    schemaVersion: COMMAND_ENVELOPE_SCHEMA_VERSION,
  };
  if (meta !== undefined) envelope.meta = deepCopy(meta);
  return envelope;
}

/**
 * Keeps only the nine envelope fields of a stored record.
 * @param {object} record
 * @returns {CommandEnvelope}
 */
export function pickEnvelopeFields(record) {
  const out = {};
  if (!isPlainObject(record)) return out;
  for (const key of [...commandEnvelopeSpec.requiredEnvelopeFields, ...commandEnvelopeSpec.optionalEnvelopeFields]) {
    if (Object.hasOwn(record, key)) out[key] = record[key];
  }
  return out;
}

/**
 * The project format version: the digits before the first "." of the app version.
 * @param {unknown} appVersion
 * @returns {number}
 */
export function deriveProjectFormatVersion(appVersion) {
  if (!isNonEmptyString(appVersion)) {
    const error = new Error('appVersion must be a non-empty string');
    error.code = 'invalid_app_version';
    throw error;
  }
  const match = /^(\d+)\./.exec(appVersion);
  if (match === null) {
    const error = new Error(`Cannot derive project format version from appVersion '${appVersion}'`);
    error.code = 'invalid_app_version';
    throw error;
  }
  return Number.parseInt(match[1], 10);
}
