// qmw-layout-edit-panel: the property panel of the layout editor. It shows
// one element's properties as sections chosen by the element type's
// capabilities, edits them through popovers, selects, segmented controls and
// small dialogs, and reports every change with one "update" event
// {formValues, name, value}. Its actions editor is one qmw-system-actions.
import { parseTemplate } from '../../framework/mortise/parse.js';
import { store } from './editPanel.store.js';
import { handlers } from './editPanel.handlers.js';

const on = (handler, extra = {}) => ({ handler, ...extra });

const valueRow = {
  'div#value${row.index}.value data-name="${row.name}" data-testid="value-${row.name}"': [
    { '$if row.icon': [{ 'tsln-svg.icon svg="${row.icon}" wh="14"': '' }], $else: [{ 'span.label': '${row.label}' }] },
    { 'span.shown': '${row.value}' },
    { '$if row.meta': [{ 'span.meta': '${row.meta}' }] },
  ],
};

const fieldRow = (tag, id) => ({
  'div.field': [
    { 'span.label': '${row.label}' },
    { [`${tag}#${id}\${row.index} data-name="\${row.name}" :options=\${row.options} :selectedValue=\${row.value} ?no-clear=true w="f" data-testid="field-\${row.name}"`]: '' },
  ],
});

const imagesRow = {
  'div.bars': [{
    '$for bar in row.bars': [{
      'div#bar${bar.name}.bar data-name="${bar.name}" data-testid="bar-${bar.name}"': [
        { 'span.label': '${bar.label}' },
        { '$if bar.fileId': [{ 'qmw-file-image file-id="${bar.fileId}" h="32" w="32"': '' }] },
        { 'span.shown': '${bar.text}' },
      ],
    }],
  }],
};

const summaryRow = {
  '$if row.name == "visibilityCondition"': [{ 'div#visibilitySummary.summary data-testid="visibility-summary"': '${row.text}' }],
  '$elif row.name == "blur"': [{ 'div#blurSummary.summary data-testid="blur-summary"': '${row.text}' }],
  $else: [{ 'div#paginationSummary.summary data-testid="pagination-summary"': '${row.text}' }],
};

const overridesRow = {
  'div.rules': [{
    '$for rule in row.rules': [{
      'div.rule data-testid="override-rule"': [
        {
          'div.ruleHead': [
            { 'div#ruleSummary${rule.index}.summary data-index="${rule.index}" data-testid="override-summary"': '${rule.summary}' },
            { 'tsln-button#ruleDelete${rule.index} data-index="${rule.index}" v="gh" s="sm"': 'Delete' },
          ],
        },
        {
          '$if rule.hasAttributes': [{
            '$for attribute in rule.attributes': [{
              'div.attribute': [
                { 'div#attrRow${attribute.index}.attributeText data-index="${rule.index}" data-field="${attribute.fieldName}" data-testid="override-attribute"': '${attribute.text}' },
                { 'tsln-button#removeAttr${attribute.index} data-index="${rule.index}" data-field="${attribute.fieldName}" v="gh" s="sm"': 'Remove' },
              ],
            }],
          }],
          $else: [{ 'div.muted': 'No attributes yet' }],
        },
        { 'tsln-button#addAttr${rule.index} data-index="${rule.index}" v="se" s="sm" data-testid="add-attribute"': 'Add Attribute' },
      ],
    }],
  }],
};

const row = {
  '$if row.kind == "value"': [valueRow],
  '$elif row.kind == "segmented"': [fieldRow('tsln-segmented-control', 'segmented')],
  '$elif row.kind == "select"': [fieldRow('tsln-select', 'select')],
  '$elif row.kind == "images"': [imagesRow],
  '$elif row.kind == "chips"': [{
    'div.chips': [{ '$for chip in row.chips': [{ 'span#chip${chip.key}.chip data-key="${chip.key}" data-testid="chip"': '${chip.label}' }] }],
  }],
  '$elif row.kind == "summary"': [summaryRow],
  '$elif row.kind == "list"': [{
    'div.list': [{
      '$for entry in row.items': [{
        'div#actionEntry${entry.index}.entry data-interaction="${entry.interactionType}" data-action="${entry.id}" data-testid="action-entry"': [
          { 'tsln-svg svg="${entry.svg}" wh="16"': '' },
          { 'span.shown': '${entry.label}' },
        ],
      }],
    }],
  }],
  '$elif row.kind == "spritesheet"': [{
    'qmw-spritesheet-preview file-id="${row.fileId}" :atlas=${row.atlas} :animation=${row.animation} h="180" w="f" empty-label="Select a spritesheet animation"': '',
  }],
  '$elif row.kind == "overrides"': [overridesRow],
};

const dialog = (id, state, formId, form, defaults, testid) => ({
  [`tsln-dialog#${id} ?open=\${${state}.open} s="md"`]: [{
    [`div slot="content" data-testid="${testid}"`]: [{
      [`$if ${state}.open`]: [{ [`tsln-form#${formId} key="${formId}-\${${state}.key}" :form=\${${form}} :defaultValues=\${${defaults}}`]: '' }],
    }],
  }],
});

const template = parseTemplate([{
  'div.panel data-testid="layout-edit-panel"': [
    {
      '$for section in sections': [{
        'div.section data-testid="section-${section.id}"': [
          {
            'div.sectionHead': [
              { 'span.title': '${section.title}' },
              { '$if section.plus': [{ 'button#plus${section.index}.plus type="button" data-section="${section.id}" title="Add" data-testid="plus-${section.id}"': '+' }] },
            ],
          },
          { '$for row in section.rows': [row] },
        ],
      }],
    },
    { 'div.rule': '' },
    { 'qmw-system-actions#actionsEditor :actions=${actionsEditorActions} action-type="system" :hiddenModes=${hiddenModes} show-embedded-close="false"': '' },
    {
      'tsln-popover#popover ?open=${popover.open} x="${popover.x}" y="${popover.y}" place="bs" content-w="260" content-g="md" content-pv="sm"': [{
        'tsln-view#popoverWrapper data-tsln-popover-content part="content" bw="xs" bc="bo" br="md"': [{
          '$if popover.open': [
            { 'tsln-form#popoverForm key="popover-${popover.key}" :form=${popover.form} :defaultValues=${popover.defaultValues}': '' },
            {
              '$if popover.isPosition': [{
                'div.presets': [
                  { 'span.label': 'Presets' },
                  { 'div.presetButtons': [{ '$for preset in popover.presets': [{ 'tsln-button#preset${preset.index} data-preset="${preset.label}" v="se" s="sm"': '${preset.label}' }] }] },
                ],
              }],
            },
          ],
        }],
      }],
    },
    dialog('visibilityDialog', 'visibilityDialog', 'visibilityForm', 'visibilityDialog.form', 'visibilityDialog.defaultValues', 'visibility-dialog'),
    dialog('paginationDialog', 'paginationDialog', 'paginationForm', 'paginationDialog.form', 'paginationDialog.defaultValues', 'pagination-dialog'),
    dialog('blurDialog', 'blurDialog', 'blurForm', 'blurDialog.form', 'blurDialog.defaultValues', 'blur-dialog'),
    dialog('overrideConditionDialog', 'overrideConditionDialog', 'overrideConditionForm', 'overrideConditionDialog.form', 'overrideConditionDialog.defaultValues', 'override-condition-dialog'),
    dialog('overrideAttributeDialog', 'overrideAttributeDialog', 'overrideAttributeForm', 'overrideAttributeDialog.form', 'overrideAttributeDialog.defaultValues', 'override-attribute-dialog'),
    { 'qmw-image-picker-dialog#imageSelector ?open=${imageSelectorOpen} :images=${imagesData} selected-image-id="${tempSelectedImageId}" ?dblclick-preview=true': '' },
  ],
}]);

const refs = {
  'value*': { eventListeners: { click: on('handleGroupItemClick'), wheel: on('handleGroupItemWheel') } },
  'segmented*': { eventListeners: { 'value-change': on('handleOptionSelected') } },
  'select*': { eventListeners: { 'value-change': on('handleOptionSelected') } },
  'plus*': { eventListeners: { click: on('handleSectionActionClick') } },
  'actionEntry*': { eventListeners: { click: on('handleListItemClick'), contextmenu: on('handleListItemRightClick', { preventDefault: true }) } },
  'bar*': { eventListeners: { click: on('handleListBarItemClick'), contextmenu: on('handleListBarItemRightClick', { preventDefault: true }) } },
  'chip*': { eventListeners: { contextmenu: on('handleChildInteractionContextMenu', { preventDefault: true }) } },
  visibilitySummary: { eventListeners: { click: on('handleVisibilityConditionItemClick'), contextmenu: on('handleVisibilityConditionContextMenu', { preventDefault: true }) } },
  blurSummary: { eventListeners: { click: on('handleBlurItemClick'), contextmenu: on('handleBlurItemRightClick', { preventDefault: true }) } },
  paginationSummary: { eventListeners: { click: on('handleSaveLoadPaginationItemClick') } },
  'ruleSummary*': { eventListeners: { click: on('handleConditionalOverrideConditionClick') } },
  'ruleDelete*': { eventListeners: { click: on('handleConditionalOverrideConditionDeleteClick') } },
  'attrRow*': { eventListeners: { click: on('handleConditionalOverrideAttributeClick') } },
  'removeAttr*': { eventListeners: { click: on('handleConditionalOverrideAttributeDeleteClick') } },
  'addAttr*': { eventListeners: { click: on('handleConditionalOverrideAddAttributeClick') } },
  actionsEditor: { eventListeners: { 'actions-change': on('handleActionsChange', { stopPropagation: true }), 'action-delete': on('handleActionsEditorIgnored', { stopPropagation: true }) } },
  popover: { eventListeners: { close: on('handlePopverFormClose') } },
  popoverForm: { eventListeners: { 'form-action': on('handleFormActions'), 'form-change': on('handlePopoverFormChange') } },
  'preset*': { eventListeners: { click: on('handlePopoverPresetClick') } },
  visibilityDialog: { eventListeners: { close: on('handleVisibilityConditionDialogClose') } },
  visibilityForm: { eventListeners: { 'form-change': on('handleVisibilityConditionFormChange'), 'form-action': on('handleVisibilityConditionFormAction') } },
  paginationDialog: { eventListeners: { close: on('handleSaveLoadPaginationDialogClose') } },
  paginationForm: { eventListeners: { 'form-change': on('handleSaveLoadPaginationFormChange'), 'form-action': on('handleSaveLoadPaginationFormAction') } },
  blurDialog: { eventListeners: { close: on('handleSpriteBlurDialogClose') } },
  blurForm: { eventListeners: { 'form-action': on('handleSpriteBlurFormAction') } },
  overrideConditionDialog: { eventListeners: { close: on('handleConditionalOverrideConditionDialogClose') } },
  overrideConditionForm: { eventListeners: { 'form-change': on('handleConditionalOverrideConditionFormChange'), 'form-action': on('handleConditionalOverrideConditionFormAction') } },
  overrideAttributeDialog: { eventListeners: { close: on('handleConditionalOverrideAttributeDialogClose') } },
  overrideAttributeForm: { eventListeners: { 'form-change': on('handleConditionalOverrideAttributeFormChange'), 'form-action': on('handleConditionalOverrideAttributeFormAction') } },
  imageSelector: {
    eventListeners: {
      'image-change': on('handleImageSelectorImageSelected'), submit: on('handleImageSelectorSubmit'), cancel: on('handleImageSelectorCancel'),
    },
  },
};

const styles = {
  ':host': { display: 'block' },
  '.panel': { display: 'flex', 'flex-direction': 'column', color: 'var(--foreground)', 'font-size': 'var(--sm-font-size)' },
  '.section': { display: 'flex', 'flex-direction': 'column', gap: 'var(--spacing-xs)', padding: 'var(--spacing-md)', 'border-bottom': '1px solid var(--border)' },
  '.sectionHead': { display: 'flex', 'align-items': 'center', 'justify-content': 'space-between' },
  '.title': { 'font-weight': '600' },
  '.plus': { width: '22px', height: '22px', border: '1px solid var(--border)', 'border-radius': 'var(--border-radius-sm)', background: 'var(--background)', color: 'var(--foreground)', cursor: 'pointer' },
  '.value': { display: 'flex', 'align-items': 'center', gap: 'var(--spacing-sm)', height: '28px', padding: '0 var(--spacing-sm)', 'border-radius': 'var(--border-radius-sm)', cursor: 'pointer', background: 'var(--muted)' },
  '.value:hover': { background: 'var(--accent)' },
  '.label': { color: 'var(--muted-foreground)', 'min-width': '56px' },
  '.shown': { flex: '1 1 auto', overflow: 'hidden', 'text-overflow': 'ellipsis', 'white-space': 'nowrap' },
  '.meta': { color: 'var(--muted-foreground)' },
  '.field': { display: 'flex', 'flex-direction': 'column', gap: '2px' },
  '.bars, .list, .rules': { display: 'flex', 'flex-direction': 'column', gap: 'var(--spacing-xs)' },
  '.bar, .entry': { display: 'flex', 'align-items': 'center', gap: 'var(--spacing-sm)', 'min-height': '32px', padding: '0 var(--spacing-sm)', 'border-radius': 'var(--border-radius-sm)', background: 'var(--muted)', cursor: 'pointer' },
  '.chips': { display: 'flex', 'flex-wrap': 'wrap', gap: 'var(--spacing-xs)' },
  '.chip': { padding: '2px var(--spacing-sm)', 'border-radius': 'var(--border-radius-sm)', background: 'var(--muted)' },
  '.summary': { padding: 'var(--spacing-xs) var(--spacing-sm)', 'border-radius': 'var(--border-radius-sm)', background: 'var(--muted)', cursor: 'pointer', 'overflow-wrap': 'anywhere' },
  '.rule': { display: 'flex', 'flex-direction': 'column', gap: 'var(--spacing-xs)', 'border-top': '1px solid var(--border)' },
  '.ruleHead, .attribute': { display: 'flex', 'align-items': 'center', gap: 'var(--spacing-xs)', 'justify-content': 'space-between' },
  '.attributeText': { cursor: 'pointer', flex: '1 1 auto' },
  '.muted': { color: 'var(--muted-foreground)' },
  '.presets': { display: 'flex', 'flex-direction': 'column', gap: 'var(--spacing-xs)', 'margin-top': 'var(--spacing-sm)' },
  '.presetButtons': { display: 'flex', 'flex-wrap': 'wrap', gap: '4px' },
};

export const schema = Object.freeze({
  componentName: 'qmw-layout-edit-panel',
  propsSchema: {
    type: 'object',
    properties: {
      layoutType: { type: 'string' }, resourceType: { type: 'string' }, itemType: { type: 'string' }, values: { type: 'object' },
      projectResolution: { type: 'object' }, selectedElementMetrics: { type: 'object' }, isInsideSaveLoadSlot: { type: 'boolean' },
      isInsideDirectedContainer: { type: 'boolean' }, imagesData: { type: 'object' }, soundsData: { type: 'object' }, spritesheetsData: { type: 'object' },
      particlesData: { type: 'object' }, charactersData: { type: 'object' }, textStylesData: { type: 'object' }, variablesData: { type: 'object' },
      layoutsData: { type: 'object' },
    },
  },
  methods: {
    type: 'object',
    properties: {
      setSelectedElementMetrics: { description: 'stores new metrics ({metrics}) without any other change' },
      getSelectedElementMetrics: { description: 'the metrics last stored' },
    },
  },
});

export const methods = Object.freeze({
  setSelectedElementMetrics({ metrics } = {}) {
    this.store.setMetrics({ metrics });
  },
  getSelectedElementMetrics() {
    return this.store.getState().selectedElementMetrics;
  },
});

const panelStore = Object.freeze({
  ...store,
  selectViewData: (arg) => ({ ...store.selectViewData(arg), hiddenModes: ['conditional'] }),
});

export const view = { template, refs, styles };
export { panelStore as store };
export const panelHandlers = Object.freeze({ ...handlers, handleActionsEditorIgnored: () => {} });
export { panelHandlers as handlers };
