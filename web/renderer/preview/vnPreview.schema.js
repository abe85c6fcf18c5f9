// The story preview element: plays the story full size from a scene, section
// and line.
export const schema = Object.freeze({
  componentName: 'qmw-vn-preview',
  description: 'Full-screen story preview from a scene, section and line',
  propsSchema: {
    type: 'object',
    properties: {
      sceneId: { type: 'string' },
      sectionId: { type: 'string' },
      lineId: { type: 'string' },
    },
  },
  events: {
    'current-line-changed': { description: 'the line shown changed: {sectionId, lineId}' },
    close: { description: 'Escape was pressed' },
  },
});
