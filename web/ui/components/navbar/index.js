// tsln-navbar: a top bar with a start entry (link, clickable or plain) and a
// slot "right".
import view from './navbar.view.yaml';
import { isSafeUrl } from '../../../framework/view/elementLine.js';
import { parseJsonProp } from '../sidebar/props.js';

export const schema = {
  componentName: 'tsln-navbar',
  propsSchema: { type: 'object', properties: { start: { type: ['object', 'string'] } } },
};
export { view };

const text = (v) => (v === undefined || v === null ? '' : String(v));

export function startOf(props) {
  const parsed = parseJsonProp(props.start);
  const s = parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? parsed : {};
  const img = s.image && typeof s.image === 'object' ? s.image : {};
  const href = text(s.href);
  return {
    label: text(s.label),
    href: href && isSafeUrl(href) ? href : '',
    path: text(s.path),
    image: { src: text(img.src), width: text(img.width ?? 32), height: text(img.height ?? 32), alt: text(img.alt) },
  };
}

export const selectViewData = ({ props }) => ({ start: startOf(props) });
export const store = Object.freeze({ selectViewData });

function handleStartClick(deps) {
  const { path } = startOf(deps.props);
  if (path) deps.dispatchEvent(new CustomEvent('start-click', { detail: { path } }));
}

export const handlers = Object.freeze({ handleStartClick });
