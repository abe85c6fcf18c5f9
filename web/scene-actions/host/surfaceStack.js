// Which open dialog surface an Escape belongs to. Every surface listens on
// the document, so without this one Escape inside a nested host (a condition
// branch's actions) would close the conditional editor around it as well and
// lose its unsaved branches. Only the surface opened last answers, and only
// when the key was not meant for some other dialog (an alert shown above it).

/**
 * @returns {{open(s: object): void, close(s: object): void, isTop(s: object): boolean, size(): number}}
 */
export function createSurfaceStack() {
  const stack = [];
  return {
    open(surface) {
      const at = stack.indexOf(surface);
      if (at >= 0) stack.splice(at, 1);
      stack.push(surface);
    },
    close(surface) {
      const at = stack.indexOf(surface);
      if (at >= 0) stack.splice(at, 1);
    },
    isTop: (surface) => stack.length > 0 && stack[stack.length - 1] === surface,
    size: () => stack.length,
  };
}

/**
 * Whether an Escape with this composed path is the surface's to handle: the
 * surface is the innermost open one, and the key came from inside it or from
 * outside every open dialog.
 * @param {{isTop(s: object): boolean}} stack
 * @param {object} surface the surface's entry in the stack
 * @param {Array<{localName?: string, open?: boolean}>} path
 * @param {object[]} [nodes] nodes of the surface, one of which lies on the path of a key from inside it
 */
export function ownsEscape(stack, surface, path, nodes = [surface]) {
  if (!stack.isTop(surface)) return false;
  if (nodes.some((n) => n && path.includes(n))) return true;
  return !path.some((node) => node?.localName === 'dialog' && node.open === true);
}

/** The one stack of the page. */
export const pageSurfaces = createSurfaceStack();
