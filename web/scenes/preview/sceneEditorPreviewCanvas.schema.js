// The scene editor's preview canvas: a black box of the project's aspect ratio
// whose inner element receives the renderer's canvas.
export const schema = Object.freeze({
  componentName: 'qmw-scene-editor-preview-canvas',
  description: 'Black box of the project aspect ratio that hosts the preview renderer canvas',
  propsSchema: {
    type: 'object',
    properties: {
      canvasAspectRatio: { type: 'string', default: '16 / 9' },
    },
  },
  methods: {
    type: 'object',
    properties: {
      getCanvasRoot: { description: 'the element the renderer canvas is attached to' },
    },
  },
});
