// qmw-detail-view: the read-only field list of the right-hand detail panel,
// with named slots where pages put their own controls.
import view from './detailView.view.yaml';
import { detailViewRows } from './detailFields.js';

export const schema = {
  componentName: 'qmw-detail-view',
  propsSchema: {
    type: 'object',
    properties: {
      fields: { type: 'array' },
      fillHeight: { type: 'boolean', default: true },
    },
  },
};

const off = (v) => v === false || v === 'false';

export const selectViewData = ({ props }) => ({ rows: detailViewRows(props.fields), fill: off(props.fillHeight) ? 'natural' : 'fill' });

export const store = Object.freeze({ selectViewData });
export const handlers = Object.freeze({});
export { view };
