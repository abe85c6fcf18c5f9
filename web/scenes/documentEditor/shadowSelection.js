// Document and window getters that see into shadow roots while a document
// editor is connected: the focused element is the innermost one across
// shadow roots, and the selection is the one of the shadow root that holds
// it. Chromium offers ShadowRoot.getSelection; WebKit does not, so there the
// selection is a view whose boundary points come from
// Selection.getComposedRanges and whose methods go to the real selection.
// Use counts per document and window; the last release restores the
// originals.

const counts = new WeakMap();

function deepActiveElement(doc, original) {
  let active = original.call(doc);
  while (active && active.shadowRoot && active.shadowRoot.activeElement) active = active.shadowRoot.activeElement;
  return active;
}

/** A Selection-like view of `selection` with un-retargeted points inside `root`. */
function composedView(selection, root) {
  let range;
  try {
    range = selection.getComposedRanges({ shadowRoots: [root] })[0];
  } catch {
    try {
      range = selection.getComposedRanges(root)[0];
    } catch {
      range = undefined;
    }
  }
  if (!range || !root.contains(range.startContainer)) return null;
  const backward = selection.direction === 'backward';
  const points = backward
    ? { anchorNode: range.endContainer, anchorOffset: range.endOffset, focusNode: range.startContainer, focusOffset: range.startOffset }
    : { anchorNode: range.startContainer, anchorOffset: range.startOffset, focusNode: range.endContainer, focusOffset: range.endOffset };
  return new Proxy(selection, {
    get(target, name) {
      if (Object.hasOwn(points, name)) return points[name];
      if (name === 'isCollapsed') return range.collapsed;
      if (name === 'getRangeAt') {
        return (i) => {
          if (i !== 0) return target.getRangeAt(i);
          const live = root.ownerDocument.createRange();
          live.setStart(range.startContainer, range.startOffset);
          live.setEnd(range.endContainer, range.endOffset);
          return live;
        };
      }
      const value = Reflect.get(target, name, target);
      return typeof value === 'function' ? value.bind(target) : value;
    },
  });
}

// Selection reads force style and layout, so this getter reads nothing of
// the selection on Chromium, and on WebKit only the composed range.
function shadowSelection(doc, originalGetSelection, originalActive) {
  let active = originalActive.call(doc);
  let root = null;
  while (active && active.shadowRoot) {
    root = active.shadowRoot;
    active = root.activeElement;
  }
  if (root && typeof root.getSelection === 'function') return root.getSelection() ?? originalGetSelection();
  const base = originalGetSelection();
  if (!root || !base) return base;
  if (typeof base.getComposedRanges === 'function') return composedView(base, root) ?? base;
  return base;
}

/**
 * Installs the getters on a document (and its window) while at least one
 * editor uses them.
 * @param {Document} doc
 * @returns {() => void} release
 */
export function useShadowSelectionGetters(doc) {
  const win = doc.defaultView;
  let entry = counts.get(doc);
  if (!entry) {
    const activeDescriptor = Object.getOwnPropertyDescriptor(Document.prototype, 'activeElement');
    const originalActive = activeDescriptor.get;
    const docGetSelection = Document.prototype.getSelection;
    const winGetSelection = win ? win.getSelection : null;
    Object.defineProperty(doc, 'activeElement', { configurable: true, get: () => deepActiveElement(doc, originalActive) });
    doc.getSelection = () => shadowSelection(doc, () => docGetSelection.call(doc), originalActive);
    if (win) win.getSelection = () => shadowSelection(doc, () => winGetSelection.call(win), originalActive);
    entry = { count: 0, hadWindowOwn: win ? Object.hasOwn(win, 'getSelection') : false, winGetSelection };
    counts.set(doc, entry);
  }
  entry.count++;
  let released = false;
  return () => {
    if (released) return;
    released = true;
    entry.count--;
    if (entry.count > 0) return;
    counts.delete(doc);
    delete doc.activeElement;
    delete doc.getSelection;
    if (win && entry.hadWindowOwn) win.getSelection = entry.winGetSelection;
    else if (win) delete win.getSelection;
  };
}
