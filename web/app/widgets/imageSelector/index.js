// qmw-image-selector: a grid of the project's images by folder, with a
// search filter; the author picks one by click (or double click).
import view from './imageSelector.view.yaml';
import { imageGroups } from './imageGroups.js';

export const schema = {
  componentName: 'qmw-image-selector',
  propsSchema: {
    type: 'object',
    properties: {
      selectedImageId: { type: 'string' },
      searchQuery: { type: 'string' },
    },
  },
  events: {
    'image-selected': { type: 'object' },
    'image-dblclick': { type: 'object' },
  },
};

const text = (v) => (v === undefined || v === null ? '' : String(v));

export const createInitialState = ({ props }) => ({ images: null, selectedImageId: props.selectedImageId ?? null });

export function selectGroups({ state, props }) {
  return imageGroups(state.images ?? {}, typeof props.searchQuery === 'string' ? props.searchQuery : '');
}

export function selectViewData({ state, props }) {
  let index = 0;
  const groups = selectGroups({ state, props }).map((g) => ({
    id: g.id,
    label: g.label,
    images: g.images.map((image) => ({
      index: String(index++),
      id: text(image.id),
      name: text(image.name),
      state: image.id === state.selectedImageId ? 'selected' : 'plain',
    })),
  }));
  return { groups };
}

export const setImages = ({ state }, { images }) => { state.images = images; };
export const setSelectedImageId = ({ state }, { imageId }) => { state.selectedImageId = imageId ?? null; };

export const store = Object.freeze({ createInitialState, selectGroups, selectViewData, setImages, setSelectedImageId });

const imageIdOf = (payload) => payload._event?.currentTarget?.dataset?.imageId;

export const handlers = Object.freeze({
  handleAfterMount(deps) {
    const state = deps.projectService?.getRepositoryState?.();
    deps.store.setImages({ images: state?.images ?? {} });
    deps.render();
  },
  handleOnUpdate(deps, { oldProps, newProps }) {
    if (oldProps?.selectedImageId !== newProps?.selectedImageId) deps.store.setSelectedImageId({ imageId: deps.props.selectedImageId });
    deps.render();
  },
  handleImageClick(deps, payload) {
    const imageId = imageIdOf(payload);
    if (!imageId) return;
    deps.store.setSelectedImageId({ imageId });
    deps.render();
    deps.dispatchEvent(new CustomEvent('image-selected', { detail: { imageId }, bubbles: true, composed: true }));
  },
  handleImageDblClick(deps, payload) {
    const imageId = imageIdOf(payload);
    if (imageId) deps.dispatchEvent(new CustomEvent('image-dblclick', { detail: { imageId }, bubbles: true, composed: true }));
  },
});

export { view };
