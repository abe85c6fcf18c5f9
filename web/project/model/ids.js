// Item ids: 12 characters (by default) from a 58-character alphabet without
// look-alikes (0, O, I, l), drawn from the cryptographic random source.
//
// Rejection sampling keeps every character equally likely: 256 mod 58 = 24,
// so only bytes below 232 are used (byte mod 58). Bytes are drawn in batches
// of ceil(1.6 * 256 * length / 232) and each batch is read from its last byte
// to its first. One generator per length is built and cached.

export const ID_ALPHABET = '123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz';
export const DEFAULT_ID_LENGTH = 12;
const ACCEPT_BELOW = 256 - (256 % ID_ALPHABET.length); // 232
const MAX_RANDOM_BYTES = 65536;

function batchSize(length) {
  return Math.ceil((1.6 * 256 * length) / ACCEPT_BELOW);
}

function normalizeLength(length) {
  return Number.isInteger(length) && length > 0 ? length : DEFAULT_ID_LENGTH;
}

/**
 * Builds an id generator over a random source.
 * @param {{getRandomValues: (bytes: Uint8Array) => Uint8Array}} [random]
 *   defaults to the platform's `crypto`, looked up on each draw
 * @returns {(length?: number) => string}
 */
export function createIdGenerator(random) {
  const source = () => random ?? globalThis.crypto;
  const perLength = new Map();
  const build = (length) => {
    const size = batchSize(length);
    return () => {
      let id = '';
      for (;;) {
        const bytes = new Uint8Array(size);
        // one getRandomValues call may fill at most 65,536 bytes
        for (let at = 0; at < size; at += MAX_RANDOM_BYTES) source().getRandomValues(bytes.subarray(at, Math.min(size, at + MAX_RANDOM_BYTES)));
        for (let i = size - 1; i >= 0; i -= 1) {
          const b = bytes[i];
          if (b >= ACCEPT_BELOW) continue;
          id += ID_ALPHABET[b % ID_ALPHABET.length];
          if (id.length === length) return id;
        }
      }
    };
  };
  return (length) => {
    const n = normalizeLength(length);
    let gen = perLength.get(n);
    if (gen === undefined) {
      gen = build(n);
      perLength.set(n, gen);
    }
    return gen();
  };
}

const sharedGenerator = createIdGenerator();

/**
 * A new id of `length` characters (12 when the length is not a positive integer).
 * @param {number} [length]
 * @returns {string}
 */
export function generateId(length = DEFAULT_ID_LENGTH) {
  return sharedGenerator(length);
}

/**
 * `prefix` followed by a new id.
 * @param {string} [prefix]
 * @param {number} [length]
 */
export function generatePrefixedId(prefix = '', length = DEFAULT_ID_LENGTH) {
  return `${prefix}${generateId(length)}`;
}
