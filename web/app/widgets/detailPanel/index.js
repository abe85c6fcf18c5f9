// qmw-detail-panel: the detail view's fields with the text fields editable;
// a committed edit leaves as "field-change" with the field's name and value.
import view from './detailPanel.view.yaml';
import { detailViewRows } from '../detailView/detailFields.js';

export const schema = {
  componentName: 'qmw-detail-panel',
  propsSchema: {
    type: 'object',
    properties: {
      fields: { type: 'array' },
    },
  },
  events: {
    'field-change': { type: 'object' },
  },
};

export const selectViewData = ({ props }) => ({ rows: detailViewRows(props.fields) });

export const store = Object.freeze({ selectViewData });

export const handlers = Object.freeze({
  handleFieldChange(deps, payload) {
    const input = payload._event.currentTarget;
    deps.dispatchEvent(new CustomEvent('field-change', { detail: { name: input.dataset.name, value: input.value }, bubbles: true, composed: true }));
  },
});

export { view };
