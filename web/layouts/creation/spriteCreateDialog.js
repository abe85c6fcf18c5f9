// qmw-layout-editor-sprite-create-dialog: the body of the "Create Sprite"
// dialog: a name and the sprite's image (required).
import { createImageBoxDialog } from './imageBoxDialog.js';

const text = (v) => (typeof v === 'string' && v !== '' ? v : undefined);

const dialog = createImageBoxDialog({
  componentName: 'qmw-layout-editor-sprite-create-dialog',
  boxes: [{ key: 'imageId', slot: 'sprite-image', label: 'Image', empty: 'Select image', width: 220, height: 160, required: 'Image is required.' }],
  form: () => ({
    fields: [{ name: 'name', type: 'input-text', label: 'Name', required: true }, { type: 'slot', slot: 'sprite-image', label: 'Image' }],
  }),
  defaults: (props) => ({ name: text(props.defaultValues?.name) ?? 'Sprite', imageId: text(props.defaultValues?.imageId) }),
  resetOn: ['defaultValues'],
});

export const { schema, store, view, handlers, methods } = dialog;
