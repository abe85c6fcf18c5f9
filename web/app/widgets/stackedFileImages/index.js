// qmw-stacked-file-images: several project files layered at one place, in
// list order (later on top), such as a character's sprite parts.
import view from './stackedFileImages.view.yaml';
import { isLazyOn } from '../fileImage/fileImageModel.js';

export const schema = {
  componentName: 'qmw-stacked-file-images',
  propsSchema: {
    type: 'object',
    properties: {
      fileIds: { type: 'array' },
      w: { type: 'string', default: '200' },
      h: { type: 'string', default: '120' },
      br: { type: 'string', default: 'sm' },
      lazy: { type: 'boolean' },
    },
  },
};

const text = (v, fallback) => (v === undefined || v === null || v === '' ? fallback : String(v));

/** One layer per non-empty id, keyed by its index and id. */
export function layersOf(fileIds) {
  return (Array.isArray(fileIds) ? fileIds : [])
    .map((id, index) => ({ id: typeof id === 'string' ? id : id === null || id === undefined ? '' : String(id), index }))
    .filter((l) => l.id !== '')
    .map((l) => ({ fileId: l.id, key: `${l.index}-${l.id}` }));
}

export const selectViewData = ({ props }) => ({
  w: text(props.w, '200'),
  h: text(props.h, '120'),
  br: text(props.br, 'sm'),
  lazy: isLazyOn(props.lazy) ? 'true' : 'false',
  layers: layersOf(props.fileIds),
});

export const store = Object.freeze({ selectViewData });
export const handlers = Object.freeze({});
export { view };
