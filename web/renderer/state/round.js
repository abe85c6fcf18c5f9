// The renderer's one rounding rule: nearest integer, halves towards +infinity
// (2.5 -> 3, -2.5 -> -2). Every parsed length and position goes through it so
// that the parser and the drawing code never disagree by a pixel.

/**
 * @param {number} value
 * @returns {number}
 */
export function roundHalfUp(value) {
  // Math.round already breaks ties towards +infinity, but yields -0 for
  // -0.5..-0; parsed states are compared with a deep equality that tells
  // 0 and -0 apart, so -0 becomes 0.
  const rounded = Math.round(value);
  return rounded === 0 ? 0 : rounded;
}
