// qmw-layout-editor-preview: the preview panel below the layout canvas. It
// works out what the edited layout reads, shows the form(s) for it, and
// sends the preview data built from the form values ("preview-data-change").
// Stored preview data comes back through hydration from `initialPreviewData`.
import { parseTemplate } from '../../framework/mortise/parse.js';
import { store } from './preview.store.js';
import { handlers } from './preview.handlers.js';

export const schema = Object.freeze({
  componentName: 'qmw-layout-editor-preview',
  propsSchema: {
    type: 'object',
    properties: { layoutState: { type: 'object' }, initialPreviewData: { type: 'object' }, charactersData: { type: 'object' } },
  },
  events: { 'preview-data-change': { type: 'object' }, play: { type: 'object' } },
});

const backgroundSlot = (form) => ({
  [`div#${form}Background.backgroundBox slot="preview-background" data-testid="preview-background"`]: [{
    '$if hasBackground': [{ 'qmw-file-image file-id="${backgroundFileId}" w="220" h="160"': '' }],
    $else: [{ 'span.muted': 'Select image' }],
  }],
});

const form = (name, id) => ({
  [`$if show.${name}`]: [{
    [`tsln-form#${id} key="\${keys.${name}}" :form=\${forms.${name}} :defaultValues=\${defaults.${name}} data-testid="preview-form-${name}"`]: [backgroundSlot(name)],
  }],
});

const template = parseTemplate([{
  'div.panel data-testid="layout-editor-preview"': [
    form('backgroundOnly', 'backgroundOnlyForm'),
    form('dialogue', 'dialogueForm'),
    form('nvl', 'nvlForm'),
    {
      '$if showRevealingSpeed': [{
        'div.speedRow': [
          { 'span.muted': 'Revealing Speed' },
          { 'tsln-input-number#revealingSpeedInput min="1" step="1" value="${previewRevealingSpeed}" w="120" data-testid="preview-revealing-speed"': '' },
          { 'tsln-button#playButton v="ol" data-testid="preview-play"': 'Play' },
        ],
      }],
    },
    form('choice', 'choiceForm'),
    form('history', 'historyForm'),
    form('previewVariables', 'previewVariablesForm'),
    form('saveLoad', 'saveLoadForm'),
    { 'qmw-image-picker-dialog#imagePicker ?open=${isImageSelectorOpen} :images=${imagesData} selected-image-id="${selectorImageId}" ?dblclick-preview=true': '' },
  ],
}]);

const formEvents = (handler) => ({ eventListeners: { 'form-input': { handler }, 'form-change': { handler } } });
const backgroundEvents = {
  eventListeners: { click: { handler: 'handlePreviewBackgroundFieldClick' }, contextmenu: { handler: 'handlePreviewBackgroundFieldContextMenu' } },
};

const refs = {
  backgroundOnlyForm: {},
  dialogueForm: formEvents('handleDialogueFormChange'),
  nvlForm: formEvents('handleNvlFormChange'),
  choiceForm: formEvents('handleChoiceFormChange'),
  historyForm: formEvents('handleHistoryFormChange'),
  saveLoadForm: formEvents('handleSaveLoadFormChange'),
  previewVariablesForm: formEvents('handlePreviewVariablesFormChange'),
  revealingSpeedInput: { eventListeners: { 'value-input': { handler: 'handlePreviewRevealingSpeedInput' }, 'value-change': { handler: 'handlePreviewRevealingSpeedInput' } } },
  playButton: { eventListeners: { click: { handler: 'handlePlayPreviewClick' } } },
  backgroundOnlyBackground: backgroundEvents,
  dialogueBackground: backgroundEvents,
  nvlBackground: backgroundEvents,
  choiceBackground: backgroundEvents,
  historyBackground: backgroundEvents,
  previewVariablesBackground: backgroundEvents,
  saveLoadBackground: backgroundEvents,
  imagePicker: {
    eventListeners: {
      'image-change': { handler: 'handleImageSelected' }, submit: { handler: 'handleImageSelectorSubmit' }, cancel: { handler: 'handleImageSelectorCancel' },
    },
  },
};

const styles = {
  '.panel': { display: 'flex', 'flex-direction': 'column', gap: 'var(--spacing-md)', padding: 'var(--spacing-md)' },
  '.backgroundBox': {
    width: '220px', height: '160px', display: 'flex', 'align-items': 'center', 'justify-content': 'center', cursor: 'pointer',
    border: '1px dashed var(--border)', 'border-radius': 'var(--border-radius-md)', overflow: 'hidden', 'box-sizing': 'border-box',
  },
  '.muted': { color: 'var(--muted-foreground)', 'font-size': 'var(--sm-font-size)' },
  '.speedRow': { display: 'flex', 'align-items': 'center', gap: 'var(--spacing-md)' },
};

export const view = { template, refs, styles };
export { store, handlers };
