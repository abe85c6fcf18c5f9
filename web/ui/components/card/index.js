// tsln-card: a bordered surface with an optional heading and description,
// its padding and gaps stepping down at narrow widths.
import view from './card.view.yaml';

export const schema = {
  componentName: 'tsln-card',
  propsSchema: { type: 'object', properties: { head: { type: 'string' }, desc: { type: 'string' }, size: { type: 'string', default: 'md' } } },
};
export { view };

/** Per size: padding and gap by breakpoint (default, lg, md, sm), header gap and text steps. */
const SIZES = {
  sm: { pad: { p: 'md', lg: 'md', md: 'md', sm: 'sm' }, gap: { g: 'md', md: 'md', sm: 'sm' }, headerGap: 'xs', headStep: 'lg', descStep: 'sm' },
  md: { pad: { p: 'lg', lg: 'lg', md: 'md', sm: 'md' }, gap: { g: 'lg', md: 'md', sm: 'md' }, headerGap: 'sm', headStep: 'h4', descStep: 'sm' },
  lg: { pad: { p: 'xl', lg: 'lg', md: 'md', sm: 'md' }, gap: { g: 'lg', md: 'md', sm: 'md' }, headerGap: 'sm', headStep: 'h3', descStep: 'md' },
};

const text = (v) => (v === undefined || v === null || v === true ? '' : String(v));

export function selectViewData({ props }) {
  const size = SIZES[props.size] ?? SIZES.md;
  const head = text(props.head);
  const desc = text(props.desc);
  return { ...size, head, desc, hasHeader: head !== '' || desc !== '' };
}

export const store = Object.freeze({ selectViewData });
