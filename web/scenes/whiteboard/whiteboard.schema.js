// The whiteboard element: boxes at world positions, arrows between them, zoom,
// pan and a minimap. It knows nothing of scenes; the page persists what it reports.
export const schema = Object.freeze({
  componentName: 'qmw-whiteboard',
  description: 'Infinite canvas of boxes and arrows with zoom, pan, box dragging and a minimap',
  propsSchema: {
    type: 'object',
    properties: {
      items: { type: 'array', description: '[{id, name, x, y, isInit?, transitions?: [ids]}]' },
      cursor: { type: 'string' },
      selectedItemId: { type: 'string' },
      isTouchMode: { type: 'boolean' },
    },
  },
  events: {
    'item-selected': { description: '{itemId}: left mouse-down on a box' },
    'item-position-updating': { description: '{itemId, x, y}: each move of a box drag' },
    'item-position-changed': { description: '{itemId, x, y}: the end of a box drag' },
    'item-double-click': { description: '{itemId}' },
    'item-context-menu': { description: '{itemId, x, y} in client coordinates' },
    'canvas-click': { description: '{formX, formY, whiteboardX, whiteboardY}' },
    'canvas-context-menu': { description: '{formX, formY, whiteboardX, whiteboardY}' },
    'zoom-changed': { description: '{zoomLevel}' },
    'pan-changed': { description: '{panX, panY}' },
  },
});
