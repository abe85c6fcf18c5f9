// The particle dialog's two forms: the setup step (preset and texture) and
// the five-tab editor. Field descriptions are shown as tooltips.
import { createTagSelectField, toFieldOptions } from '../../pageKit/index.js';
import { PRESET_OPTIONS } from './particleRules.js';

export const FORM_TABS = Object.freeze([
  Object.freeze({ id: 'basics', label: 'Basics' }), Object.freeze({ id: 'appearance', label: 'Appearance' }),
  Object.freeze({ id: 'emission', label: 'Emission' }), Object.freeze({ id: 'source', label: 'Source' }), Object.freeze({ id: 'movement', label: 'Movement' }),
]);
export const isFormTab = (id) => FORM_TABS.some((t) => t.id === id);

/** The texture choices: "Select image" (or "No images available") and every image by name. */
export function textureOptions(imageOptions) {
  const list = Array.isArray(imageOptions) ? imageOptions : [];
  return [{ label: list.length > 0 ? 'Select image' : 'No images available', value: '' }, ...list.map((o) => ({ label: String(o.label ?? ''), value: o.value }))];
}

const number = (name, label, tooltip, extra = {}) => ({ name, type: 'input-number', label, tooltip, ...extra });
const textureField = (imageOptions, tooltip) => ({
  name: 'textureImageId', type: 'select', label: 'Texture Image', options: toFieldOptions(textureOptions(imageOptions)), required: true, clearable: false, tooltip,
});

export function buildSetupForm({ imageOptions = [] } = {}) {
  return {
    title: 'Create Particle',
    description: 'Choose a preset and texture image first. The preview updates here before you open the full editor.',
    fields: [
      { name: 'presetId', type: 'select', label: 'Preset', options: PRESET_OPTIONS.map((o) => ({ ...o })), required: true, clearable: false,
        tooltip: 'Start from a ready-made particle effect profile.' },
      textureField(imageOptions, 'Choose the image used for each spawned particle.'),
    ],
    actions: { buttons: [{ id: 'cancel', variant: 'se', label: 'Cancel', align: 'left' }, { id: 'next', variant: 'pr', label: 'Next', validate: true }] },
  };
}

function tabFields(tab, { imageOptions, tagOptions }) {
  switch (tab) {
    case 'appearance': return [
      textureField(imageOptions, 'Choose the image used to draw each particle sprite.'),
      number('scaleMin', 'Scale Min', 'Minimum particle scale at spawn or across the preset range.', { min: 0, step: 0.05 }),
      number('scaleMax', 'Scale Max', 'Maximum particle scale at spawn or across the preset range.', { min: 0, step: 0.05 }),
    ];
    case 'emission': return [
      { name: 'emissionMode', type: 'select', label: 'Emission Mode', required: true, tooltip: 'Choose whether particles spawn continuously or in bursts.',
        options: [{ label: 'Continuous', value: 'continuous' }, { label: 'Burst', value: 'burst' }] },
      number('emissionRate', 'Rate / second', 'How many particles spawn each second in continuous mode.', { min: 0, step: 1, $when: 'emissionMode == "continuous"' }),
      number('burstCount', 'Burst Count', 'How many particles spawn each time a burst is emitted.', { min: 1, step: 1, required: true, $when: 'emissionMode == "burst"' }),
      number('maxActive', 'Max Active', 'Limit how many particles can exist at the same time.', { min: 1, step: 1, $when: 'emissionMode == "continuous"' }),
      { name: 'durationMode', type: 'segmented-control', label: 'Duration', required: true, tooltip: 'Keep emitting forever or stop after a timed window.',
        options: [{ label: 'Infinite', value: 'infinite' }, { label: 'Timed', value: 'timed' }], $when: 'emissionMode == "continuous"' },
      number('durationSeconds', 'Duration Seconds', 'How long emission lasts when using timed duration.', { min: 0, step: 0.1, $when: 'emissionMode == "continuous" && durationMode == "timed"' }),
      number('lifetimeMin', 'Lifetime Min', 'Shortest lifetime a spawned particle can have, in seconds.', { min: 0, step: 0.1, required: true }),
      number('lifetimeMax', 'Lifetime Max', 'Longest lifetime a spawned particle can have, in seconds.', { min: 0, step: 0.1, required: true }),
    ];
    case 'source': return [
      { name: 'sourceKind', type: 'select', label: 'Source Shape', required: true, tooltip: 'Choose the emitter shape particles spawn from.',
        options: [{ label: 'Point', value: 'point' }, { label: 'Rectangle', value: 'rect' }, { label: 'Circle', value: 'circle' }, { label: 'Line', value: 'line' }] },
      number('sourceX', 'Source X', 'Horizontal start position of the emitter shape.', { step: 1 }),
      number('sourceY', 'Source Y', 'Vertical start position of the emitter shape.', { step: 1 }),
      number('sourceWidth', 'Source Width', 'Width of the rectangle emitter area.', { min: 0, step: 1, $when: 'sourceKind == "rect"' }),
      number('sourceHeight', 'Source Height', 'Height of the rectangle emitter area.', { min: 0, step: 1, $when: 'sourceKind == "rect"' }),
      number('sourceRadius', 'Source Radius', 'Outer radius of the circle emitter area.', { min: 0, step: 1, $when: 'sourceKind == "circle"' }),
      number('sourceInnerRadius', 'Inner Radius', 'Optional inner gap for ring-shaped circle emitters.', { min: 0, step: 1, $when: 'sourceKind == "circle"' }),
      number('sourceX2', 'Line X2', 'Horizontal end position for line emitters.', { step: 1, $when: 'sourceKind == "line"' }),
      number('sourceY2', 'Line Y2', 'Vertical end position for line emitters.', { step: 1, $when: 'sourceKind == "line"' }),
    ];
    case 'movement': return [
      { name: 'velocityKind', type: 'select', label: 'Velocity Type', required: true, tooltip: 'Move particles in one direction or spread them radially.',
        options: [{ label: 'Directional', value: 'directional' }, { label: 'Radial', value: 'radial' }] },
      number('speedMin', 'Speed Min', 'Minimum launch speed for new particles.', { min: 0, step: 1 }),
      number('speedMax', 'Speed Max', 'Maximum launch speed for new particles.', { min: 0, step: 1 }),
      number('directionMin', 'Direction / Angle Min', 'Starting minimum direction or angle for particle movement.', { step: 1 }),
      number('directionMax', 'Direction / Angle Max', 'Starting maximum direction or angle for particle movement.', { step: 1 }),
      number('accelerationX', 'Acceleration X', "Horizontal acceleration applied over each particle's lifetime.", { step: 1 }),
      number('accelerationY', 'Acceleration Y', "Vertical acceleration applied over each particle's lifetime.", { step: 1 }),
      number('maxSpeed', 'Max Speed', 'Clamp particle speed so acceleration does not exceed this limit.', { min: 0, step: 1 }),
      { name: 'faceVelocity', type: 'segmented-control', label: 'Rotate Toward Movement', required: true, clearable: false,
        tooltip: 'Turn each particle so it points in the direction it is moving.', options: [{ label: 'Off', value: false }, { label: 'On', value: true }] },
    ];
    default: return [
      { type: 'read-only-text', content: 'Pick a texture image and adjust the main emitter fields. Preset values were applied before opening this form.' },
      { name: 'name', type: 'input-text', label: 'Name', required: true, tooltip: 'Give this particle effect a name for the resource list.' },
      { name: 'description', type: 'input-textarea', label: 'Description', tooltip: 'Optional notes about where or how this effect should be used.' },
      createTagSelectField({ options: tagOptions }),
      number('width', 'Width', 'Set the particle preview and effect canvas width in pixels.', { min: 1, step: 1, required: true }),
      number('height', 'Height', 'Set the particle preview and effect canvas height in pixels.', { min: 1, step: 1, required: true }),
      number('seed', 'Seed', 'Use a fixed random seed to make the effect replay consistently.', { step: 1 }),
    ];
  }
}

export function buildEditorForm({ tab = 'basics', editMode = false, imageOptions = [], tagOptions = [] } = {}) {
  return {
    title: editMode ? 'Edit Particle' : 'Add Particle',
    fields: tabFields(isFormTab(tab) ? tab : 'basics', { imageOptions, tagOptions }),
    actions: { buttons: [{ id: 'submit', variant: 'pr', label: editMode ? 'Update Particle' : 'Add Particle', validate: true }] },
  };
}
