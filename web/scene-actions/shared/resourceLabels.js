// Texts the resource cards show for a layout's type.
const LAYOUT_TYPE_LABELS = Object.freeze({
  general: 'General', 'save-load': 'Save / Load', confirmDialog: 'Confirm Dialog', history: 'History',
  'dialogue-adv': 'Dialogue ADV', 'dialogue-nvl': 'Dialogue NVL', choice: 'Choice',
});

/** The card label of a layout type; an unknown type as it is, a missing one "Layout". */
export function layoutTypeLabel(type) {
  if (typeof type !== 'string' || type === '') return 'Layout';
  return Object.hasOwn(LAYOUT_TYPE_LABELS, type) ? LAYOUT_TYPE_LABELS[type] : type;
}
