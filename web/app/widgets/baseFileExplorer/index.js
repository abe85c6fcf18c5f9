// qmw-base-file-explorer: the folder tree of the resource pages. It shows a
// flattened collection as indented rows and reports what the author asks for
// (clicks, menus, rename, drops) as events; it never changes data itself.
import view from './baseFileExplorer.view.yaml';
import * as store from './store.js';
import * as handlers from './handlers.js';

const flag = { type: 'boolean' };

export const schema = {
  componentName: 'qmw-base-file-explorer',
  propsSchema: {
    type: 'object',
    properties: {
      items: { type: 'array' },
      contextMenuItems: { type: 'array' },
      folderContextMenuItems: { type: 'array' },
      itemContextMenuItems: { type: 'array' },
      emptyContextMenuItems: { type: 'array' },
      draggable: flag,
      allowDrag: flag,
      shrinkable: flag,
      startCollapsed: flag,
      dropdownMenu: { type: 'object' },
      'no-empty-message': flag,
    },
  },
  events: {
    'item-click': { type: 'object' },
    'dblclick-item': { type: 'object' },
    'folder-collapse-change': { type: 'object' },
    'file-action': { type: 'object' },
    'target-changed': { type: 'object' },
  },
  methods: {
    type: 'object',
    properties: {
      selectItem: { description: 'expands the ancestors of itemId and selects it, without an event' },
      getSelectedItem: { description: 'itemId, item, isFolder and isCollapsed of the selection' },
      navigateSelection: { description: 'moves the selection over the visible rows' },
      setSelectedFolderExpanded: { description: 'expands or collapses the selected folder' },
      setFolderCollapsed: { description: 'sets one folder\'s state' },
    },
  },
};

const forward = (name) => function method(payload) {
  return this.transformedHandlers[name]({ _event: { detail: payload } });
};

export const methods = Object.freeze({
  selectItem: forward('selectItem'),
  getSelectedItem: forward('getSelectedItem'),
  navigateSelection: forward('navigateSelection'),
  setSelectedFolderExpanded: forward('setSelectedFolderExpanded'),
  setFolderCollapsed: forward('setFolderCollapsed'),
});

export { view, store, handlers };
