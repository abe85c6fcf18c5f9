// qmw-layout-editor: the layout editor page at "/project/layout-editor". It
// edits the element tree of one layout (query `l`, older `layoutId`) or one
// control (`c`): the element tree on the left, the canvas with the preview
// panel below it in the middle, the property panel on the right.
//
// Seams for the parts that come with the edit panel and element creation:
// - the right panel renders `qmw-layout-edit-panel#editPanel`; the page calls
//   its methods getSelectedElementMetrics({}) and setSelectedElementMetrics({metrics})
//   and listens to its "update" {formValues, name, value};
// - the tree menus come from prepareLayoutEditorMenus() and every "file-action"
//   is first offered to runLayoutElementCreationFlow() (../creation/index.js).
import { parseTemplate } from '../../framework/mortise/parse.js';
import { store } from './layoutEditor.store.js';
import { handlers } from './layoutEditor.handlers.js';

export const schema = Object.freeze({ componentName: 'qmw-layout-editor' });

const explorerPanel = {
  'qmw-resizable-panel panel-type="file-explorer" w="300" min-w="200" max-w="500" resize-side="right"': [{
    'div.explorerPanel slot="content"': [
      { 'qmw-resource-types resource-category="${resourceCategory}" selected-resource-id="${selectedResourceId}"': '' },
      {
        'qmw-base-file-explorer#fileExplorer :items=${flatItems} :emptyContextMenuItems=${emptyContextMenuItems} ?allow-drag=true ?shrinkable=true ?dropdown-menu=true data-testid="layout-editor-explorer"': '',
      },
    ],
  }],
};

const center = {
  'div.center': [
    {
      'div.header': [
        { 'tsln-button#backButton v="gh" title="Back" data-testid="layout-editor-back"': [{ 'tsln-svg svg="chevronLeft" wh="16"': '' }] },
        { 'div.ownerName data-testid="layout-editor-owner-name"': '${ownerName}' },
        { 'tsln-button#saveButton data-testid="layout-editor-save-preview"': 'Save Preview' },
      ],
    },
    {
      'qmw-layout-editor-canvas#canvas :resolution=${resolution} :layoutState=${layoutState} selected-item-id="${selectedItemId}" :previewData=${previewData} :disableMoveDrag=${disableMoveDrag}': '',
    },
    {
      'div.previewArea': [{
        '$if isPreviewMounted': [{
          'qmw-layout-editor-preview#preview :layoutState=${layoutState} :initialPreviewData=${initialPreviewData} :charactersData=${charactersData}': '',
        }],
        $else: [{ 'div.muted data-testid="layout-editor-preview-loading"': 'Loading preview' }],
      }],
    },
  ],
};

const detailPanel = {
  'qmw-resizable-panel panel-type="detail-panel" w="300" min-w="200" max-w="500" resize-side="left"': [{
    'div.detailPanel slot="content" data-testid="layout-editor-detail"': [{
      '$if hasPanelItem': [
        {
          'div.detailHeader': [
            { 'div.detailName data-testid="layout-editor-detail-name"': '${panelItemName}' },
            { 'div.muted': '${panelItemType}' },
          ],
        },
        {
          [[
            'qmw-layout-edit-panel#editPanel layout-type="${layoutType}" resource-type="${resourceType}" item-type="${panelItemType}"',
            ':projectResolution=${resolution} :selectedElementMetrics=${selectedElementMetrics} :isInsideSaveLoadSlot=${isInsideSaveLoadSlot}',
            ':isInsideDirectedContainer=${isInsideDirectedContainer} :values=${panelItem} :imagesData=${images} :soundsData=${soundsData}',
            ':spritesheetsData=${spritesheetsData} :particlesData=${particlesData} :charactersData=${charactersData} :textStylesData=${textStylesData}',
            ':variablesData=${variablesData} :layoutsData=${layoutsData}',
          ].join(' ')]: '',
        },
      ],
      $else: [{ 'div.noSelection data-testid="layout-editor-no-selection"': 'No selection' }],
    }],
  }],
};

const template = parseTemplate([{ 'div.page data-testid="layout-editor-page"': [explorerPanel, center, detailPanel] }]);

const on = (handler) => ({ handler });
const refs = {
  fileExplorer: {
    eventListeners: {
      'file-action': on('handleFileExplorerAction'), 'target-changed': on('handleFileExplorerTargetChanged'), 'item-click': on('handleFileExplorerItemClick'),
    },
  },
  backButton: { eventListeners: { click: on('handleBackClick') } },
  saveButton: { eventListeners: { click: on('handleSaveButtonClick') } },
  canvas: {
    eventListeners: {
      'selected-element-metrics-change': on('handleLayoutEditorCanvasMetricsChange'), 'drag-update': on('handleLayoutEditorCanvasDragUpdate'),
      update: on('handleLayoutEditorCanvasUpdate'),
    },
  },
  preview: { eventListeners: { 'preview-data-change': on('handleLayoutEditorPreviewDataChange'), play: on('handleLayoutEditorPreviewPlay') } },
  editPanel: { eventListeners: { update: on('handleLayoutEditPanelUpdateHandler') } },
};

const styles = {
  '.page': { display: 'flex', 'flex-direction': 'row', width: '100%', height: '100%', 'min-height': '0', flex: '1' },
  '.explorerPanel': { display: 'flex', 'flex-direction': 'column', height: '100%', overflow: 'auto' },
  '.center': { display: 'flex', 'flex-direction': 'column', flex: '1', 'min-width': '0', height: '100%' },
  '.header': { display: 'flex', 'align-items': 'center', gap: '8px', height: '48px', padding: '0 12px', flex: 'none' },
  '.ownerName': { flex: '1', overflow: 'hidden', 'text-overflow': 'ellipsis', 'white-space': 'nowrap' },
  '.previewArea': { flex: '1', 'min-height': '0', overflow: 'auto' },
  '.detailPanel': { display: 'flex', 'flex-direction': 'column', height: '100%', overflow: 'auto' },
  '.detailHeader': { display: 'flex', 'flex-direction': 'column', 'justify-content': 'center', height: '48px', padding: '0 12px', flex: 'none' },
  '.detailName': { overflow: 'hidden', 'text-overflow': 'ellipsis', 'white-space': 'nowrap' },
  '.noSelection': { display: 'flex', 'align-items': 'center', 'justify-content': 'center', height: '100%', color: 'var(--muted-foreground)' },
  '.muted': { color: 'var(--muted-foreground)', 'font-size': 'var(--sm-font-size)' },
};

export const view = { template, refs, styles };
export { store, handlers };
