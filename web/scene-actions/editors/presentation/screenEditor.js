// qmw-command-line-screen: a transition over the whole screen and its
// opacity and blur. Previews each change.
import { emitPreview, formEditor, loadRepositoryState } from '../kit.js';
import { transitionAnimationOptions } from '../../shared/animationOptions.js';
import { blurFields, opacityField } from '../../shared/effectFields.js';
import { isOn, shownOpacity } from '../../shared/filterEffects.js';
import { buildScreenPayload, normalizeScreenValues, screenFormKey, screenFormValues } from './backgroundPayloads.js';
import { escapeTemplateValue } from '../../../framework/mortise/index.js';

const editor = formEditor({
  componentName: 'qmw-command-line-screen',
  props: { screen: { type: 'object' } },
  crumbs: () => ['Screen'],
  async load(deps) {
    const R = await loadRepositoryState(deps);
    return { animations: R.animations, values: screenFormValues(deps.props.screen) };
  },
  form: ({ values, data }) => ({
    fields: [
      {
        name: 'transitionAnimationId', type: 'select', label: 'Animation', clearable: true, placeholder: 'Animation',
        options: escapeTemplateValue(transitionAnimationOptions(data.animations, values.transitionAnimationId).map((o) => ({ ...o, suffix: 'Transition' }))),
      },
      opacityField(),
      ...blurFields(isOn(values.blur)),
    ],
  }),
  formKey: ({ values }) => screenFormKey(values),
  submit: ({ values }) => ({ payload: { screen: buildScreenPayload(values) } }),
  bubbles: true,
});

const shownValues = (values) => ({ ...values, opacity: shownOpacity(values.opacity) });

const selectViewData = (args) => {
  const data = editor.store.selectViewData(args);
  return { ...data, values: shownValues(data.values) };
};

export const screenEditor = {
  ...editor,
  store: Object.freeze({ ...editor.store, selectViewData }),
  handlers: Object.freeze({
    ...editor.handlers,
    handleFormChange(deps, { _event }) {
      _event.stopPropagation();
      const values = _event.detail?.values;
      if (!values || typeof values !== 'object') return;
      const next = normalizeScreenValues({ ...deps.store.getState().values, ...values });
      deps.store.setValues({ values: next });
      deps.render();
      emitPreview(deps, { screen: buildScreenPayload(next) });
    },
  }),
};
