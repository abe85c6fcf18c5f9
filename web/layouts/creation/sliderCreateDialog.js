// qmw-layout-editor-slider-create-dialog: the body of the "Create Slider"
// dialog: a name, the direction and the bar and thumb images (required), with
// optional hover images.
import { createImageBoxDialog } from './imageBoxDialog.js';

const text = (v) => (typeof v === 'string' && v !== '' ? v : undefined);

const dialog = createImageBoxDialog({
  componentName: 'qmw-layout-editor-slider-create-dialog',
  boxes: [
    { key: 'barImageId', slot: 'slider-bar-image', label: 'Bar Image', empty: 'Select bar image', width: 280, height: 84, required: 'Bar image is required.' },
    { key: 'thumbImageId', slot: 'slider-thumb-image', label: 'Thumb Image', empty: 'Select thumb image', width: 140, height: 140, required: 'Thumb image is required.' },
    { key: 'hoverBarImageId', slot: 'slider-hover-bar-image', label: 'Hover Bar Image', empty: 'Select hover bar image', width: 280, height: 84, clearable: true },
    { key: 'hoverThumbImageId', slot: 'slider-hover-thumb-image', label: 'Hover Thumb Image', empty: 'Select hover thumb image', width: 140, height: 140, clearable: true },
  ],
  form: () => ({
    fields: [
      { name: 'name', type: 'input-text', label: 'Name', required: true },
      { name: 'direction', type: 'select', label: 'Direction', required: true, options: [{ label: 'Horizontal', value: 'horizontal' }, { label: 'Vertical', value: 'vertical' }] },
      { type: 'slot', slot: 'slider-bar-image', label: 'Bar Image' },
      { type: 'slot', slot: 'slider-thumb-image', label: 'Thumb Image' },
      { type: 'slot', slot: 'slider-hover-bar-image', label: 'Hover Bar Image' },
      { type: 'slot', slot: 'slider-hover-thumb-image', label: 'Hover Thumb Image' },
    ],
  }),
  defaults: (props) => {
    const d = props.defaultValues ?? {};
    const direction = text(d.direction) ?? props.direction;
    return {
      name: text(d.name) ?? 'Slider', direction: direction === 'vertical' ? 'vertical' : 'horizontal',
      barImageId: text(d.barImageId), thumbImageId: text(d.thumbImageId), hoverBarImageId: text(d.hoverBarImageId), hoverThumbImageId: text(d.hoverThumbImageId),
    };
  },
  resetOn: ['defaultValues', 'direction'],
});

export const { schema, store, view, handlers, methods } = dialog;
