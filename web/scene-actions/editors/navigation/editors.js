// The one-form editors of where the story goes next, which control is
// active, overlays, save and load slots, and the runtime actions.
import { formEditor, loadDomainState, loadRepositoryState } from '../kit.js';
import { transitionAnimationOptions } from '../../shared/animationOptions.js';
import {
  buildNextLineConfigPayload, buildResetStoryPayload, buildSectionTransitionPayload, buildSlotPayload, findScene, nextLineConfigValues,
  resetStoryScene, resetStorySectionOptions, rollbackOffsetOf, sceneItems, sectionOptions, storedAnimationId, storedSlotText,
} from './payloads.js';
import { buildRuntimeActionForm, buildRuntimeActionPayload, getRuntimeActionDefinition, getRuntimeActionFormValues } from '../../runtimeActions.js';
import { escapeTemplateText, escapeTemplateValue } from '../../../framework/mortise/index.js';

const isPlain = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const hasText = (v) => typeof v === 'string' && v.length > 0;
const sceneOptions = (scenes) => sceneItems(scenes).map((s) => ({ value: s.id, label: hasText(s.name) ? s.name : s.id }));

function screenField(data, values) {
  return {
    name: 'transitionAnimationId', type: 'select', label: 'Screen', placeholder: 'Animation', clearable: true,
    options: escapeTemplateValue(transitionAnimationOptions(data.animations, values.transitionAnimationId).map((o) => ({ ...o, suffix: 'Transition' }))),
  };
}

export const sectionTransitionEditor = formEditor({
  componentName: 'qmw-command-line-section-transition',
  props: { sectionTransition: { type: 'object' }, currentSceneId: { type: 'string' } },
  crumbs: () => ['Transition'],
  async load(deps) {
    const R = await loadRepositoryState(deps);
    const stored = isPlain(deps.props.sectionTransition) ? deps.props.sectionTransition : {};
    return {
      scenes: R.scenes, animations: R.animations,
      values: {
        sceneId: hasText(stored.sceneId) ? stored.sceneId : deps.props.currentSceneId ?? '',
        ...(hasText(stored.sectionId) ? { sectionId: stored.sectionId } : {}),
        transitionAnimationId: storedAnimationId(stored),
      },
    };
  },
  fields: ({ values, data, props }) => [
    { name: 'sceneId', type: 'select', label: 'Scene', required: true, placeholder: 'Choose a scene', options: escapeTemplateValue(sceneOptions(data.scenes)) },
    {
      name: 'sectionId', type: 'select', label: 'Section', required: true, placeholder: 'Choose a section',
      options: escapeTemplateValue(sectionOptions(findScene(data.scenes, hasText(values.sceneId) ? values.sceneId : props.currentSceneId))),
    },
    screenField(data, values),
  ],
  formKey: ({ values }) => `st-${values.sceneId ?? ''}`,
  submit: ({ values, data }) => buildSectionTransitionPayload(values, data.scenes),
  bubbles: true,
});

export const resetStoryEditor = formEditor({
  componentName: 'qmw-command-line-reset-story-at-section',
  props: { resetStoryAtSection: { type: 'object' }, currentSceneId: { type: 'string' } },
  crumbs: () => ['Reset Story At Section'],
  async load(deps) {
    const R = await loadRepositoryState(deps);
    const stored = isPlain(deps.props.resetStoryAtSection) ? deps.props.resetStoryAtSection : {};
    const scene = resetStoryScene(stored, R.scenes, deps.props.currentSceneId);
    return {
      scenes: R.scenes, animations: R.animations, storedSectionId: hasText(stored.sectionId) ? stored.sectionId : '',
      values: { sceneId: scene?.id ?? '', ...(hasText(stored.sectionId) ? { sectionId: stored.sectionId } : {}), transitionAnimationId: storedAnimationId(stored) },
    };
  },
  fields: ({ values, data }) => [
    { name: 'sceneId', type: 'select', label: 'Scene', required: true, placeholder: 'Choose a scene', options: escapeTemplateValue(sceneOptions(data.scenes)) },
    {
      name: 'sectionId', type: 'select', label: 'Section', required: true, placeholder: 'Choose a section',
      options: escapeTemplateValue(resetStorySectionOptions(findScene(data.scenes, values.sceneId), values.sectionId === data.storedSectionId ? data.storedSectionId : '')),
    },
    screenField(data, values),
  ],
  formKey: ({ values }) => `rs-${values.sceneId ?? ''}`,
  submit: ({ values, data }) => buildResetStoryPayload(values, data.scenes),
});

export const nextLineConfigEditor = formEditor({
  componentName: 'qmw-command-line-set-next-line-config',
  props: { setNextLineConfig: { type: 'object' } },
  crumbs: () => ['Next Line Config'],
  initialValues: (props) => nextLineConfigValues(isPlain(props.setNextLineConfig) ? props.setNextLineConfig : undefined),
  fields: ({ values }) => {
    const auto = values.autoEnabled === true || values.autoEnabled === 'true';
    return [
      { name: 'applyMode', type: 'segmented-control', label: 'Apply Mode', tooltip: 'Single Line applies only to the next line. Persistent keeps this config active until changed',
        options: [{ label: 'Single Line', value: 'singleLine' }, { label: 'Persistent', value: 'persistent' }] },
      { name: 'manualEnabled', type: 'segmented-control', label: 'Click to Advance', tooltip: 'When enabled, the player can click to advance to the next line',
        options: [{ label: 'Yes', value: true }, { label: 'No', value: false }] },
      { name: 'autoEnabled', type: 'segmented-control', label: 'Auto Advance', tooltip: 'When enabled, the game will automatically advance to the next line after a delay',
        options: [{ label: 'No', value: false }, { label: 'Yes', value: true }] },
      ...(auto ? [
        { name: 'autoTrigger', type: 'segmented-control', label: 'Timer Start',
          tooltip: "When the auto-advance timer starts counting. 'Text Complete' waits for the text animation to finish first. 'Line Start' starts the timer immediately when the line begins",
          options: [{ label: 'Text Complete', value: 'fromComplete' }, { label: 'Line Start', value: 'fromStart' }] },
        { name: 'autoDelay', type: 'input-number', label: 'Delay (ms)', placeholder: '1000', tooltip: 'Time in milliseconds to wait before auto-advancing to the next line' },
      ] : []),
    ];
  },
  formKey: ({ values }) => `nl-${values.manualEnabled}-${values.autoEnabled}`,
  submit: ({ values }) => ({ payload: buildNextLineConfigPayload(values) }),
});

export const controlEditor = formEditor({
  componentName: 'qmw-command-line-control',
  props: { controls: { type: 'array' }, control: { type: 'object' } },
  crumbs: () => ['Control'],
  initialValues: (props) => ({ resourceId: isPlain(props.control) && hasText(props.control.resourceId) ? props.control.resourceId : '' }),
  fields: ({ props }) => [{
    name: 'resourceId', type: 'select', label: 'Control', placeholder: 'Choose a control...',
    options: escapeTemplateValue((Array.isArray(props.controls) ? props.controls : []).filter((c) => isPlain(c) && hasText(c.id)).map((c) => ({ value: c.id, label: hasText(c.name) ? c.name : c.id }))),
  }],
  submit: ({ values }) => ({ payload: { control: { resourceType: 'control', ...(hasText(values.resourceId) ? { resourceId: values.resourceId } : {}) } } }),
});

export const pushOverlayEditor = formEditor({
  componentName: 'qmw-command-line-push-overlay',
  props: { pushOverlay: { type: 'object' } },
  crumbs: () => ['Push Overlay'],
  async load(deps) {
    const state = await loadDomainState(deps);
    const stored = isPlain(deps.props.pushOverlay) ? deps.props.pushOverlay : {};
    return { layouts: state.layouts, values: { resourceId: hasText(stored.resourceId) ? stored.resourceId : '' } };
  },
  fields: ({ data }) => {
    const items = isPlain(data.layouts?.items) ? data.layouts.items : {};
    const options = Object.keys(items).map((k) => items[k]).filter((l) => isPlain(l) && l.type === 'layout' && hasText(l.id))
      .map((l) => ({ value: l.id, label: hasText(l.name) ? l.name : l.id }));
    return [{ name: 'resourceId', type: 'select', label: 'Layout', required: true, placeholder: 'Choose a layout', description: 'Select which overlay layout to display', options: escapeTemplateValue(options) }];
  },
  // Without a layout there is nothing to push: the editor stays open.
  submit: ({ values }) => (hasText(values.resourceId) ? { payload: { pushOverlay: { resourceId: values.resourceId } } } : null),
  bubbles: true,
});

const slotEditor = (componentName, key, crumb) => formEditor({
  componentName,
  props: { [key]: { type: 'object' } },
  crumbs: () => [crumb],
  initialValues: (props) => ({ slotId: storedSlotText(props[key]) }),
  fields: () => [{ name: 'slotId', type: 'input-text', label: 'Slot Id', placeholder: 'Auto', description: escapeTemplateText('Leave empty for auto, or use a fixed value like 1, ${slot.slotId}, or _event.slotId') }],
  submit: ({ values }) => ({ payload: buildSlotPayload(key, values.slotId) }),
});

export const saveSlotEditor = slotEditor('qmw-command-line-save-slot', 'saveSlot', 'Save Slot');
export const loadSlotEditor = slotEditor('qmw-command-line-load-slot', 'loadSlot', 'Load Slot');

export const rollbackEditor = formEditor({
  componentName: 'qmw-command-line-rollback-by-offset',
  props: { rollbackByOffset: { type: 'object' } },
  crumbs: () => ['Rollback'],
  initialValues: (props) => ({ offset: rollbackOffsetOf(isPlain(props.rollbackByOffset) ? props.rollbackByOffset.offset : undefined) }),
  fields: () => [{ name: 'offset', type: 'input-number', label: 'Rollback Offset', required: true, max: -1, placeholder: '-1', description: 'Use a negative number to go back by that many lines' }],
  submit: ({ values }) => ({ payload: { rollbackByOffset: { offset: rollbackOffsetOf(values.offset) } } }),
});

const withoutButtons = (form) => {
  if (!form) return { fields: [] };
  const { actions, ...rest } = form;
  return rest;
};

export const runtimeActionEditor = formEditor({
  componentName: 'qmw-command-line-runtime-action',
  props: { mode: { type: 'string' }, action: { type: 'object' } },
  crumbs: (props) => [getRuntimeActionDefinition(props.mode)?.label ?? 'Runtime Action'],
  initialValues: (props) => getRuntimeActionFormValues(props.mode, props.action),
  resetOn: ['mode', 'action'],
  form: ({ props }) => withoutButtons(buildRuntimeActionForm(props.mode)),
  formKey: ({ values, props }) => `rt-${props.mode ?? ''}-${values.valueSource ?? ''}`,
  submitLabel: (props) => buildRuntimeActionForm(props.mode)?.actions?.buttons?.[0]?.label ?? 'Submit',
  submit: ({ values, props }) => {
    const payload = buildRuntimeActionPayload(props.mode, values);
    return payload ? { payload } : null;
  },
});
