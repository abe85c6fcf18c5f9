// The form definitions of the layout edit panel: the popover forms of the
// clickable values (number, opacity, text, and the x/y slider with its
// range) and the pagination and blur dialogs.
import { BLUR_KERNEL_SIZES } from '../../project/model/document.js';
import { blurFormValues, normalizeBlur } from '../../scene-actions/shared/filterEffects.js';
import { isPlainObject } from '../../values/values.js';
import { POSITION_PRESETS, positionRange } from './fieldChange.js';

const SUBMIT = Object.freeze({ buttons: Object.freeze([Object.freeze({ id: 'submit', variant: 'pr', label: 'Submit' })]) });

/** The popover form of a clickable value, and its context (the x/y range and presets). */
export function popoverFormFor(row, { values, projectResolution, editing }) {
  if (row.name === 'x' || row.name === 'y') {
    const range = positionRange({ projectResolution, x: values.x, y: values.y, editing });
    return {
      form: { fields: [{ name: 'value', type: 'slider-with-input', min: range.min, max: range.max, step: 1 }], actions: SUBMIT },
      context: { d: range.d, presets: POSITION_PRESETS.map(([label]) => ({ label })) },
    };
  }
  if (row.form === 'opacity') return { form: { fields: [{ name: 'value', type: 'input-number', min: 0, max: 1, step: 0.05 }], actions: SUBMIT }, context: {} };
  if (row.form === 'text') return { form: { fields: [{ name: 'value', type: 'input-text' }], actions: SUBMIT }, context: {} };
  return { form: { fields: [{ name: 'value', type: 'input-number' }], actions: SUBMIT }, context: {} };
}

/** The pagination dialog ("Pagination Number" only while paginated). */
export function paginationForm(mode) {
  const fields = [{ name: 'paginationMode', type: 'select', label: 'Pagination', clearable: false, options: [{ label: 'Continuous', value: 'continuous' }, { label: 'Paginated', value: 'paginated' }] }];
  if (mode === 'paginated') fields.push({ name: 'paginationSize', type: 'input-number', label: 'Pagination Number' });
  return { title: 'Pagination', fields, actions: { buttons: [{ id: 'cancel', variant: 'se', label: 'Cancel', align: 'left' }, { id: 'submit', variant: 'pr', label: 'Save' }] } };
}

export const paginationDefaults = (values) => ({
  paginationMode: values.paginationMode === 'paginated' ? 'paginated' : 'continuous',
  paginationSize: typeof values.paginationSize === 'number' && values.paginationSize > 0 ? values.paginationSize : 3,
});

/** The stored pagination of a submitted form. */
export function paginationFromForm(v) {
  if (v?.paginationMode !== 'paginated') return { paginationMode: 'continuous' };
  const n = Number(v.paginationSize);
  return { paginationMode: 'paginated', paginationSize: Number.isFinite(n) && n > 0 ? n : 1 };
}

/** The blur dialog ("Add Blur" or "Save Blur"). */
export function blurForm(hasBlur) {
  return {
    title: 'Blur',
    fields: [
      { name: 'blurX', type: 'input-number', label: 'Blur X' },
      { name: 'blurY', type: 'input-number', label: 'Blur Y' },
      { name: 'blurQuality', type: 'input-number', label: 'Quality' },
      { name: 'blurKernelSize', type: 'select', label: 'Kernel Size', clearable: false, options: BLUR_KERNEL_SIZES.map((n) => ({ label: String(n), value: n })) },
      { name: 'blurRepeatEdgePixels', type: 'segmented-control', label: 'Repeat Edge Pixels', clearable: false, options: [{ label: 'No', value: false }, { label: 'Yes', value: true }] },
    ],
    actions: { buttons: [{ id: 'cancel', variant: 'se', label: 'Cancel', align: 'left' }, { id: 'submit', variant: 'pr', label: hasBlur ? 'Save Blur' : 'Add Blur' }] },
  };
}

export const blurDefaults = (blur) => blurFormValues(blur);

/** The completed blur of a submitted form. */
export const blurFromForm = (v) => normalizeBlur(isPlainObject(v) ? {
  x: v.blurX, y: v.blurY, quality: v.blurQuality, kernelSize: v.blurKernelSize, repeatEdgePixels: v.blurRepeatEdgePixels,
} : {});
