// The create dialog's form definition and default values.
import {
  RESOLUTION_PRESET_CUSTOM, getResolutionPresetFields, resolutionPresetOptions,
} from '../../../project/model/resolution.js';

export const CREATE_PROJECT_FORM = Object.freeze({
  title: 'Create Project',
  fields: [
    {
      name: 'name', type: 'input-text', label: 'Project Name', required: true, testId: 'project-name-input',
      rules: [{ rule: 'pattern', value: '^[\\s\\S]+$', message: 'Name is required' }],
    },
    { name: 'description', type: 'input-text', label: 'Description', testId: 'project-description-input' },
    { type: 'slot', slot: 'project-icon-selector', label: 'Project Icon' },
    {
      name: 'resolution', type: 'select', label: 'Resolution', required: true, clearable: false,
      description: 'Only 1920x1080 is supported for now, more options coming soon.', options: resolutionPresetOptions,
    },
    { name: 'resolutionWidth', type: 'input-number', label: 'Resolution Width', required: true, min: 1, step: 1, $when: `resolution == "${RESOLUTION_PRESET_CUSTOM}"` },
    { name: 'resolutionHeight', type: 'input-number', label: 'Resolution Height', required: true, min: 1, step: 1, $when: `resolution == "${RESOLUTION_PRESET_CUSTOM}"` },
    {
      type: 'slot', slot: 'project-path-selector', label: 'Project Location', required: true,
      description: 'Select an empty folder for the project', $when: 'platform == "hostkit"',
    },
  ],
});

/** Default values: empty texts, the default template, a preset with its size; custom sizes are kept. */
export function createDefaultValues(given = {}) {
  const values = { name: '', description: '', projectPath: '', template: 'default', ...(given ?? {}) };
  const preset = values.resolution || getResolutionPresetFields().resolution;
  if (preset === RESOLUTION_PRESET_CUSTOM) return { ...values, resolution: preset };
  return { ...values, ...getResolutionPresetFields(preset) };
}

/** "web" stays "web"; anything else is the desktop host. */
export const normalisePlatform = (platform) => (platform === 'web' ? 'web' : 'hostkit');
