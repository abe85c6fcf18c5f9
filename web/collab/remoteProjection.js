// Whether this build can apply a command another author committed, and the
// session's projection policy: the first command it cannot apply becomes the
// session's projection gap, and no remote command after it is applied.

import { COMMAND_ENVELOPE_SCHEMA_VERSION, isKnownCommandType, validateCommandPayload } from '../project/model/index.js';
import { cloneCommandObject } from '../project/repository/modelAdapter.js';

const isPosInt = (v) => Number.isInteger(v) && v > 0;
const COMPATIBLE = Object.freeze({ status: 'compatible', reason: 'ok' });

function result(status, reason, remote, supported, message) {
  return { status, reason, supportedSchemaVersion: supported, remoteSchemaVersion: remote, message };
}

/**
 * @param {any} command
 * @param {{ supportedSchemaVersion?: number }} [options]
 */
export function checkRemoteCommandCompatibility(command, { supportedSchemaVersion } = {}) {
  const supported = isPosInt(supportedSchemaVersion) ? supportedSchemaVersion : COMMAND_ENVELOPE_SCHEMA_VERSION;
  const remote = isPosInt(command?.schemaVersion) ? command.schemaVersion : COMMAND_ENVELOPE_SCHEMA_VERSION;
  if (remote > supported) return result('future', 'schema_version_future', remote, supported, `schemaVersion ${remote} is newer than supported ${supported}`);
  const type = command?.type;
  if (!isKnownCommandType(type)) {
    return result('invalid', 'unsupported_command_type', remote, supported, `Unsupported command type: ${typeof type === 'string' && type ? type : 'unknown'}`);
  }
  try {
    const copy = cloneCommandObject({ command });
    copy.schemaVersion = COMMAND_ENVELOPE_SCHEMA_VERSION;
    const checked = validateCommandPayload(copy);
    if (!checked?.valid) return result('invalid', 'validation_failed', remote, supported, checked?.error?.message || 'validation failed');
  } catch (err) {
    return result('invalid', 'validation_failed', remote, supported, err?.message || 'validation failed');
  }
  return result('compatible', 'ok', remote, supported, 'ok');
}

/**
 * The projection gap record of a command this build could not apply.
 * @param {{ command: any, committedEvent?: any, sourceType?: string, compatibility?: any, reason?: string, message?: string }} args
 */
export function createProjectionGapRecord({ command, committedEvent, sourceType, compatibility, reason, message }) {
  const gap = {};
  if (Number.isFinite(committedEvent?.committedId)) gap.committedId = committedEvent.committedId;
  gap.eventId = committedEvent?.id ?? command?.id;
  gap.commandId = command?.id;
  gap.commandType = command?.type;
  gap.remoteSchemaVersion = compatibility?.remoteSchemaVersion ?? (isPosInt(command?.schemaVersion) ? command.schemaVersion : COMMAND_ENVELOPE_SCHEMA_VERSION);
  gap.supportedSchemaVersion = compatibility?.supportedSchemaVersion ?? COMMAND_ENVELOPE_SCHEMA_VERSION;
  if (sourceType) gap.sourceType = sourceType;
  gap.reason = reason ?? compatibility?.reason ?? 'unknown';
  gap.message = message ?? compatibility?.message ?? 'projection skipped';
  return gap;
}

/**
 * One per session; it remembers the first gap.
 * @param {{ supportedSchemaVersion?: number }} [options]
 */
export function createRemoteProjectionPolicy({ supportedSchemaVersion } = {}) {
  let gap = null;
  const withGap = (out) => (gap ? { ...out, projectionGap: structuredClone(gap) } : out);
  return {
    resolveCommittedCommand({ command, committedEvent, sourceType, isFromCurrentActor } = {}) {
      if (isFromCurrentActor) {
        return withGap({ compatibility: { ...COMPATIBLE, message: 'ok' }, projectionStatus: 'applied' });
      }
      const compatibility = checkRemoteCommandCompatibility(command, { supportedSchemaVersion });
      if (gap) return withGap({ compatibility, projectionStatus: 'skipped_due_to_gap' });
      if (compatibility.status === 'compatible') return { compatibility, projectionStatus: 'applied' };
      gap = createProjectionGapRecord({ command, committedEvent, sourceType, compatibility });
      return withGap({ compatibility, projectionStatus: compatibility.status === 'future' ? 'skipped_future' : 'skipped_invalid' });
    },
    /**
     * A compatible command that the repository refused: it becomes the gap
     * (when there is none yet), like an incompatible one. Gives the gap.
     */
    recordProjectionFailure({ command, committedEvent, sourceType, error }) {
      if (!gap) {
        const remote = isPosInt(command?.schemaVersion) ? command.schemaVersion : COMMAND_ENVELOPE_SCHEMA_VERSION;
        const supported = isPosInt(supportedSchemaVersion) ? supportedSchemaVersion : COMMAND_ENVELOPE_SCHEMA_VERSION;
        const message = error?.message || 'projection failed';
        gap = createProjectionGapRecord({
          command, committedEvent, sourceType,
          compatibility: result('invalid', 'creator_model_projection_failed', remote, supported, message),
        });
      }
      return structuredClone(gap);
    },
    getProjectionGap: () => (gap ? structuredClone(gap) : null),
  };
}
