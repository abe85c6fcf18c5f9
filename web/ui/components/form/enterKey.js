// What Enter does in a form: whether a key press submits, and which button
// it presses (the first validating button, else the first).

/**
 * Does this key press submit? Enter without Shift, not while an input method
 * is composing, and not inside a textarea.
 * @param {{key: string, shiftKey?: boolean, isComposing?: boolean, keyCode?: number, inTextarea?: boolean}} k
 */
export const submitsOnEnter = (k) => k.key === 'Enter' && !k.shiftKey && !k.isComposing && k.keyCode !== 229 && !k.inTextarea;

/**
 * The button Enter presses, or null: none without buttons, and none when the
 * chosen button or the form is disabled (Enter then does nothing).
 * @param {Array<{id?: string, validate?: boolean, disabled?: boolean}>} buttons
 * @param {boolean} formDisabled
 */
export function enterButton(buttons, formDisabled) {
  const list = Array.isArray(buttons) ? buttons.filter((b) => b !== null && typeof b === 'object') : [];
  const button = list.find((b) => b.validate === true) ?? list[0];
  if (!button || formDisabled || button.disabled === true) return null;
  return button;
}
