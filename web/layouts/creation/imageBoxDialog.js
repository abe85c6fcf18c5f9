// The body of a creation dialog that asks for a name (and more form fields)
// and one or more images: the form with an image box in each of its slots,
// an image picker for the box that was clicked, and `validate` / `getValues`
// for the component dialog around it. The sprite and slider create dialogs
// are two configurations of it.
import { parseTemplate } from '../../framework/mortise/parse.js';
import { isPlainObject } from '../../values/values.js';

const hasText = (v) => typeof v === 'string' && v !== '';

/**
 * @param {{componentName: string, boxes: {key: string, slot: string, label: string, empty: string, width: number, height: number, clearable?: boolean, required?: string}[],
 *   form: (props: object) => object, defaults: (props: object) => object, resetOn: string[]}} config
 */
export function createImageBoxDialog({ componentName, boxes, form, defaults, resetOn }) {
  const byKey = Object.fromEntries(boxes.map((b) => [b.key, b]));
  const imagesOf = (deps) => {
    try {
      return deps.projectService?.getRepositoryState?.()?.images ?? { items: {}, tree: [] };
    } catch {
      return { items: {}, tree: [] };
    }
  };
  const store = Object.freeze({
    createInitialState: () => ({ formKey: 0, defaults: {}, imageIds: {}, errors: {}, images: { items: {}, tree: [] }, selector: { open: false, key: undefined } }),
    reset({ state }, { values, images }) {
      state.formKey += 1;
      state.defaults = values;
      state.imageIds = Object.fromEntries(boxes.map((b) => [b.key, hasText(values[b.key]) ? values[b.key] : undefined]));
      state.errors = {};
      state.images = images;
      state.selector = { open: false, key: undefined };
    },
    openSelector({ state }, { key }) {
      state.selector = { open: true, key };
    },
    closeSelector({ state }) {
      state.selector = { open: false, key: undefined };
    },
    setImage({ state }, { key, imageId }) {
      state.imageIds[key] = hasText(imageId) ? imageId : undefined;
      delete state.errors[key];
    },
    setErrors({ state }, { errors }) {
      state.errors = errors;
    },
    selectViewData({ state, props }) {
      const items = isPlainObject(state.images?.items) ? state.images.items : {};
      return {
        formKey: String(state.formKey),
        form: form(props),
        defaults: state.defaults,
        boxes: boxes.map((b) => {
          const id = state.imageIds[b.key];
          const image = hasText(id) && Object.hasOwn(items, id) ? items[id] : undefined;
          return {
            ...b, style: `width: ${b.width}px; height: ${b.height}px;`, has: hasText(id), fileId: image ? image.fileId || image.thumbnailFileId || '' : '',
            name: image?.name ?? id ?? '', showClear: b.clearable === true && hasText(id), error: state.errors[b.key] ?? '',
          };
        }),
        images: state.images,
        selectorOpen: state.selector.open,
        selectorImageId: state.selector.key ? state.imageIds[state.selector.key] ?? '' : '',
      };
    },
  });

  const box = {
    'div.box slot="${box.slot}"': [
      {
        'div#box${box.key}.imageBox style="${box.style}" data-key="${box.key}" data-testid="image-box-${box.key}"': [{
          '$if box.has': [{ 'qmw-file-image file-id="${box.fileId}" w="f" h="f"': '' }],
          $else: [{ 'span.empty': '${box.empty}' }],
        }],
      },
      { '$if box.showClear': [{ 'tsln-button#clear${box.key} data-key="${box.key}" v="gh" s="sm"': 'Clear' }] },
      { '$if box.error': [{ 'div.error data-testid="image-error"': '${box.error}' }] },
    ],
  };

  const view = {
    template: parseTemplate([{
      'div.body': [
        { 'tsln-form#form key="form-${formKey}" :form=${form} :defaultValues=${defaults}': [{ '$for box in boxes': [box] }] },
        { 'qmw-image-picker-dialog#picker ?open=${selectorOpen} :images=${images} selected-image-id="${selectorImageId}" ?dblclick-preview=true': '' },
      ],
    }]),
    refs: {
      'box*': { eventListeners: { click: { handler: 'handleBoxClick' } } },
      'clear*': { eventListeners: { click: { handler: 'handleClearClick' } } },
      picker: { eventListeners: { submit: { handler: 'handlePickerSubmit' }, cancel: { handler: 'handlePickerCancel' } } },
    },
    styles: {
      '.body': { display: 'flex', 'flex-direction': 'column', gap: 'var(--spacing-md)' },
      '.box': { display: 'flex', 'flex-direction': 'column', gap: '4px' },
      '.imageBox': {
        display: 'flex', 'align-items': 'center', 'justify-content': 'center', border: '1px dashed var(--border)', 'border-radius': 'var(--border-radius-md)',
        cursor: 'pointer', overflow: 'hidden', 'box-sizing': 'border-box', color: 'var(--muted-foreground)', 'font-size': 'var(--sm-font-size)',
      },
      '.error': { color: 'var(--destructive, #d33)', 'font-size': 'var(--xs-font-size)' },
    },
  };

  const reset = (deps) => {
    deps.store.reset({ values: defaults(deps.props), images: imagesOf(deps) });
    deps.render();
  };
  const keyOf = (payload) => {
    const key = payload?._event?.currentTarget?.dataset?.key;
    return typeof key === 'string' && Object.hasOwn(byKey, key) ? key : undefined;
  };

  const handlers = Object.freeze({
    handleBeforeMount(deps) {
      deps.store.reset({ values: defaults(deps.props), images: imagesOf(deps) });
    },
    handleOnUpdate(deps, { oldProps = {}, newProps = {} } = {}) {
      if (resetOn.some((k) => JSON.stringify(oldProps[k]) !== JSON.stringify(newProps[k]))) reset(deps);
      else deps.render();
    },
    handleBoxClick(deps, payload) {
      const key = keyOf(payload);
      if (!key) return;
      deps.store.openSelector({ key });
      deps.render();
    },
    handleClearClick(deps, payload) {
      const key = keyOf(payload);
      if (!key) return;
      deps.store.setImage({ key, imageId: undefined });
      deps.render();
    },
    handlePickerSubmit(deps, payload) {
      const { key } = deps.store.getState().selector;
      const imageId = payload?._event?.detail?.imageId;
      if (key && hasText(imageId)) deps.store.setImage({ key, imageId });
      deps.store.closeSelector({});
      deps.render();
    },
    handlePickerCancel(deps) {
      deps.store.closeSelector({});
      deps.render();
    },
  });

  const methods = Object.freeze({
    async validate() {
      const formEl = this.refIds?.form ?? this.shadowRoot?.querySelector('#form');
      const result = formEl?.validate ? await formEl.validate() : { valid: false, errors: { form: 'Form is not ready.' } };
      const errors = { ...(isPlainObject(result?.errors) ? result.errors : {}) };
      if (!formEl?.validate) errors.form = 'Form is not ready.';
      const { imageIds } = this.store.getState();
      const imageErrors = {};
      for (const b of boxes) if (b.required && !hasText(imageIds[b.key])) imageErrors[b.key] = b.required;
      this.store.setErrors({ errors: imageErrors });
      this.render?.();
      Object.assign(errors, imageErrors);
      return { valid: result?.valid === true && Object.keys(imageErrors).length === 0, errors };
    },
    getValues() {
      const formEl = this.refIds?.form ?? this.shadowRoot?.querySelector('#form');
      const values = formEl?.getValues ? formEl.getValues() : {};
      const { imageIds } = this.store.getState();
      return { ...values, ...Object.fromEntries(Object.entries(imageIds).filter(([, v]) => hasText(v))) };
    },
  });

  const schema = Object.freeze({
    componentName,
    propsSchema: { type: 'object', properties: { defaultValues: { type: 'object' }, direction: { type: 'string' } } },
    methods: { type: 'object', properties: { validate: { description: 'validates the form and the required images' }, getValues: { description: "the form's values and the image ids" } } },
  });
  return { schema, store, view, handlers, methods };
}
