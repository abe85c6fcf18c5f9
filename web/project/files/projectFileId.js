// Project file ids join file-system paths, so only a short, plain id may pass.

const FILE_ID = /^[A-Za-z0-9_-]{1,128}$/;

/**
 * The trimmed id when it is 1 to 128 of A-Z, a-z, 0-9, "_" and "-".
 * @param {unknown} id
 * @param {{ label?: string }} [options]
 * @returns {string}
 */
export function assertProjectFileId(id, { label = 'Project file id' } = {}) {
  const trimmed = typeof id === 'string' ? id.trim() : '';
  if (!FILE_ID.test(trimmed)) throw Object.assign(new Error(`${label} is invalid.`), { code: 'invalid_file_id' });
  return trimmed;
}
