// Where the page reaches the editor preview's controller: its bus
// subscriptions, start, release, hand-over after the full preview, the
// delayed re-render after a structural change, and the line changes. Without
// a controller every call does nothing, so the page works without a preview.
const NONE = Object.freeze({
  subscribe: () => () => {},
  start: async () => {},
  release: () => {},
  restartAfterFullPreview: async () => {},
  renderSceneStateSoon: () => {},
  recomputeLineChanges: () => {},
});

let controller = NONE;

/** @param {Partial<typeof NONE> | null} next */
export function setScenePreviewController(next) {
  controller = next ? { ...NONE, ...next } : NONE;
}

export const getScenePreviewController = () => controller;
