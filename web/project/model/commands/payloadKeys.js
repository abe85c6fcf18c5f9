// The payload key rule of a command type ("exact" or "allowed" keys), the
// first step of every payload check.

import { COMMAND_PAYLOAD_KEYS } from '../catalogue.js';
import { createPayloadValidationError } from '../validation.js';
import { validateAllowedKeys, validateExactKeys } from '../validators/blocks.js';

/**
 * Checks `payload` against the catalogue's key list for `type` (path "payload").
 * @param {string} type
 * @param {unknown} payload
 */
export function validatePayloadKeys(type, payload) {
  const rule = COMMAND_PAYLOAD_KEYS[type];
  const errorFactory = createPayloadValidationError;
  if (rule.mode === 'exact') return validateExactKeys({ value: payload, expectedKeys: rule.keys, path: 'payload', errorFactory });
  return validateAllowedKeys({ value: payload, allowedKeys: rule.keys, path: 'payload', errorFactory });
}
