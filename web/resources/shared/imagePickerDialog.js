// qmw-image-picker-dialog: a large dialog over the resource gallery in image
// selector mode for choosing one project image, with "Cancel" and "OK". It
// remembers the image it opened with: the owner applies each pick at once
// (`image-change`), and "Cancel", Escape or a press on the backdrop hand the
// remembered one back (`cancel`). Enter in the keyboard scope is "OK".
//
// Properties: `open`, `images` (the images collection), `selectedImageId`,
// `dblclickPreview` (a double click opens the gallery's full preview).
// Events (not bubbling): `image-change` {imageId}, `image-dblclick` {imageId},
// `submit` {imageId}, `cancel` {imageId: the remembered one}.
import { parseTemplate } from '../../framework/mortise/parse.js';

const hasText = (v) => typeof v === 'string' && v !== '';
const isOpen = (v) => v === true || v === '' || v === 'true';

export const schema = Object.freeze({
  componentName: 'qmw-image-picker-dialog',
  propsSchema: {
    type: 'object',
    properties: { open: { type: 'boolean' }, images: { type: 'object' }, selectedImageId: { type: 'string' }, dblclickPreview: { type: 'boolean' } },
  },
});

export const store = Object.freeze({
  createInitialState: () => ({ originalImageId: '', currentImageId: '' }),
  begin({ state }, { imageId }) {
    state.originalImageId = hasText(imageId) ? imageId : '';
    state.currentImageId = state.originalImageId;
  },
  choose({ state }, { imageId }) {
    state.currentImageId = imageId;
  },
  selectViewData({ state, props }) {
    return {
      open: isOpen(props.open),
      source: { collection: props.images ?? { items: {}, tree: [] }, rootLabel: 'Images', imageSelector: true },
      selectedId: state.currentImageId,
      dblclickPreview: props.dblclickPreview === true,
    };
  },
});

export const view = {
  template: parseTemplate([{
    'tsln-dialog#dialog ?open=${open} s="lg"': [{
      'div#keyboardScope.content slot="content" tabindex="-1" data-testid="image-picker"': [
        { 'div.title': 'Select Image' },
        {
          '$if open': [{
            'qmw-resource-gallery#gallery :source=${source} selectedId="${selectedId}" ?dblclickPreview=${dblclickPreview} ?hideSelect=true': '',
          }],
        },
        {
          'div.buttons': [
            { 'tsln-button#cancelButton v="se" data-testid="image-picker-cancel"': 'Cancel' },
            { 'tsln-button#okButton v="pr" data-testid="image-picker-ok"': 'OK' },
          ],
        },
      ],
    }],
  }]),
  refs: {
    dialog: { eventListeners: { close: { handler: 'handleCancel' } } },
    keyboardScope: { eventListeners: { click: { handler: 'handleScopeClick' }, keydown: { handler: 'handleScopeKeyDown' } } },
    gallery: {
      eventListeners: {
        'item-click': { handler: 'handlePick' }, 'explorer-item-click': { handler: 'handlePick' }, 'item-dblclick': { handler: 'handleDoubleClick' },
      },
    },
    cancelButton: { eventListeners: { click: { handler: 'handleCancel' } } },
    okButton: { eventListeners: { click: { handler: 'handleSubmit' } } },
  },
  styles: {
    '.content': { display: 'flex', 'flex-direction': 'column', gap: 'var(--spacing-md)', outline: 'none', 'min-height': '60vh' },
    '.title': { 'font-size': 'var(--lg-font-size)', color: 'var(--foreground)' },
    '.buttons': { display: 'flex', 'justify-content': 'flex-end', gap: 'var(--spacing-md)' },
  },
};

const emit = (deps, name, detail) => deps.dispatchEvent(new CustomEvent(name, { detail }));
const idOf = (payload) => payload?._event?.detail?.id;

// Per mounted dialog (by its store): whether it has begun for the open it shows.
// A parent's re-render reports a changed prop twice, at once and again on a
// later frame with the props of then; the open is read from the props as they
// are now, so the late report cannot begin again and drop a pick made between.
const begun = new WeakMap();

export const handlers = Object.freeze({
  handleBeforeMount(deps) {
    const open = isOpen(deps.props.open);
    begun.set(deps.store, open);
    if (open) deps.store.begin({ imageId: deps.props.selectedImageId });
  },
  handleOnUpdate(deps) {
    const open = isOpen(deps.props.open);
    const opening = open && begun.get(deps.store) !== true;
    begun.set(deps.store, open);
    if (opening) {
      deps.store.begin({ imageId: deps.props.selectedImageId });
      deps.render();
      requestAnimationFrame(() => deps.refs.keyboardScope?.focus?.({ preventScroll: true }));
      return;
    }
    deps.render();
  },
  handlePick(deps, payload) {
    payload?._event?.stopPropagation?.();
    const imageId = idOf(payload);
    if (!hasText(imageId)) return;
    deps.store.choose({ imageId });
    deps.render();
    emit(deps, 'image-change', { imageId });
  },
  handleDoubleClick(deps, payload) {
    payload?._event?.stopPropagation?.();
    const imageId = idOf(payload);
    if (!hasText(imageId)) return;
    deps.store.choose({ imageId });
    deps.render();
    emit(deps, 'image-dblclick', { imageId });
  },
  handleSubmit(deps) {
    const imageId = deps.store.getState().currentImageId;
    emit(deps, 'submit', { imageId });
  },
  handleCancel(deps, payload) {
    payload?._event?.stopPropagation?.();
    const imageId = deps.store.getState().originalImageId;
    deps.store.choose({ imageId });
    emit(deps, 'cancel', { imageId });
  },
  handleScopeClick(deps, payload) {
    if (payload?._event?.target === deps.refs.keyboardScope) deps.refs.keyboardScope.focus({ preventScroll: true });
  },
  handleScopeKeyDown(deps, payload) {
    const event = payload?._event;
    if (event?.key !== 'Enter' || event.target?.localName === 'input' || event.composedPath?.().some((n) => n?.localName === 'input')) return;
    event.preventDefault();
    handlers.handleSubmit(deps);
  },
});
