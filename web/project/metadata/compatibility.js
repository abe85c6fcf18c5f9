// Whether this build may open a project: the stored format version, a recorded
// projection gap, the store's own format refusal, and the texts a page shows
// when a project fails to open. The checks only read; they never write.
import { isNonEmptyString as isText, isPlainObject } from '../../values/values.js';

const isFiniteNumber = (v) => typeof v === 'number' && Number.isFinite(v);

export const PROJECT_STORE_FORMAT_UNSUPPORTED = 'project_store_format_unsupported';
export const PROJECT_PROJECTION_GAP_INCOMPATIBLE = 'project_projection_gap_incompatible';

export const STORE_FORMAT_MESSAGE =
  'Unsupported project store format. This Quillmere Ziroruv build only supports the current project storage layout and will not repair older local stores automatically.';
export const SCHEMA_RESET_MESSAGE =
  'Unsupported project version. Make sure the project was created with Quillmere Ziroruv v1 or later. Contact Quillmere for support on migrating the old project.';
export const DATABASE_OPEN_MESSAGE = 'Failed to open the project database. Make sure the project folder still exists and Quillmere can access it.';
export const RESOLUTION_MISSING_MESSAGE = 'Project is missing required resolution settings.';
export const UNEXPECTED_OPEN_MESSAGE = 'Failed to open project. An unexpected error occurred while preparing the project.';

/** The text of a failure: its message when it has one, else the value itself as text. */
export function failureText(error) {
  if (error === undefined || error === null) return '';
  if (typeof error === 'string') return error;
  if (typeof error.message === 'string') return error.message;
  return String(error);
}

/** The error for a project written with another format version. */
export function createIncompatibleVersionError(storedVersion, formatVersion) {
  const v = isFiniteNumber(storedVersion) && storedVersion > 0 ? String(storedVersion) : '0';
  return new Error(
    `You're trying to open an incompatible project with version ${v} using Quillmere Ziroruv project format ${formatVersion}. For assistance, please reach out to Quillmere staff for support.`,
  );
}

/** The message of a projection gap record. */
export function projectionGapMessage(gap) {
  const type = isText(gap?.commandType) ? gap.commandType : 'unknown';
  const remote = gap?.remoteSchemaVersion;
  const supported = gap?.supportedSchemaVersion;
  let text = 'This project contains committed changes that this Quillmere Ziroruv build cannot project safely. Update Quillmere Ziroruv before opening the project.';
  if (isFiniteNumber(remote) && remote > 0 && isFiniteNumber(supported) && supported > 0) {
    text += ` Last incompatible command '${type}' uses schemaVersion ${remote}, while this client supports ${supported}.`;
  } else {
    text += ` Last incompatible command '${type}'.`;
  }
  if (isText(gap?.message)) text += ` ${gap.message}`;
  return text;
}

export function createProjectionGapError(gap) {
  const err = new Error(projectionGapMessage(gap));
  err.name = 'ProjectProjectionGapIncompatibleError';
  err.code = PROJECT_PROJECTION_GAP_INCOMPATIBLE;
  err.details = { projectionGap: structuredClone(gap) };
  return err;
}

/** The one store-format error the user sees, wrapping the store's own. */
export function createStoreFormatError(cause) {
  const err = new Error(STORE_FORMAT_MESSAGE, { cause });
  err.name = 'ProjectStoreFormatUnsupportedError';
  err.code = PROJECT_STORE_FORMAT_UNSUPPORTED;
  err.details = isPlainObject(cause?.details) ? structuredClone(cause.details) : undefined;
  return err;
}

/**
 * Format version check on an open store: an absent or other version fails.
 * @param {{ app: { get(key: string): Promise<any> } }} store
 * @param {number} formatVersion
 */
export async function assertStoreFormatVersion(store, formatVersion) {
  const stored = await store.app.get('creatorVersion');
  const version = isFiniteNumber(stored) ? stored : undefined;
  if (version !== formatVersion) throw createIncompatibleVersionError(version, formatVersion);
}

/** Format version check on a direct read (0 or nothing when the key is missing). */
export function assertDirectFormatVersion(storedVersion, formatVersion) {
  if (isFiniteNumber(storedVersion) && storedVersion !== formatVersion) throw createIncompatibleVersionError(storedVersion, formatVersion);
}

/** Fails when the store records a projection gap. */
export async function assertNoProjectionGap(store) {
  const gap = await store.app.get('projectorGap');
  if (isPlainObject(gap)) throw createProjectionGapError(gap);
}

export async function assertProjectCompatible(store, formatVersion) {
  await assertStoreFormatVersion(store, formatVersion);
  await assertNoProjectionGap(store);
}

export function isProjectCompatibilityError(error) {
  const code = error?.code;
  if (code === PROJECT_PROJECTION_GAP_INCOMPATIBLE || code === PROJECT_STORE_FORMAT_UNSUPPORTED) return true;
  const text = failureText(error);
  return ['incompatible project with version', 'cannot project safely', 'requires reset for schema version'].some((w) => text.includes(w));
}

export function getProjectCompatibilityMessage(error) {
  if (error?.code === PROJECT_STORE_FORMAT_UNSUPPORTED) return STORE_FORMAT_MESSAGE;
  const text = failureText(error);
  if (text.includes('requires reset for schema version')) return SCHEMA_RESET_MESSAGE;
  return text;
}

export function getProjectOpenErrorMessage(error) {
  if (isProjectCompatibilityError(error)) return getProjectCompatibilityMessage(error);
  const lower = failureText(error).toLowerCase();
  if (lower.includes('project resolution is required') && lower.includes('width') && lower.includes('height')) return RESOLUTION_MISSING_MESSAGE;
  if (lower.includes('unable to open database file') || lower.includes('(code: 14)')) return DATABASE_OPEN_MESSAGE;
  const text = failureText(error).trim();
  if (text === '' || text === 'Failed to open project.') return UNEXPECTED_OPEN_MESSAGE;
  if (text.toLowerCase().startsWith('failed to open project')) return text;
  return `Failed to open project. ${text}`;
}
