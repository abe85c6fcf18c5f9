// Focus helpers for the overlays: the element that really has focus (through
// open shadow roots), and the focusable controls of a subtree in flat order
// (light children, open shadow roots and slotted nodes included).

const FOCUSABLE = 'a[href], button, input, select, textarea, [tabindex], [contenteditable="true"], summary';

/** The focused element, followed into open shadow roots. */
export function deepActiveElement(doc = document) {
  let el = doc.activeElement;
  while (el?.shadowRoot?.activeElement) el = el.shadowRoot.activeElement;
  return el;
}

function visible(el) {
  if (el.disabled || el.getAttribute('tabindex') === '-1' || el.hidden) return false;
  if (el.localName === 'input' && el.type === 'hidden') return false;
  const cs = getComputedStyle(el);
  if (cs.visibility === 'hidden' || cs.display === 'none') return false;
  return el.getClientRects().length > 0;
}

/** Focusable elements under `root` in flat-tree order. */
export function focusables(root) {
  const out = [];
  const walk = (node) => {
    if (node.nodeType !== 1 && node.nodeType !== 11) return;
    if (node.nodeType === 1) {
      if (node.matches(FOCUSABLE) && visible(node)) out.push(node);
      if (node.localName === 'slot') {
        for (const n of node.assignedNodes({ flatten: true })) walk(n);
        return;
      }
      if (node.shadowRoot) {
        walk(node.shadowRoot);
        return;
      }
    }
    for (const child of node.children) walk(child);
  };
  walk(root);
  return out;
}
