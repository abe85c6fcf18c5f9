// Methods of the preview canvas element.

/** The element the renderer's canvas goes into: in the shadow root, else among the children. */
export function getCanvasRoot() {
  return this.shadowRoot?.querySelector('#canvas') ?? this.querySelector('#canvas') ?? null;
}
