// The animation editor's popover forms ("Add animation property", "Add
// Keyframe", "Edit Keyframe", "Edit Auto Tween", "Edit Initial Value") and
// the mask dialog's form, as UI library form definitions.
import { EASING_OPTIONS, DEFAULT_DURATION, DEFAULT_EASING, availableProperties, propertySpec } from './tweenProperties.js';
import { createDefaultTransitionMask } from '../../../project/model/masks.js';

const easing = (label = 'Easing') => ({ name: 'easing', type: 'select', label, options: EASING_OPTIONS.map((o) => ({ ...o })), required: true, clearable: false });
const slider = (name, label, spec, extra = {}) => ({ name, type: 'slider-with-input', label, min: spec.min, max: spec.max, step: spec.step, ...extra });
const submit = (label) => ({ buttons: [{ id: 'submit', variant: 'pr', label, validate: true }] });
const durationField = (extra = {}) => ({ name: 'duration', type: 'input-text', label: 'Duration (ms)', required: true, placeholder: 'Duration in milliseconds', ...extra });
const INITIAL_TOOLTIP = 'The initial value of the property at the start of the animation. If not set, it will use the element\'s current value at start of animation';

/** The default values of the add-property form for a side. */
export function addPropertyDefaults(side, tween, resolution) {
  const property = availableProperties(side, tween)[0];
  return { property, mode: 'keyframes', useInitialValue: 'no', duration: String(DEFAULT_DURATION), easing: DEFAULT_EASING, initialValue: propertySpec(property, resolution)?.defaultValue ?? 0 };
}

export function addPropertyForm({ side, tween, resolution, property }) {
  const spec = propertySpec(property, resolution) ?? { min: 0, max: 1, step: 0.01 };
  const options = availableProperties(side, tween).map((p) => ({ label: propertySpec(p, resolution).label, value: p, tooltip: propertySpec(p, resolution).tooltip }));
  const fields = [{ name: 'property', type: 'select', label: 'Property', options, required: true, clearable: false, tooltip: propertySpec(property, resolution)?.tooltip }];
  if (side === 'update') {
    fields.push(
      { name: 'mode', type: 'segmented-control', label: 'Tween Mode', options: [{ label: 'Keyframes', value: 'keyframes' }, { label: 'Auto', value: 'auto' }], required: true, clearable: false },
      { name: 'useInitialValue', type: 'segmented-control', label: 'Use initial value', options: [{ label: 'No', value: 'no' }, { label: 'Yes', value: 'yes' }], tooltip: INITIAL_TOOLTIP, clearable: false, $when: 'mode != "auto"' },
      slider('initialValue', 'Initial value', spec, { $when: 'mode != "auto" && useInitialValue == "yes"' }),
      durationField({ $when: 'mode == "auto"' }),
      { ...easing(), $when: 'mode == "auto"' },
    );
  } else {
    fields.push(
      { name: 'useInitialValue', type: 'segmented-control', label: 'Use initial value', options: [{ label: 'No', value: 'no' }, { label: 'Yes', value: 'yes' }], tooltip: INITIAL_TOOLTIP, clearable: false },
      slider('initialValue', 'Initial value', spec, { $when: 'useInitialValue == "yes"' }),
    );
  }
  return { title: 'Add animation property', fields, actions: submit('Add Property') };
}

export function keyframeForm({ property, resolution, edit }) {
  const spec = propertySpec(property, resolution) ?? { min: 0, max: 1, step: 0.01 };
  return {
    title: edit ? 'Edit Keyframe' : 'Add Keyframe',
    fields: [
      durationField({ tooltip: 'The time it takes for the animation keyframe to move from previous value to next value' }),
      slider('value', 'Value', spec, { required: true, tooltip: 'The final value of the property at the end of the animation' }),
      { name: 'relative', type: 'segmented-control', label: 'Value type', options: [{ label: 'Absolute', value: 'absolute' }, { label: 'Relative', value: 'relative' }], required: true, clearable: false,
        tooltip: 'Relative will add the value to the previous value. Absolute will set the property value to exactly the specified value' },
      easing(),
    ],
    actions: submit(edit ? 'Update Keyframe' : 'Add Keyframe'),
  };
}

export const keyframeValues = (k) => ({
  duration: String(k?.duration ?? DEFAULT_DURATION), value: Number.isFinite(Number(k?.value)) ? Number(k.value) : 0,
  relative: k?.relative === true ? 'relative' : 'absolute', easing: typeof k?.easing === 'string' ? k.easing : DEFAULT_EASING,
});

export const autoForm = () => ({ title: 'Edit Auto Tween', fields: [durationField(), easing()], actions: submit('Update Auto Tween') });

export const initialValueForm = () => ({
  title: 'Edit Initial Value',
  fields: [
    { name: 'source', type: 'select', label: 'Value Source', options: [{ label: 'Use Default Value', value: 'default' }, { label: 'Custom Value', value: 'custom' }], required: true, clearable: false },
    { name: 'value', type: 'input-text', label: 'Custom Initial Value', $when: 'source == "custom"' },
  ],
  actions: submit('Update Value'),
});

export const CHANNEL_OPTIONS = Object.freeze([{ label: 'Greyscale', value: 'red' }, { label: 'Alpha', value: 'alpha' }]);

/** The mask dialog's form; its buttons depend on adding or editing. */
export function maskForm({ adding }) {
  return {
    fields: [
      { name: 'kind', type: 'segmented-control', label: 'Kind', options: [{ label: 'Single', value: 'single' }], clearable: false },
      { name: 'channel', type: 'segmented-control', label: 'Channel', options: CHANNEL_OPTIONS.map((o) => ({ ...o })), clearable: false },
      { name: 'invert', type: 'segmented-control', label: 'Invert', options: [{ label: 'Off', value: 'off' }, { label: 'On', value: 'on' }], clearable: false },
      { name: 'softness', type: 'input-number', label: 'Softness', min: 0, step: 0.01 },
      { name: 'image', type: 'slot', label: 'Image', slot: 'mask-image' },
      { name: 'progressDuration', type: 'input-number', label: 'Progress Duration (ms)', min: 1, step: 1 },
      { ...easing('Progress Easing'), name: 'progressEasing' },
    ],
    actions: adding
      ? { buttons: [{ id: 'cancel', variant: 'se', label: 'Cancel', align: 'left' }, { id: 'add', variant: 'pr', label: 'Add Mask' }] }
      : { buttons: [{ id: 'done', variant: 'pr', label: 'Done' }] },
  };
}

export function maskFormValues(mask) {
  const m = mask ?? createDefaultTransitionMask();
  return { kind: 'single', channel: m.channel === 'alpha' ? 'alpha' : 'red', invert: m.invert === true ? 'on' : 'off', softness: m.softness, progressDuration: m.progressDuration, progressEasing: m.progressEasing };
}

/**
 * A mask with one changed field of the dialog; the same mask when the value
 * is refused (softness below 0, a progress duration below 1, not finite).
 */
export function applyMaskField(mask, name, value) {
  const next = { ...(mask ?? createDefaultTransitionMask()) };
  const n = typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value) : NaN;
  switch (name) {
    case 'kind': {
      const fresh = createDefaultTransitionMask();
      const firstImage = next.imageId ?? next.imageIds?.find((id) => typeof id === 'string') ?? next.items?.find((i) => typeof i?.imageId === 'string')?.imageId;
      return { ...fresh, softness: next.softness, progressDuration: next.progressDuration, progressEasing: next.progressEasing, imageId: firstImage, channel: next.channel === 'alpha' ? 'alpha' : 'red', invert: next.invert === true };
    }
    case 'channel': next.channel = value === 'alpha' ? 'alpha' : 'red'; return next;
    case 'invert': next.invert = value === 'on' || value === true; return next;
    case 'softness': return Number.isFinite(n) && n >= 0 ? { ...next, softness: n } : mask;
    case 'progressDuration': return Number.isFinite(n) && n >= 1 ? { ...next, progressDuration: n } : mask;
    case 'progressEasing': return EASING_OPTIONS.some((o) => o.value === value) ? { ...next, progressEasing: value } : mask;
    default: return mask;
  }
}
