// SHA-256 of stored bytes through the web platform's digest.

/**
 * @param {ArrayBuffer | Uint8Array} bytes
 * @returns {Promise<string>} 64 lower-case hexadecimal characters
 */
export async function sha256Hex(bytes) {
  const subtle = globalThis.crypto?.subtle;
  if (!subtle || typeof subtle.digest !== 'function') {
    throw Object.assign(new Error('SHA-256 hashing is unavailable in this runtime.'), { code: 'sha256_unavailable' });
  }
  const digest = new Uint8Array(await subtle.digest('SHA-256', bytes));
  return Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
}
