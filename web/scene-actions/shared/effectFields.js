// The opacity and blur form fields the picking editors show, in the same
// order and with the same names everywhere.
import { BLUR_KERNEL_OPTIONS } from './filterEffects.js';

export const opacityField = () => ({ name: 'opacity', type: 'slider-with-input', label: 'Opacity', min: 0, max: 1, step: 0.01 });

/** The blur switch and, while it is on, its five inputs. */
export function blurFields(on) {
  const yesNo = [{ label: 'No', value: false }, { label: 'Yes', value: true }];
  return [
    { name: 'blur', type: 'segmented-control', label: 'Blur', clearable: false, options: [{ label: 'No Blur', value: false }, { label: 'Blur', value: true }] },
    ...(on ? [
      { name: 'blurX', type: 'input-number', label: 'Blur X' },
      { name: 'blurY', type: 'input-number', label: 'Blur Y' },
      { name: 'blurQuality', type: 'input-number', label: 'Quality' },
      { name: 'blurKernelSize', type: 'select', label: 'Kernel Size', clearable: false, options: BLUR_KERNEL_OPTIONS.map((o) => ({ ...o })) },
      { name: 'blurRepeatEdgePixels', type: 'segmented-control', label: 'Repeat Edge Pixels', clearable: false, options: yesNo },
    ] : []),
  ];
}

/** The blur switch and inputs of a stage row (characters, visuals): shorter labels, quality from 1. */
export function stageBlurFields(on) {
  const yesNo = [{ label: 'No', value: false }, { label: 'Yes', value: true }];
  return [
    { name: 'blur', type: 'segmented-control', label: 'Blur', clearable: false, options: [{ label: 'No Blur', value: false }, { label: 'Blur', value: true }] },
    ...(on ? [
      { name: 'blurX', type: 'input-number', label: 'X' },
      { name: 'blurY', type: 'input-number', label: 'Y' },
      { name: 'blurQuality', type: 'input-number', label: 'Quality', min: 1, step: 1 },
      { name: 'blurKernelSize', type: 'select', label: 'Kernel', clearable: false, options: BLUR_KERNEL_OPTIONS.map((o) => ({ ...o })) },
      { name: 'blurRepeatEdgePixels', type: 'segmented-control', label: 'Repeat Edge', clearable: false, options: yesNo },
    ] : []),
  ];
}
