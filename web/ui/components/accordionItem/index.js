// tsln-accordion-item: a label that opens and closes its content region.
import view from './accordionItem.view.yaml';

export const schema = {
  componentName: 'tsln-accordion-item',
  propsSchema: { type: 'object', properties: { label: { type: 'string' }, content: { type: 'string' }, w: { type: 'string' } } },
};
export { view };

const text = (v) => (v === undefined || v === null || v === true ? '' : String(v));

export const createInitialState = () => ({ open: false });

export const selectViewData = ({ state, props }) => ({
  label: text(props.label), content: text(props.content), w: text(props.w),
  open: state.open ? 'true' : 'false', chevron: state.open ? 'chevronUp' : 'chevronDown',
});

export const store = Object.freeze({
  createInitialState,
  selectViewData,
  toggle: ({ state }) => {
    state.open = !state.open;
  },
});

function handleHeaderClick(deps) {
  deps.store.toggle();
  deps.render();
}

export const handlers = Object.freeze({ handleHeaderClick });
